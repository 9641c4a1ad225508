// The clock, file tests and message texts, on POSIX and in the web build (emscripten's C library
// gives the same calls over its in-memory files). The terminal test is per backend: terminal.cpp.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/common/io_hooks_internal.h"
#include "platform/fs.h"

namespace lodrin::platform {

extern const PathStyle kHostPathStyle = PathStyle::kPosix;

LocalDate Today() {
  if (const auto& hook = detail::ClockHook()) return hook();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool RegularFileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The device and the inode.
std::optional<FileIdentity> ExistingFileIdentity(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool AnythingAt(const std::string& path) {
  struct stat st{};
  return !path.empty() && (::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR));
}

bool FolderExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Links of the existing part resolved; names are bytes, so std::filesystem keeps them whole.
std::string NormalPathKey(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
  if (ec) full = std::filesystem::absolute(path, ec).lexically_normal();
  return full.string();
}

std::string SystemMessage(int code) {
  if (code == kNotOpen) return "File not open";
  return std::error_code(code, std::generic_category()).message();
}

unsigned AnsiCodePage() { return 65001; }

}  // namespace lodrin::platform
