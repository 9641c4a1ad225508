// A byte-addressed file with integer result codes, for the shape and table writers.
// Results: 0 for success, the system's error code otherwise (2 for a missing file), and
// kNotOpen (103) for an operation on a file that is not open.
//
// Writes are gathered in a user-space buffer that mirrors a window of the file, so many small
// writes, and rewriting a record just written, cost no system call. A failure that only shows
// when the buffer goes to disk (a full disk) is returned by the operation that flushed it:
// a later Write, Seek, Read or Close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lodrin::platform {

inline constexpr int kNotOpen = 103;

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();  // closes quietly; call Close to see its result
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens an existing file for reading and writing, positioned at 0.
  int OpenExisting(const std::string& path);
  // Creates the file, or truncates an existing one, for reading and writing, positioned at 0.
  int Create(const std::string& path);
  // Sets the position for the next read or write.
  int Seek(std::uint64_t offset);
  // Reads up to out.size() bytes at the position; got receives the count (short at the end).
  int Read(std::span<std::byte> out, std::size_t& got);
  // Writes all bytes at the position and moves the position past them.
  int Write(std::span<const std::byte> data);
  int Write(const void* data, std::size_t size) {
    return Write(std::span<const std::byte>(static_cast<const std::byte*>(data), size));
  }
  // Writes out the buffer and closes the file. The file is closed also when the flush fails.
  int Close();

  bool IsOpen() const noexcept { return fd_ >= 0; }
  std::uint64_t Position() const noexcept { return pos_; }

 private:
  int Open(const std::string& path, bool create);
  int Flush();

  int fd_ = -1;
  std::string path_;             // for the fault hook
  std::uint64_t pos_ = 0;        // the file position of the next read or write
  std::uint64_t buf_start_ = 0;  // the file offset of buf_[0]
  std::unique_ptr<std::byte[]> buf_;  // taken at the first buffered write
  std::size_t buf_capacity_ = 0;      // bytes buf_ holds room for
  std::size_t buf_size_ = 0;          // pending bytes of [buf_start_, buf_start_ + buf_size_)
};

}  // namespace lodrin::platform
