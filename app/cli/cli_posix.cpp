// The POSIX side of lodrin-convert: terminal test and file identity.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/cli/cli_batch.h"
#include "app/cli/progress.h"

namespace lodrin::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::string> ExistingFileIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace lodrin::cli
