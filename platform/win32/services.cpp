// The clock, file tests and message texts, from the Win32 calls.
#include <windows.h>

#include <string>

#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/common/io_hooks_internal.h"
#include "platform/fs.h"

namespace lodrin::platform {

namespace {

// What the system says of the file a path leads to (through links); false when it cannot be
// opened at all. Opening for no access works also on files that others hold open.
bool Describe(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& type) {
  if (path.empty()) return false;
  HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  type = ::GetFileType(file);
  const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  return ok;
}

}  // namespace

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

// The same file: the same volume and the same file index on it.
bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  DWORD type = FILE_TYPE_UNKNOWN;
  if (!Describe(a, ia, type) || !Describe(b, ib, type)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

std::string SystemMessage(int code) {
  if (code == kNotOpen) return "File not open";
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length != 0 ? std::string(text, length) : "System error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  // The system's texts end with a line break.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

}  // namespace lodrin::platform
