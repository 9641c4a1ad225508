// The POSIX calls behind ByteFile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/common/file_calls.h"

namespace lodrin::platform::detail {

int OpenReadWrite(const std::string& path, bool create, int& fd) {
  // A file is emptied only when it holds something: truncating a file (even an empty one, such
  // as a reserved temporary file) makes some file systems (ext4) write it out when it is closed.
  const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st{};
  if (create && (::fstat(fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(fd, 0) != 0))) {
    const int err = errno;
    ::close(fd);
    fd = -1;
    return err;
  }
  return 0;
}

int WriteAt(int fd, const std::byte* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int ReadAt(int fd, std::byte* data, std::size_t size, std::uint64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int CloseFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace lodrin::platform::detail
