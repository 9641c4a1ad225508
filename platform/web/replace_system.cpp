// The replacement calls of the web build that differ from POSIX: the module is the only process
// that writes its in-memory files, which have no size limit, cannot be linked and have no disk
// to reach. The calls it shares with POSIX are in posix/replace_file.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/common/replace_calls.h"

namespace lodrin::platform::detail {

// Only this module writes its files: temporaries of any other number were left by no running
// process (a file put there by the page under such a name, at worst).
bool ProcessRunning(unsigned long id) { return id == ProcessId(); }

// No file-size limit, and no signal for it.
void PrepareWrites() {}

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

// The files live in memory: there is no disk for them to reach.
int SyncFile(const std::string& /*path*/) { return 0; }
int SyncFolder(const std::string& /*dir*/) { return 0; }

}  // namespace lodrin::platform::detail
