// The clock, file tests, message texts and the terminal test, from the Win32 calls.
#include <windows.h>

#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/common/io_hooks_internal.h"
#include "platform/fs.h"
#include "platform/win32/wide.h"

namespace lodrin::platform {

namespace {

// What the system says of the file a path leads to (through links); false when it cannot be
// opened at all. Opening for no access works also on files that others hold open.
bool Describe(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& type) {
  if (path.empty()) return false;
  HANDLE file = ::CreateFileW(detail::WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  type = ::GetFileType(file);
  const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  return ok;
}

}  // namespace

extern const PathStyle kHostPathStyle = PathStyle::kWindows;

LocalDate Today() {
  if (const auto& hook = detail::ClockHook()) return hook();
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

bool RegularFileExists(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD type = FILE_TYPE_UNKNOWN;
  return Describe(path, info, type) && type == FILE_TYPE_DISK &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The volume's serial number and the file's index on it.
std::optional<FileIdentity> ExistingFileIdentity(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD type = FILE_TYPE_UNKNOWN;
  if (!Describe(path, info, type)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool AnythingAt(const std::string& path) {
  if (path.empty()) return false;
  if (::GetFileAttributesW(detail::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
}

bool FolderExists(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD type = FILE_TYPE_UNKNOWN;
  return Describe(path, info, type) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string NormalPathKey(const std::string& path) {
  std::wstring full = detail::FullPath(detail::Wide(path));
  ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return detail::Utf8(full);
}

std::string SystemMessage(int code) {
  if (code == kNotOpen) return "File not open";
  // The system's texts for these speak of processes and locked portions; what the user needs
  // to know is that another program holds the file.
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
    return "The file is in use by another program";
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length != 0 ? detail::Utf8(std::wstring_view(text, length)) : "System error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  // The system's texts end with a line break.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

unsigned AnsiCodePage() { return ::GetACP(); }

// A console window, whose mode can be asked; a file or a pipe has none. The C runtime's terminal
// test alone would also take the NUL device for one.
bool StderrIsTerminal() {
  DWORD mode = 0;
  return ::_isatty(::_fileno(stderr)) != 0 && ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace lodrin::platform
