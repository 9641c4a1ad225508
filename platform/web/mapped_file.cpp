// The web build's MappedFile. The in-memory file system has no pages to map. A file that the
// front end put into the module's own memory (Module.putFile) is viewed where its bytes are;
// any other is copied whole into a block of memory at MapView. Nothing else can shorten a file
// while it is read (the module is the only writer), so the view is never unguarded. Once there
// is a view, ReadAt copies from it: a copy inside the module's memory, not a call out to the
// file system.
#include "platform/mapped_file.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/common/file_calls.h"
#include "platform/memory.h"

namespace {

// The address of the block of the module's memory that holds all of the open file fd's bytes,
// or 0 (module_api.js).
EM_JS(void*, lodrin_resident_block, (int fd), { return Module['lodrinResidentBlock'](fd); });

}  // namespace

namespace lodrin::platform {

int MappedFile::OpenFile(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int MappedFile::CreateMapping() {
  if (fd_ < 0) return EBADF;
  // As a mapping of length zero does not exist elsewhere, an empty file is refused here too.
  if (size_ == 0) return EINVAL;
  mapping_ready_ = true;
  return 0;
}

int MappedFile::MapView(bool /*populate*/) {
  if (!mapping_ready_) return EINVAL;
  if (size_ > SIZE_MAX) return ENOMEM;
  const auto size = static_cast<std::size_t>(size_);
  // mapping_ marks a view of a block this object does not own.
  if (void* resident = lodrin_resident_block(fd_)) {
    data_ = static_cast<const std::byte*>(resident);
    mapping_ = resident;
    return 0;
  }
  void* block = AllocateBlock(size);
  if (block == nullptr) return ENOMEM;
  auto* bytes = static_cast<std::byte*>(block);
  std::size_t got = 0;
  const int rc = detail::ReadAt(fd_, bytes, size, 0, got);
  if (rc != 0 || got != size) {
    FreeBlock(block, size);
    return rc != 0 ? rc : EIO;
  }
  data_ = bytes;
  return 0;
}

std::size_t MappedFile::ReadAt(std::uint64_t offset, std::span<std::byte> into) const noexcept {
  std::size_t done = 0;
  if (data_ != nullptr) {
    if (offset < size_) {
      done = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
      std::memcpy(into.data(), data_ + offset, done);
    }
    return done;
  }
  // A failed read keeps what came before it, like a short one.
  if (fd_ >= 0) (void)detail::ReadAt(fd_, into.data(), into.size(), offset, done);
  // Bytes that the file had when it was opened are missing now: it was shortened.
  if (done < into.size() && offset + into.size() <= size_) changed_ = true;
  return done;
}

bool MappedFile::Changed() const noexcept { return changed_; }

void MappedFile::Release() noexcept {
  if (data_ != nullptr && mapping_ == nullptr) FreeBlock(const_cast<std::byte*>(data_), static_cast<std::size_t>(size_));
  data_ = nullptr;
  mapping_ = nullptr;
  changed_ = false;
  mapping_ready_ = false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

}  // namespace lodrin::platform
