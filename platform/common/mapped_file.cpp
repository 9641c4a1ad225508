// The parts of MappedFile that are the same on every system.
#include "platform/mapped_file.h"

#include "platform/common/file_calls.h"

namespace lodrin::platform {

int MappedFile::Map(const std::string& path) {
  if (int rc = OpenFile(path)) return rc;
  if (int rc = CreateMapping()) return rc;
  return MapView();
}

std::size_t MappedFile::ReadAt(std::uint64_t offset, std::span<std::byte> into) const noexcept {
  std::size_t done = 0;
  // A failed read keeps what came before it, like a short one.
  if (fd_ >= 0) (void)detail::ReadAt(fd_, into.data(), into.size(), offset, done);
  // Bytes that the file had when it was opened are missing now: it was shortened.
  if (done < into.size() && offset + into.size() <= size_) changed_ = true;
  return done;
}

}  // namespace lodrin::platform
