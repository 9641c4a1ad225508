// The Win32 calls behind ByteFile. The file is held as a C runtime descriptor over its handle,
// so that ByteFile keeps one int on every system; every call goes to the handle itself, and
// the codes are the system's (GetLastError).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>

#include "platform/common/file_calls.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace lodrin::platform::detail {

int OpenReadWrite(const std::string& path, bool create, int& fd) {
  // Others may read the file meanwhile, not write it.
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  return AdoptHandle(file, fd);
}

int WriteAt(int fd, const std::byte* data, std::size_t size, std::uint64_t offset) {
  HANDLE file = HandleOf(fd);
  while (size > 0) {
    OVERLAPPED at = OffsetOf(offset);
    const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
    DWORD done = 0;
    if (!::WriteFile(file, data, piece, &done, &at)) return static_cast<int>(::GetLastError());
    if (done == 0) return ERROR_WRITE_FAULT;
    data += done;
    size -= done;
    offset += done;
  }
  return 0;
}

int ReadAt(int fd, std::byte* data, std::size_t size, std::uint64_t offset, std::size_t& got) {
  HANDLE file = HandleOf(fd);
  got = 0;
  while (got < size) {
    OVERLAPPED at = OffsetOf(offset + got);
    const auto piece = static_cast<DWORD>(std::min(size - got, kLargestPiece));
    DWORD done = 0;
    if (!::ReadFile(file, data + got, piece, &done, &at)) {
      const DWORD error = ::GetLastError();
      // A read that starts at or past the end fails with this code instead of reading nothing.
      if (error == ERROR_HANDLE_EOF) break;
      return static_cast<int>(error);
    }
    if (done == 0) break;
    got += done;
  }
  return 0;
}

int CloseFile(int fd) { return ::_close(fd) == 0 ? 0 : LastErrorOr(ERROR_INVALID_HANDLE); }

}  // namespace lodrin::platform::detail
