#include "platform/byte_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/io_hooks.h"
#include "io_hooks_internal.h"

namespace lodrin::platform {

namespace {

// Large enough that a million small records cost a few system calls, small enough to stay cheap.
constexpr std::size_t kBufferCapacity = 1 << 20;
// Writes at least this long go to the system as they are: copying them first gains nothing.
constexpr std::size_t kDirectWrite = std::size_t{64} << 10;

int WriteAll(int fd, const std::byte* data, std::size_t size, std::uint64_t offset) {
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

}  // namespace

ByteFile::~ByteFile() {
  if (fd_ >= 0) Close();
}

int ByteFile::Open(const std::string& path, int flags) {
  if (fd_ >= 0) Close();
  const bool create = (flags & O_CREAT) != 0;
  if (int rc = detail::Fault(create ? IoStep::kCreate : IoStep::kOpen, path)) return rc;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  fd_ = fd;
  path_ = path;
  pos_ = 0;
  buf_start_ = 0;
  buf_size_ = 0;
  return 0;
}

int ByteFile::OpenExisting(const std::string& path) { return Open(path, O_RDWR); }

int ByteFile::Create(const std::string& path) { return Open(path, O_RDWR | O_CREAT | O_TRUNC); }

int ByteFile::Flush() {
  if (buf_size_ == 0) return 0;
  int rc = detail::Fault(IoStep::kWrite, path_);
  if (rc == 0) rc = WriteAll(fd_, buf_.get(), buf_size_, buf_start_);
  // The pending bytes are dropped either way: a failed flush is reported once, and the
  // caller's operation fails with it.
  buf_size_ = 0;
  return rc;
}

int ByteFile::Seek(std::uint64_t offset) {
  if (fd_ < 0) return kNotOpen;
  if (int rc = detail::Fault(IoStep::kSeek, path_)) return rc;
  pos_ = offset;
  return 0;
}

int ByteFile::Read(std::span<std::byte> out, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return kNotOpen;
  if (int rc = Flush()) return rc;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(pos_));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    pos_ += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int ByteFile::Write(std::span<const std::byte> data) {
  if (fd_ < 0) return kNotOpen;
  if (int rc = detail::Fault(IoStep::kWrite, path_)) return rc;
  if (data.size() >= kDirectWrite) {
    // After the pending bytes, which it may overwrite.
    if (int rc = Flush()) return rc;
    if (int rc = WriteAll(fd_, data.data(), data.size(), pos_)) return rc;
    pos_ += data.size();
    return 0;
  }
  const std::uint64_t buf_end = buf_start_ + buf_size_;
  const bool inside = buf_size_ != 0 && pos_ >= buf_start_ && pos_ <= buf_end;
  if (!inside || (pos_ - buf_start_) + data.size() > kBufferCapacity) {
    if (int rc = Flush()) return rc;
    buf_start_ = pos_;
  }
  if (!buf_) buf_ = std::make_unique_for_overwrite<std::byte[]>(kBufferCapacity);
  const std::size_t at = static_cast<std::size_t>(pos_ - buf_start_);
  std::memcpy(buf_.get() + at, data.data(), data.size());
  buf_size_ = std::max(buf_size_, at + data.size());
  pos_ += data.size();
  return 0;
}

int ByteFile::Close() {
  if (fd_ < 0) return kNotOpen;
  int rc = Flush();
  const int close_fault = detail::Fault(IoStep::kClose, path_);
  if (::close(fd_) != 0 && rc == 0) rc = errno;
  if (rc == 0) rc = close_fault;
  fd_ = -1;
  buf_size_ = 0;
  buf_.reset();
  return rc;
}

}  // namespace lodrin::platform
