#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lodrin::platform {

MappedFile::~MappedFile() { Release(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mapping_ready_(std::exchange(other.mapping_ready_, false)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    mapping_ready_ = std::exchange(other.mapping_ready_, false);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

int MappedFile::OpenFile(const std::string& path) {
  Release();
  // O_NONBLOCK keeps a FIFO given as input from blocking the open; it is refused below.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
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
  // A mapping of length zero does not exist: an empty file cannot be mapped.
  if (size_ == 0) return EINVAL;
  mapping_ready_ = true;
  return 0;
}

int MappedFile::MapView(bool populate) {
  if (!mapping_ready_) return EINVAL;
  // A reader going through every byte once: populating the view up front replaces a page
  // fault per 4 KiB with one pass of read-ahead.
  const int flags = MAP_PRIVATE | (populate ? MAP_POPULATE : 0);
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, flags, fd_, 0);
  if (p == MAP_FAILED) return errno;
  data_ = static_cast<const std::byte*>(p);
  return 0;
}

int MappedFile::Map(const std::string& path) {
  if (int rc = OpenFile(path)) return rc;
  if (int rc = CreateMapping()) return rc;
  return MapView();
}

std::size_t MappedFile::ReadAt(std::uint64_t offset, std::span<std::byte> into) const noexcept {
  std::size_t done = 0;
  while (fd_ >= 0 && done < into.size()) {
    const ssize_t n = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void MappedFile::Release() noexcept {
  if (data_ != nullptr) {
    ::munmap(const_cast<std::byte*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
  }
  mapping_ready_ = false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

}  // namespace lodrin::platform
