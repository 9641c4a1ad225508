// The web build: emscripten's in-memory files through its POSIX calls, as on POSIX (a new
// temporary with O_EXCL, rename over the target). What differs: the module is the only process
// that writes these files, they have no disk to reach, and they cannot be linked.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/common/replace_calls.h"
#include "platform/path_name.h"

namespace lodrin::platform::detail {

namespace {

// Links followed before giving up, as the system's own limit does.
constexpr int kMaxLinks = 40;

std::string DirectoryOf(const std::string& path) { return path.substr(0, NameStart(path)); }

}  // namespace

const int kInvalidStateCode = EINVAL;
const int kNotSupportedCode = ENOTSUP;
const int kExistsCode = EEXIST;

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

// Only this module writes its files: temporaries of any other number were left by no running
// process (a file put there by the page under such a name, at worst).
bool ProcessRunning(unsigned long id) { return id == ProcessId(); }

// No file-size limit, and no signal for it.
void PrepareWrites() {}

// Relative link texts count from the link's own folder.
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

int CheckReplaceable(const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  // Only a regular file is replaced: a folder, a device or a pipe at the output name is
  // refused rather than moved aside.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  return ::access(target.c_str(), W_OK) == 0 ? 0 : errno;
}

int CreateNew(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int CarryOver(const std::string& target, const std::string& temp, bool apply, bool& existed) {
  struct stat old{};
  existed = ::stat(target.c_str(), &old) == 0;
  if (!existed || !apply) return 0;
  // Keeping the owner needs privileges; without them the file is the writer's, as a new file
  // would be. The mode comes after it, since a change of owner clears set-id bits.
  (void)!::chown(temp.c_str(), old.st_uid, old.st_gid);
  return ::chmod(temp.c_str(), old.st_mode & 07777) == 0 ? 0 : errno;
}

// The in-memory file system has no links: a copy keeps the old file's bytes under the second
// name, which is all that putting the old file back needs.
bool HardLink(const std::string& existing, const std::string& name) {
  int from;
  do {
    from = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
  } while (from < 0 && errno == EINTR);
  if (from < 0) return false;
  const int to = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  bool ok = to >= 0;
  std::array<char, 1 << 16> buffer{};
  while (ok) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = ::write(to, buffer.data(), static_cast<std::size_t>(n)) == n;
  }
  ::close(from);
  if (to >= 0) {
    ok = ::close(to) == 0 && ok;
    if (!ok) ::unlink(name.c_str());
  }
  return ok;
}

int MoveOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int ListFolder(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!folder) return errno;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return 0;
}

// The files live in memory: there is no disk for them to reach.
int SyncFile(const std::string& /*path*/) { return 0; }
int SyncFolder(const std::string& /*dir*/) { return 0; }

bool FolderWritable(const std::string& dir) {
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0) return true;
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

std::string NonRegularKind(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "a special file";
}

}  // namespace lodrin::platform::detail
