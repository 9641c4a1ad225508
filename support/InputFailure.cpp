/*
 * Turns a failed read into a message by looking at the path again, trying the most telling cause
 * first: nothing there, not a regular file, changed while read, then the reader's own reason. Only
 * when that reason is generic is the file opened once more to ask the system.
 */
#include "support/InputFailure.h"

#include "platform/fs.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"
#include "support/RLMap.h"

namespace lodrin {

namespace {

// The line reader's reasons that say nothing a user can act on: the file is looked at again.
bool IsGenericReason(std::string_view reason) {
  // An empty reason counts as generic too, so the caller may pass none.
  return reason.empty() || reason == "Open read error" || reason == "Read error" ||
         reason.starts_with("ReadLine error");
}

}  // namespace

std::string NotAFile(const std::string& path) {
  const std::string kind = platform::NonRegularKind(path);
  if (kind.empty()) return {};
  return kind == "a folder" ? "a folder, not a file" : kind + ", not a regular file";
}

PointsFailure InputReadFailure(std::string_view kind, const std::string& path, std::string_view reason) {
  const std::string of = "Cannot read the " + std::string(kind);
  if (!platform::AnythingAt(path))
    return {ConvertFailure::kInputMissing, of + ": " + path + " does not exist", path, 0};
  // Comes before the reader's reason, so that a folder is named as one whatever the reader raised.
  if (const std::string what = NotAFile(path); !what.empty())
    return {ConvertFailure::kInputUnreadable, of + ": " + path + " is " + what, path, 0};
  if (reason == kFileChangedMessage)
    return {ConvertFailure::kInputChanged, of + " " + path + ": " + kFileChangedMessage, path, 0};
  if (!IsGenericReason(reason))
    return {ConvertFailure::kInputUnreadable, of + " " + path + ": " + std::string(reason), path, 0};
  // Opened again for its error code, which the reader's text does not carry.
  platform::MappedFile file;
  if (const int code = file.OpenFile(path); code != 0)
    return {ConvertFailure::kInputUnreadable, of + " " + path + ": " + platform::SystemMessage(code), path, code};
  if (file.Size() == 0) return {ConvertFailure::kInputUnreadable, of + " " + path + ": it is empty", path, 0};
  return {ConvertFailure::kInputUnreadable, of + " " + path + ": it cannot be read", path, 0};
}

}  // namespace lodrin
