// An output that appears whole or not at all: it is written under a temporary name beside its
// final name and moved over the final name only once it has been written and closed. Until
// then an earlier file of that name stays as it was, and a reader that has it open keeps
// reading the old file.
//
// What replacing keeps of a write in place:
//  - an existing final file that may not be written (read-only, or not a regular file) is
//    refused, as opening it for writing would have been;
//  - a final name that is a symbolic link is replaced at the link's target; the link stays;
//  - the new file takes the permissions of the file it replaces (and its owner where the
//    system allows it).
#pragma once

#include <string>
#include <string_view>

namespace lodrin::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();  // removes the temporary file unless it was committed, and a kept old file
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Resolves the final name and reserves a new, empty temporary file in the target's folder
  // under a name of its own to this run (created exclusively, so no other file is ever
  // opened through it). The temporary name ends with tempExtension, or with the final name's
  // extension when that is empty. Returns 0 or the system's error code.
  int Begin(const std::string& finalPath, std::string_view tempExtension = {});

  const std::string& TempPath() const noexcept { return temp_; }
  // The file that Commit replaces: the final name, or the target of the link it names.
  const std::string& TargetPath() const noexcept { return target_; }

  // Moves the written temporary file over the target. Returns 0 or the system's error code;
  // on failure the temporary file is removed and the target left as it was. With keepOld the
  // file it replaced stays reachable (under another temporary name) until the object goes, so
  // that Restore can put it back: files replaced one after another then stay a whole set when
  // a later one fails.
  int Commit(bool keepOld = false);
  // After a Commit with keepOld: puts the replaced file back, or removes the new one when
  // there was none before. Returns 0 or the system's error code.
  int Restore();
  // Removes the temporary file; the target is left as it was.
  void Discard() noexcept;

 private:
  std::string temp_;
  std::string target_;
  std::string old_;  // the replaced file, kept by Commit(true)
  bool pending_ = false;
  bool committed_ = false;
  bool had_old_ = false;
};

}  // namespace lodrin::platform
