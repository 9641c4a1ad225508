#include "platform/byte_file.h"

#include <algorithm>
#include <cstring>

#include "platform/common/file_calls.h"
#include "platform/common/io_hooks_internal.h"
#include "platform/io_hooks.h"
#include "platform/portable.h"

namespace lodrin::platform {

namespace {

// Large enough that a million small records cost a few system calls, small enough to stay cheap.
constexpr std::size_t kBufferCapacity = 1 << 20;
// The buffer starts at this size and doubles as the pending bytes need it: most files of a
// conversion are small, and a large block costs a mapping of its own.
constexpr std::size_t kFirstBuffer = std::size_t{16} << 10;
// Writes at least this long go to the system as they are: copying them first gains nothing.
constexpr std::size_t kDirectWrite = std::size_t{64} << 10;

}  // namespace

ByteFile::~ByteFile() {
  if (fd_ >= 0) Close();
}

int ByteFile::Open(const std::string& path, bool create) {
  if (fd_ >= 0) Close();
  if (int rc = detail::Fault(create ? IoStep::kCreate : IoStep::kOpen, path)) return rc;
  int fd = -1;
  if (int rc = detail::OpenReadWrite(path, create, fd)) return rc;
  fd_ = fd;
  path_ = path;
  pos_ = 0;
  buf_start_ = 0;
  buf_size_ = 0;
  return 0;
}

int ByteFile::OpenExisting(const std::string& path) { return Open(path, false); }

int ByteFile::Create(const std::string& path) { return Open(path, true); }

int ByteFile::Flush() {
  if (buf_size_ == 0) return 0;
  int rc = detail::Fault(IoStep::kWrite, path_);
  if (rc == 0) rc = detail::WriteAt(fd_, buf_.get(), buf_size_, buf_start_);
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
  const int rc = detail::ReadAt(fd_, out.data(), out.size(), pos_, got);
  pos_ += got;
  return rc;
}

int ByteFile::Write(std::span<const std::byte> data) {
  if (fd_ < 0) return kNotOpen;
  if (int rc = detail::Fault(IoStep::kWrite, path_)) return rc;
  if (data.empty()) return 0;  // nothing to copy, and no buffer may exist yet
  if (data.size() >= kDirectWrite) {
    // After the pending bytes, which it may overwrite.
    if (int rc = Flush()) return rc;
    if (int rc = detail::WriteAt(fd_, data.data(), data.size(), pos_)) return rc;
    pos_ += data.size();
    return 0;
  }
  const std::uint64_t buf_end = buf_start_ + buf_size_;
  const bool inside = buf_size_ != 0 && pos_ >= buf_start_ && pos_ <= buf_end;
  if (!inside || (pos_ - buf_start_) + data.size() > kBufferCapacity) {
    if (int rc = Flush()) return rc;
    buf_start_ = pos_;
  }
  const std::size_t need = static_cast<std::size_t>(pos_ - buf_start_) + data.size();
  if (need > buf_capacity_) {
    std::size_t capacity = buf_capacity_ != 0 ? buf_capacity_ : kFirstBuffer;
    while (capacity < need) capacity *= 2;
    capacity = std::min(capacity, kBufferCapacity);
    auto grown = lodrin::UninitializedArray<std::byte>(capacity);
    if (buf_size_ != 0) std::memcpy(grown.get(), buf_.get(), buf_size_);
    buf_ = std::move(grown);
    buf_capacity_ = capacity;
  }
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
  if (const int closed = detail::CloseFile(fd_); closed != 0 && rc == 0) rc = closed;
  if (rc == 0) rc = close_fault;
  fd_ = -1;
  buf_size_ = 0;
  buf_.reset();
  buf_capacity_ = 0;
  return rc;
}

}  // namespace lodrin::platform
