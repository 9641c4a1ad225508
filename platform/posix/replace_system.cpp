// The replacement calls that POSIX does not share with the web build: other processes may own
// temporaries, a file-size limit raises a signal, files can be linked and must reach the disk.
// The shared calls are in replace_file.cpp.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/common/replace_calls.h"

namespace lodrin::platform::detail {

// A process that exists but belongs to another user answers EPERM: it runs.
bool ProcessRunning(unsigned long id) {
  const auto pid = static_cast<pid_t>(id);
  if (pid <= 0 || static_cast<unsigned long>(pid) != id) return true;
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A write beyond the file-size limit (ulimit -f) sends SIGXFSZ, which ends the process without
// a word and leaves its temporaries; ignored, the write fails with EFBIG and is reported.
void PrepareWrites() {
  static const bool ignored = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

bool HardLink(const std::string& existing, const std::string& name) {
  return ::link(existing.c_str(), name.c_str()) == 0;
}

namespace {
int SyncPath(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.empty() ? "." : path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}
}  // namespace

// fsync needs no write access to the file: the new file may already have the old one's mode.
int SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY); }
int SyncFolder(const std::string& dir) { return SyncPath(dir, O_RDONLY | O_DIRECTORY); }

}  // namespace lodrin::platform::detail
