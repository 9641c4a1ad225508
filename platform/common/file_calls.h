// The system calls behind ByteFile, one set per backend. A file is an int descriptor: the
// system's own on POSIX, a C runtime descriptor over the file's handle on Win32. Every call
// returns 0 or the system's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lodrin::platform::detail {

// Opens path for reading and writing; with create, creates it or truncates an existing file.
int OpenReadWrite(const std::string& path, bool create, int& fd);
// Writes all bytes at offset.
int WriteAt(int fd, const std::byte* data, std::size_t size, std::uint64_t offset);
// Reads up to size bytes at offset; got receives the count, short only at the file's end.
int ReadAt(int fd, std::byte* data, std::size_t size, std::uint64_t offset, std::size_t& got);
int CloseFile(int fd);

}  // namespace lodrin::platform::detail
