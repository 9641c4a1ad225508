#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/common/io_hooks_internal.h"

namespace lodrin::platform {

namespace {

// Links followed before giving up, as the system's own limit does.
constexpr int kMaxLinks = 40;
// The base of a temporary name keeps at most this many bytes of the final name, so that the
// additions never make a name the file system refuses.
constexpr std::size_t kKeptNameBytes = 160;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtensionOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(name.substr(dot));
}

// The file a write to path reaches: path itself, or the end of the chain of symbolic links it
// names (relative link texts count from the link's own folder). A missing end is the new
// file's name.
int ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hops == kMaxLinks) return ELOOP;
    std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0) return errno;
    text.resize(static_cast<std::size_t>(n));
    target = text.starts_with('/') ? text : DirectoryOf(target) + text;
  }
}

// A name no other run picks, nor guesses: the process, a counter and random bits.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char text[64];
  std::snprintf(text, sizeof text, ".lodrin-%ld-%u-%08x", static_cast<long>(::getpid()), counter.fetch_add(1),
                static_cast<unsigned>(random()));
  return text;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  Discard();
  if (!old_.empty()) ::unlink(old_.c_str());
}

int ReplacementFile::Begin(const std::string& finalPath, std::string_view tempExtension) {
  Discard();
  temp_.clear();
  if (int rc = detail::Fault(IoStep::kCreate, finalPath)) return rc;
  if (int rc = ResolveLinks(finalPath, target_)) return rc;

  struct stat st{};
  if (::stat(target_.c_str(), &st) == 0) {
    // Only a regular file is replaced: a folder, a device or a pipe at the output name is
    // refused rather than moved aside.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (::access(target_.c_str(), W_OK) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }

  const std::string dir = DirectoryOf(target_);
  std::string name = target_.substr(dir.size());
  const std::string ext = tempExtension.empty() ? ExtensionOf(name) : std::string(tempExtension);
  std::string stem = name.substr(0, name.size() - ExtensionOf(name).size());
  if (stem.size() > kKeptNameBytes) stem.resize(kKeptNameBytes);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = dir + stem + UniqueSuffix() + ext;
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    ::close(fd);
    temp_ = std::move(candidate);
    pending_ = true;
    return 0;
  }
  return EEXIST;
}

int ReplacementFile::Commit(bool keepOld) {
  if (!pending_) return EINVAL;
  int rc = detail::Fault(IoStep::kRename, target_);
  struct stat old{};
  had_old_ = ::stat(target_.c_str(), &old) == 0;
  if (rc == 0 && had_old_) {
    // Keeping the owner needs privileges; without them the file is the writer's, as a new
    // file would be. The mode comes after it, since a change of owner clears set-id bits.
    (void)!::chown(temp_.c_str(), old.st_uid, old.st_gid);
    if (::chmod(temp_.c_str(), old.st_mode & 07777) != 0) rc = errno;
  }
  if (rc == 0 && keepOld && had_old_) {
    // A second name for the old file; where the file system has no links it cannot be put
    // back, and the replacement goes on without that.
    const std::string name = temp_.substr(0, temp_.size() - ExtensionOf(temp_).size()) + UniqueSuffix() + ".old";
    if (::link(target_.c_str(), name.c_str()) == 0) old_ = name;
  }
  if (rc == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) rc = errno;
  if (rc != 0) {
    Discard();
    if (!old_.empty()) ::unlink(old_.c_str());
    old_.clear();
    return rc;
  }
  pending_ = false;
  committed_ = true;
  return 0;
}

int ReplacementFile::Restore() {
  if (!committed_) return EINVAL;
  committed_ = false;
  if (!had_old_) return ::unlink(target_.c_str()) == 0 ? 0 : errno;
  if (old_.empty()) return ENOTSUP;
  const int rc = ::rename(old_.c_str(), target_.c_str()) == 0 ? 0 : errno;
  if (rc == 0) old_.clear();
  return rc;
}

void ReplacementFile::Discard() noexcept {
  if (!pending_) return;
  ::unlink(temp_.c_str());
  pending_ = false;
}

}  // namespace lodrin::platform
