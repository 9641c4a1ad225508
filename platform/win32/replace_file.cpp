// Win32: the temporary file is created beside the target with CREATE_NEW (so it is never an
// existing file), and moved over the target with MoveFileExW and MOVEFILE_REPLACE_EXISTING,
// which swaps the name in one step. The new file takes the old one's attributes (hidden,
// system, archive, not indexed). A final name that is a symbolic link or another reparse point
// is resolved with GetFinalPathNameByHandleW, so that, as on POSIX, the link stays and the file
// it leads to is replaced; a link to a missing file is replaced itself.
//
// Another program that has the target or the temporary file open (a viewer, a virus scanner, an
// indexer, a sync client) makes a rename or a removal fail for as long as it holds the file.
// Such a failure is tried again for about a second, as careful Windows programs do, before it
// counts; it is then reported as ERROR_SHARING_VIOLATION, whose message says that the file is
// in use by another program.
#include <windows.h>

#include "platform/common/replace_calls.h"
#include "platform/win32/wide.h"

namespace lodrin::platform::detail {

namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int LastError() { return static_cast<int>(::GetLastError()); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// How long a file that another program holds is waited for, and the pause between attempts.
constexpr DWORD kInUseWaitMs = 1000;
constexpr DWORD kInUsePauseMs = 50;

// The codes of a file held open by another program. ERROR_ACCESS_DENIED is also what a file
// with a pending delete gives, and what a file held without FILE_SHARE_DELETE gives to a rename
// over it; a real lack of rights is caught before (CheckReplaceable) and only costs the wait.
bool MayBeInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// True when another program has the file open in a way that stops renaming or removing it:
// asking for the right to delete it fails with a sharing violation.
bool HeldByAnother(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Runs step (a call that returns TRUE on success) until it succeeds, fails for a reason other
// than a file in use, or the wait is over. A file still held at the end comes back as
// ERROR_SHARING_VIOLATION, also where the system said "access denied" for it; an "access
// denied" of a file that nobody holds (a pending delete, a lack of rights) stays what it is.
template <typename Step>
int RetryWhileInUse(Step step, const std::wstring& first, const std::wstring& second = {},
                    DWORD waitMs = kInUseWaitMs) {
  const ULONGLONG until = ::GetTickCount64() + waitMs;
  for (;;) {
    if (step()) return 0;
    const DWORD error = ::GetLastError();
    if (!MayBeInUse(error)) return static_cast<int>(error);
    if (::GetTickCount64() >= until) {
      const bool held = error != ERROR_ACCESS_DENIED || HeldByAnother(first) || (!second.empty() && HeldByAnother(second));
      return held ? ERROR_SHARING_VIOLATION : static_cast<int>(error);
    }
    ::Sleep(kInUsePauseMs);
  }
}

// The target that HardLink waited for in vain: the move over it that follows does not wait again.
thread_local std::wstring gaveUpOn;

}  // namespace

const int kInvalidStateCode = ERROR_INVALID_PARAMETER;
const int kNotSupportedCode = ERROR_NOT_SUPPORTED;
const int kExistsCode = ERROR_FILE_EXISTS;

unsigned long ProcessId() { return static_cast<unsigned long>(::GetCurrentProcessId()); }

// A number that names no process gives ERROR_INVALID_PARAMETER; one that cannot be opened
// (another user's) runs.
bool ProcessRunning(unsigned long id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

void PrepareWrites() {}

int ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return IsMissing(::GetLastError()) ? 0 : LastError();
  std::wstring buffer(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const int rc = length == 0 ? LastError() : length >= buffer.size() ? ERROR_FILENAME_EXCED_RANGE : 0;
  ::CloseHandle(file);
  if (rc != 0) return rc;
  // The result is in the long form: \\?\C:\... or \\?\UNC\server\share\...
  const std::string utf8 = Utf8(std::wstring_view(buffer.data(), length));
  std::string_view final(utf8);
  if (final.starts_with("\\\\?\\UNC\\")) {
    target = "\\\\" + std::string(final.substr(8));
  } else if (final.starts_with("\\\\?\\")) {
    target = std::string(final.substr(4));
  } else {
    target = std::string(final);
  }
  return 0;
}

int CheckReplaceable(const std::string& target) {
  const std::wstring wide = WidePath(target);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(::GetLastError()) ? 0 : LastError();
  // A folder or a read-only file cannot be opened for writing.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ERROR_ACCESS_DENIED;
  // Only a file on a disk is replaced: a device name at the output name is refused.
  HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return onDisk ? 0 : ERROR_BAD_FILE_TYPE;
}

int CreateNew(const std::string& path) {
  HANDLE file =
      ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? kExistsCode : static_cast<int>(error);
  }
  ::CloseHandle(file);
  return 0;
}

int CarryOver(const std::string& target, const std::string& temp, bool apply, bool& existed) {
  const DWORD old = ::GetFileAttributesW(WidePath(target).c_str());
  existed = old != INVALID_FILE_ATTRIBUTES;
  if (!existed || !apply || (old & kKeptAttributes) == 0) return 0;
  return ::SetFileAttributesW(WidePath(temp).c_str(), old & kKeptAttributes) ? 0 : LastError();
}

// A file held by another program is waited for before it is linked: a second name could not be
// removed while the file is held, and would be left behind when the move over it fails. When
// the holder does not let go, no link is made and the move that follows fails at once.
bool HardLink(const std::string& existing, const std::string& name) {
  const std::wstring wide = WidePath(existing);
  const ULONGLONG until = ::GetTickCount64() + kInUseWaitMs;
  while (HeldByAnother(wide)) {
    if (::GetTickCount64() >= until) {
      gaveUpOn = wide;
      return false;
    }
    ::Sleep(kInUsePauseMs);
  }
  return ::CreateHardLinkW(WidePath(name).c_str(), wide.c_str(), nullptr) != 0;
}

int MoveOver(const std::string& from, const std::string& to) {
  const std::wstring source = WidePath(from), target = WidePath(to);
  const DWORD wait = target == gaveUpOn ? 0 : kInUseWaitMs;
  gaveUpOn.clear();
  return RetryWhileInUse([&] { return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING); },
                         target, source, wait);
}

int RemoveFile(const std::string& path) {
  const std::wstring wide = WidePath(path);
  return RetryWhileInUse([&] { return ::DeleteFileW(wide.c_str()); }, wide);
}

int ListFolder(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((dir.empty() ? std::string(".\\*") : dir + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return LastError();
  do {
    const std::string_view name = found.cFileName;
    if (name != "." && name != "..") names.emplace_back(name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return 0;
}

int SyncFile(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const int rc = ::FlushFileBuffers(file) ? 0 : LastError();
  ::CloseHandle(file);
  return rc;
}

// NTFS writes a folder's entries through its journal; a folder cannot be flushed like a file.
int SyncFolder(const std::string&) { return 0; }

// Whether a folder takes new files is known only by trying; the create reports it.
bool FolderWritable(const std::string&) { return true; }

std::string NonRegularKind(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
  HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const DWORD type = ::GetFileType(file);
  ::CloseHandle(file);
  if (type == FILE_TYPE_PIPE) return "a pipe";
  if (type == FILE_TYPE_CHAR) return "a device";
  return {};
}

}  // namespace lodrin::platform::detail
