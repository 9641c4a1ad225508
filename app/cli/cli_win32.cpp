// The Windows side of lodrin-convert: terminal test and file identity.
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <string>

#include "app/cli/cli_batch.h"
#include "app/cli/progress.h"
#include "platform/win32/wide.h"

namespace lodrin::cli {

// A console window, whose mode can be asked; a file or a pipe has none. The C runtime's
// terminal test alone would also take the NUL device for one.
bool StderrIsTerminal() {
  DWORD mode = 0;
  return ::_isatty(::_fileno(stderr)) != 0 && ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The volume's serial number and the file's index on it, through links.
std::optional<std::string> ExistingFileIdentity(const std::string& path) {
  HANDLE file = ::CreateFileW(lodrin::platform::detail::WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  const unsigned long long index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(index);
}

}  // namespace lodrin::cli
