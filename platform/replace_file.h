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
// What it does not keep: the folder must be writable (a new name is made in it), and a file
// with other hard links is detached from them (they keep the old content).
//
// Temporary names. A temporary or kept old file is named after its final name, then
// ".lodrin-PID-N-RANDOM" (this process, a counter of this process, random bits) and ".tmp",
// ".new" or ".old", so that no pattern of the formats (*.gcp, *.shp, *.shx, *.dbf, *.prj)
// picks it up. A final name longer than kShortNameBytes bytes is cut in the temporary name
// and marked with a digest of the whole name, so a temporary name never becomes the part
// that is too long. Leftovers of a run that was killed are removed by the next replacement of
// the same final name in a process that finds the killed one no longer running.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lodrin::platform {

// The files of one set share a run name: their leftovers are then recognised as one set.
struct ReplacementRun {
  std::string text;  // "PID-N-RANDOM"
};
ReplacementRun NewReplacementRun();

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();  // removes the temporary file unless it was committed, and a kept old file
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Resolves the final name and reserves a new, empty temporary file in the target's folder
  // (created exclusively, so no other file is ever opened through it). Leftovers of killed
  // runs for this final name are removed first. Returns 0 or the system's error code.
  int Begin(const std::string& finalPath);
  // The same as one file of the set of run: the caller has dealt with the set's leftovers
  // (RemoveLeftovers), and the temporary name carries the run's name.
  int Begin(const std::string& finalPath, const ReplacementRun& run);

  const std::string& TempPath() const noexcept { return temp_; }
  // The file that Commit replaces: the final name, or the target of the link it names.
  const std::string& TargetPath() const noexcept { return target_; }

  // Marks the written temporary file as complete (".tmp" becomes ".new"): one file of a set
  // so marked tells a later run that every temporary of the set was complete, so that the
  // set is finished from them when this run was killed while putting it in place. Returns 0
  // or the system's error code.
  int MarkComplete();
  // Moves the written temporary file over the target. Returns 0 or the system's error code;
  // on failure the temporary file is removed and the target left as it was. With keepOld the
  // file it replaced stays reachable (under another temporary name) until the object goes, so
  // that Restore can put it back: files replaced one after another then stay a whole set when
  // a later one fails. With SetSyncOutputs the file's data reach the disk before the rename
  // and the folder's entry after it.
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
  std::string run_;
  bool pending_ = false;
  bool committed_ = false;
  bool had_old_ = false;
};

// Moves an existing file out of the way of a set (another spelling of one of its names) and
// puts it back on Restore unless Drop was called; the object removes it when it goes.
class RemovedFile {
 public:
  RemovedFile() = default;
  ~RemovedFile();
  RemovedFile(const RemovedFile&) = delete;
  RemovedFile& operator=(const RemovedFile&) = delete;

  // Renames path aside under a name of run. Returns 0 or the system's error code.
  int Remove(const std::string& path, const ReplacementRun& run);
  int Restore();

 private:
  std::string path_;
  std::string aside_;
};

// The byte length a final name keeps in a temporary name.
inline constexpr std::size_t kShortNameBytes = 160;

// Removes the leftovers of killed runs that replaced any of finalPaths (in one folder): the
// temporaries of a run killed while writing are removed (its final files were never touched);
// a run killed while putting a set in place (one file marked complete) is finished from its
// complete temporaries, so the folder holds the new set whole. Runs of processes still
// running are left alone. Returns the number of files of killed runs removed or moved.
int RemoveLeftovers(std::span<const std::string> finalPaths);

// Whether path names one of the temporary or kept old files (by its name alone), of this
// version or an earlier one (NAME.lodrin-PID-N-RANDOM.EXT).
bool IsReplacementTemporary(std::string_view path);

// With sync, Commit flushes every output and its folder to the disk (for --sync).
void SetSyncOutputs(bool sync);

// The text of a failure to write the output path with the system's code: for a refused
// permission in a folder that is not writable, "the folder DIR is not writable (...)".
std::string OutputFailureText(const std::string& path, int code);

// What stands at path when it is neither missing nor a regular file ("a FIFO", "a folder",
// "a device", "a socket"); empty otherwise.
std::string NonRegularKind(const std::string& path);

}  // namespace lodrin::platform
