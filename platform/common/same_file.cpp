/*
 * Compares paths by file identity, not spelling; a path without an identity matches nothing, not
 * even itself.
 */
#include "platform/fs.h"

namespace lodrin::platform {

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = ExistingFileIdentity(a);
  if (!first) return false;
  const std::optional<FileIdentity> second = ExistingFileIdentity(b);
  return second && *first == *second;
}

}  // namespace lodrin::platform
