// POSIX, and the web build over emscripten's in-memory files: the temporary file is created with
// O_EXCL and O_NOFOLLOW (so it is never an existing file or a link), and moved over the target
// with rename, which swaps the name in one step. The new file takes the old one's mode, and its
// owner where the process may give it. The calls that differ between the two (other processes,
// the file-size signal, links and syncing) are in each backend's replace_system.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
