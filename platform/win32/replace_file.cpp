// Win32: the temporary file is created beside the target with CREATE_NEW (so it is never an
// existing file), and Commit moves it over the target with MoveFileExA and
// MOVEFILE_REPLACE_EXISTING, which swaps the name in one step. The new file takes the old one's
// attributes (hidden, system, archive, not indexed). A final name that is a symbolic link or
// another reparse point is resolved with GetFinalPathNameByHandleA, so that, as on POSIX, the
// link stays and the file it leads to is replaced; a link to a missing file is replaced itself.
#include "platform/replace_file.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/common/io_hooks_internal.h"

namespace lodrin::platform {

namespace {

// The base of a temporary name keeps at most this many bytes of the final name, so that the
// additions never make a name the file system refuses.
constexpr std::size_t kKeptNameBytes = 160;
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int LastError() { return static_cast<int>(::GetLastError()); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Where the name of the last path element starts: after the last '\', '/' or drive colon.
std::size_t NameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string ExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < NameStart(path)) return {};
  return std::string(path.substr(dot));
}

// The file a write to path reaches: path itself, or the end of the links it names.
int ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return IsMissing(::GetLastError()) ? 0 : LastError();
  char buffer[MAX_PATH * 4];
  const DWORD length =
      ::GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const int rc = length == 0 ? LastError() : length >= sizeof buffer ? ERROR_FILENAME_EXCED_RANGE : 0;
  ::CloseHandle(file);
  if (rc != 0) return rc;
  // The result is in the long form: \\?\C:\... or \\?\UNC\server\share\...
  std::string_view final(buffer, length);
  if (final.starts_with("\\\\?\\UNC\\")) {
    target = "\\\\" + std::string(final.substr(8));
  } else if (final.starts_with("\\\\?\\")) {
    target = std::string(final.substr(4));
  } else {
    target = std::string(final);
  }
  return 0;
}

// 0 when the target may be replaced or does not exist yet; else the code that writing it in
// place would have met.
int CheckReplaceable(const std::string& target) {
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(::GetLastError()) ? 0 : LastError();
  // A folder or a read-only file cannot be opened for writing.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ERROR_ACCESS_DENIED;
  // Only a file on a disk is replaced: a device name at the output name is refused.
  HANDLE file = ::CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return onDisk ? 0 : ERROR_BAD_FILE_TYPE;
}

// A name no other run picks, nor guesses: the process, a counter and random bits.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char text[64];
  std::snprintf(text, sizeof text, ".lodrin-%lu-%u-%08x", static_cast<unsigned long>(::GetCurrentProcessId()),
                counter.fetch_add(1), static_cast<unsigned>(random()));
  return text;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  Discard();
  if (!old_.empty()) ::DeleteFileA(old_.c_str());
}

int ReplacementFile::Begin(const std::string& finalPath, std::string_view tempExtension) {
  Discard();
  temp_.clear();
  if (int rc = detail::Fault(IoStep::kCreate, finalPath)) return rc;
  if (int rc = ResolveLinks(finalPath, target_)) return rc;
  if (int rc = CheckReplaceable(target_)) return rc;

  const std::size_t nameAt = NameStart(target_);
  const std::string dir = target_.substr(0, nameAt);
  const std::string name = target_.substr(nameAt);
  const std::string ext = tempExtension.empty() ? ExtensionOf(name) : std::string(tempExtension);
  std::string stem = name.substr(0, name.size() - ExtensionOf(name).size());
  if (stem.size() > kKeptNameBytes) stem.resize(kKeptNameBytes);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = dir + stem + UniqueSuffix() + ext;
    HANDLE file = ::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return static_cast<int>(error);
    }
    ::CloseHandle(file);
    temp_ = std::move(candidate);
    pending_ = true;
    return 0;
  }
  return ERROR_FILE_EXISTS;
}

int ReplacementFile::Commit(bool keepOld) {
  if (!pending_) return ERROR_INVALID_PARAMETER;
  int rc = detail::Fault(IoStep::kRename, target_);
  const DWORD old = ::GetFileAttributesA(target_.c_str());
  had_old_ = old != INVALID_FILE_ATTRIBUTES;
  if (rc == 0 && had_old_ && (old & kKeptAttributes) != 0) {
    if (!::SetFileAttributesA(temp_.c_str(), old & kKeptAttributes)) rc = LastError();
  }
  if (rc == 0 && keepOld && had_old_) {
    // A second name for the old file; where the file system has no hard links it cannot be
    // put back, and the replacement goes on without that.
    const std::string name =
        temp_.substr(0, temp_.size() - ExtensionOf(temp_).size()) + UniqueSuffix() + ".old";
    if (::CreateHardLinkA(name.c_str(), target_.c_str(), nullptr)) old_ = name;
  }
  if (rc == 0 && !::MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) rc = LastError();
  if (rc != 0) {
    Discard();
    if (!old_.empty()) ::DeleteFileA(old_.c_str());
    old_.clear();
    return rc;
  }
  pending_ = false;
  committed_ = true;
  return 0;
}

int ReplacementFile::Restore() {
  if (!committed_) return ERROR_INVALID_PARAMETER;
  committed_ = false;
  if (!had_old_) return ::DeleteFileA(target_.c_str()) ? 0 : LastError();
  if (old_.empty()) return ERROR_NOT_SUPPORTED;
  const int rc = ::MoveFileExA(old_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : LastError();
  if (rc == 0) old_.clear();
  return rc;
}

void ReplacementFile::Discard() noexcept {
  if (!pending_) return;
  ::DeleteFileA(temp_.c_str());
  pending_ = false;
}

}  // namespace lodrin::platform
