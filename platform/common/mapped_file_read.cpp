// MappedFile's ReadAt where the view is a mapping of the file: reads go to the file itself,
// since a reader going through it once copies it faster than it touches every page of a view.
#include "platform/mapped_file.h"

#include "platform/common/file_calls.h"

namespace lodrin::platform {

std::size_t MappedFile::ReadAt(std::uint64_t offset, std::span<std::byte> into) const noexcept {
  std::size_t done = 0;
  // A failed read keeps what came before it, like a short one.
  if (fd_ >= 0) (void)detail::ReadAt(fd_, into.data(), into.size(), offset, done);
  // Bytes that the file had when it was opened are missing now: it was shortened.
  if (done < into.size() && offset + into.size() <= size_) changed_ = true;
  return done;
}

}  // namespace lodrin::platform
