// Small helpers of the Win32 backend for files held as C runtime descriptors over handles, and
// for positioned reads and writes.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstddef>
#include <cstdint>

namespace lodrin::platform::detail {

// The most one ReadFile or WriteFile call is given.
inline constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

inline HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The system's code of the last failure, or fallback when it left none.
inline int LastErrorOr(DWORD fallback) {
  const DWORD error = ::GetLastError();
  return static_cast<int>(error != ERROR_SUCCESS ? error : fallback);
}

// Hands an open handle to a new descriptor, which owns it from then on; on failure the handle
// is closed. Returns 0 or the system's code.
inline int AdoptHandle(HANDLE handle, int& fd) {
  fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
  if (fd >= 0) return 0;
  ::CloseHandle(handle);
  return ERROR_TOO_MANY_OPEN_FILES;
}

// The position of a positioned read or write on a handle opened for synchronous use.
inline OVERLAPPED OffsetOf(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace lodrin::platform::detail
