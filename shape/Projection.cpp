/*
 * Reads a whole projection file into a string, or states why it could not. One overload reads from
 * disk, ReadProjectionOnce keeps that outcome in a shared object, and the other overload answers
 * from the object when the path is the same.
 */
#include "shape/Projection.h"

#include <cstddef>
#include <span>

#include "platform/fs.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"
#include "support/RLMap.h"
#include "support/helpers.h"

namespace lodrin {

namespace {
// A file of exactly 1,048,576 bytes still passes. The message for larger files spells the limit
// out, so the two must change together.
constexpr std::uint64_t kMaxProjectionBytes = std::uint64_t{1} << 20;
}  // namespace

ProjectionError ReadProjectionFile(const std::string& path, std::string& text) {
  const std::string prefix = "Cannot read the projection file " + path + ": ";
  ProjectionError error;
  platform::MappedFile file;
  if (const std::string kind = platform::NonRegularKind(path); !kind.empty()) {
    error.text = prefix + "it is " + kind + ", not a regular file";
  } else if (const int rc = file.OpenFile(path); rc != 0) {
    error = {prefix + platform::SystemMessage(rc), !FileExists(path), false, rc};
  } else if (file.Size() == 0) {
    error.text = prefix + "it is empty";
  } else if (file.Size() > kMaxProjectionBytes) {
    error.text = prefix + "it is larger than 1 MiB";
  } else {
    text.resize(static_cast<std::size_t>(file.Size()));
    const std::size_t read = file.ReadAt(0, std::as_writable_bytes(std::span<char>(text)));
    // After a short read text keeps its full size, so callers must look at the error before using
    // text.
    if (read != text.size() || file.Changed()) error = {prefix + kFileChangedMessage, false, true, 0};
  }
  return error;
}

std::shared_ptr<const ProjectionRead> ReadProjectionOnce(const std::string& path) {
  auto read = std::make_shared<ProjectionRead>();
  read->path = path;
  read->error = ReadProjectionFile(path, read->text);
  return read;
}

ProjectionError ReadProjectionFile(const std::string& path, std::string& text, const ProjectionRead* read) {
  // Paths are compared as spelled: another spelling of the same file is read from disk again.
  if (read == nullptr || read->path != path) return ReadProjectionFile(path, text);
  text = read->text;
  return read->error;
}

}  // namespace lodrin
