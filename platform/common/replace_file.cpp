#include "platform/replace_file.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "platform/common/io_hooks_internal.h"
#include "platform/common/replace_calls.h"
#include "platform/fs.h"
#include "platform/path_name.h"

namespace lodrin::platform {

namespace {

constexpr std::string_view kMark = ".lodrin-";
constexpr std::string_view kWriting = "tmp";   // being written
constexpr std::string_view kComplete = "new";  // written and closed: its set is being put in place
constexpr std::string_view kKept = "old";      // a replaced file kept until its set is in place
// A name cut for a temporary name keeps this many bytes before its digest.
constexpr std::size_t kCutNameBytes = kShortNameBytes - 10;

std::atomic<bool> g_sync{false};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// The final name as a temporary name carries it: whole up to kShortNameBytes bytes, else its
// first bytes (never half a UTF-8 character) and "~" with a digest of the whole name.
std::string ShortName(std::string_view name) {
  if (name.size() <= kShortNameBytes) return std::string(name);
  std::uint32_t digest = 2166136261u;  // FNV-1a
  for (const char c : name) digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
  std::size_t cut = kCutNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  char text[16];
  std::snprintf(text, sizeof text, "~%08x", static_cast<unsigned>(digest));
  return std::string(name.substr(0, cut)) + text;
}

std::string AsideName(const std::string& path, const std::string& run, std::string_view kind) {
  const std::size_t nameAt = NameStart(path);
  return path.substr(0, nameAt) + ShortName(std::string_view(path).substr(nameAt)) + std::string(kMark) + run + "." +
         std::string(kind);
}

// The run part "PID-N-RANDOM" at the start of text: its length, or 0 when text does not start
// with one.
std::size_t RunLength(std::string_view text, unsigned long* pid = nullptr) {
  std::size_t at = 0;
  unsigned long number = 0;
  for (int part = 0; part < 2; ++part) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) {
      if (part == 0 && number < 100000000ul) number = number * 10 + static_cast<unsigned long>(text[at] - '0');
      ++at;
    }
    if (at == start || at >= text.size() || text[at] != '-') return 0;
    ++at;
  }
  for (int i = 0; i < 8; ++i, ++at)
    if (at >= text.size() || !IsHex(text[at])) return 0;
  if (pid != nullptr) *pid = number;
  return at;
}

// One leftover name split into the final name it stands for (cut as ShortName cuts it), its run
// and its kind.
struct Leftover {
  std::string name;
  std::string shortName;
  std::string run;
  unsigned long pid = 0;
  std::string kind;
};

bool ParseLeftover(const std::string& name, Leftover& leftover) {
  const std::size_t mark = name.rfind(kMark);
  if (mark == std::string::npos || mark == 0) return false;
  const std::string_view rest = std::string_view(name).substr(mark + kMark.size());
  const std::size_t runLength = RunLength(rest, &leftover.pid);
  if (runLength == 0 || runLength + 4 != rest.size() || rest[runLength] != '.') return false;
  const std::string_view kind = rest.substr(runLength + 1);
  if (kind != kWriting && kind != kComplete && kind != kKept) return false;
  leftover.name = name;
  leftover.shortName = name.substr(0, mark);
  leftover.run = std::string(rest.substr(0, runLength));
  leftover.kind = std::string(kind);
  return true;
}

}  // namespace

ReplacementRun NewReplacementRun() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char text[48];
  std::snprintf(text, sizeof text, "%lu-%u-%08x", detail::ProcessId(), counter.fetch_add(1),
                static_cast<unsigned>(random()));
  return ReplacementRun{text};
}

ReplacementFile::~ReplacementFile() {
  Discard();
  if (!old_.empty()) detail::RemoveFile(old_);
}

int ReplacementFile::Begin(const std::string& finalPath) {
  const std::string finals[] = {finalPath};
  RemoveLeftovers(finals);
  return Begin(finalPath, NewReplacementRun());
}

int ReplacementFile::Begin(const std::string& finalPath, const ReplacementRun& run) {
  detail::PrepareWrites();
  Discard();
  temp_.clear();
  run_ = run.text;
  if (int rc = detail::Fault(IoStep::kCreate, finalPath)) return rc;
  if (int rc = detail::ResolveLinks(finalPath, target_)) return rc;
  if (int rc = detail::CheckReplaceable(target_)) return rc;
  std::string candidate = AsideName(target_, run_, kWriting);
  if (int rc = detail::CreateNew(candidate)) return rc;
  temp_ = std::move(candidate);
  pending_ = true;
  return 0;
}

int ReplacementFile::MarkComplete() {
  if (!pending_) return detail::kInvalidStateCode;
  const std::string marked = AsideName(target_, run_, kComplete);
  if (int rc = detail::MoveOver(temp_, marked)) return rc;
  temp_ = marked;
  return 0;
}

int ReplacementFile::Commit(bool keepOld) {
  if (!pending_) return detail::kInvalidStateCode;
  int rc = detail::Fault(IoStep::kRename, target_);
  const int carried = detail::CarryOver(target_, temp_, rc == 0, had_old_);
  if (rc == 0) rc = carried;
  if (rc == 0 && g_sync) rc = detail::SyncFile(temp_);
  if (rc == 0 && keepOld && had_old_) {
    // A second name for the old file; where the file system has no links it cannot be put
    // back, and the replacement goes on without that.
    const std::string name = AsideName(target_, run_, kKept);
    if (detail::HardLink(target_, name)) old_ = name;
  }
  if (rc == 0) rc = detail::MoveOver(temp_, target_);
  if (rc != 0) {
    Discard();
    if (!old_.empty()) detail::RemoveFile(old_);
    old_.clear();
    return rc;
  }
  pending_ = false;
  committed_ = true;
  // The new name is in the folder's entries: those reach the disk with the folder.
  if (g_sync) return detail::SyncFolder(target_.substr(0, NameStart(target_)));
  return 0;
}

int ReplacementFile::Restore() {
  if (!committed_) return detail::kInvalidStateCode;
  committed_ = false;
  if (!had_old_) return detail::RemoveFile(target_);
  if (old_.empty()) return detail::kNotSupportedCode;
  const std::string old = old_;
  old_.clear();
  return detail::MoveOver(old, target_);
}

void ReplacementFile::Discard() noexcept {
  if (!pending_) return;
  detail::RemoveFile(temp_);
  pending_ = false;
}

RemovedFile::~RemovedFile() {
  if (!aside_.empty()) detail::RemoveFile(aside_);
}

int RemovedFile::Remove(const std::string& path, const ReplacementRun& run) {
  const std::string aside = AsideName(path, run.text, kKept);
  if (int rc = detail::MoveOver(path, aside)) return rc;
  path_ = path;
  aside_ = aside;
  return 0;
}

int RemovedFile::Restore() {
  if (aside_.empty()) return detail::kInvalidStateCode;
  const std::string aside = aside_;
  aside_.clear();
  return detail::MoveOver(aside, path_);
}

int RemoveLeftovers(std::span<const std::string> finalPaths) {
  // The final names by folder and by the name their temporaries carry.
  std::map<std::string, std::map<std::string, std::string>> finals;
  for (const std::string& path : finalPaths) {
    std::string target;
    if (detail::ResolveLinks(path, target) != 0) continue;
    const std::size_t nameAt = NameStart(target);
    finals[target.substr(0, nameAt)][ShortName(std::string_view(target).substr(nameAt))] = target;
  }
  const unsigned long self = detail::ProcessId();
  int handled = 0;
  for (const auto& [dir, names] : finals) {
    std::vector<std::string> entries;
    if (detail::ListFolder(dir, entries) != 0) continue;
    // The leftovers of each run of a process that no longer runs.
    std::map<std::string, std::vector<Leftover>> runs;
    std::map<unsigned long, bool> running;
    for (const std::string& entry : entries) {
      Leftover leftover;
      if (!ParseLeftover(entry, leftover) || !names.contains(leftover.shortName)) continue;
      if (leftover.pid == self) continue;
      auto known = running.find(leftover.pid);
      if (known == running.end()) known = running.emplace(leftover.pid, detail::ProcessRunning(leftover.pid)).first;
      if (known->second) continue;
      runs[leftover.run].push_back(std::move(leftover));
    }
    for (const auto& [run, leftovers] : runs) {
      // A file marked complete: the run was putting its set in place, and every temporary it
      // left is complete. The set is finished from them (the marked file last, as the run would
      // have); otherwise its final files were never touched and its temporaries are dropped.
      bool complete = false;
      for (const Leftover& leftover : leftovers) complete = complete || leftover.kind == kComplete;
      if (complete) {
        for (const std::string_view kind : {kWriting, kComplete}) {
          for (const Leftover& leftover : leftovers) {
            if (leftover.kind != kind) continue;
            const std::string from = dir + leftover.name;
            const std::string& to = names.at(leftover.shortName);
            bool existed = false;
            detail::CarryOver(to, from, true, existed);
            if (detail::MoveOver(from, to) == 0) ++handled;
          }
        }
      }
      for (const Leftover& leftover : leftovers) {
        if (!complete || leftover.kind == kKept) {
          if (detail::RemoveFile(dir + leftover.name) == 0) ++handled;
        }
      }
    }
  }
  return handled;
}

bool IsReplacementTemporary(std::string_view path) {
  const std::string_view name = path.substr(NameStart(path));
  for (std::size_t mark = name.find(kMark); mark != std::string_view::npos; mark = name.find(kMark, mark + 1)) {
    const std::string_view rest = name.substr(mark + kMark.size());
    const std::size_t length = RunLength(rest);
    if (mark > 0 && length > 0 && (length == rest.size() || rest[length] == '.')) return true;
  }
  return false;
}

void SetSyncOutputs(bool sync) { g_sync = sync; }

std::string OutputFailureText(const std::string& path, int code) {
  std::string dir = path.substr(0, NameStart(path));
  if (code != 0 && !detail::FolderWritable(dir)) {
    if (dir.size() > 1) dir.pop_back();  // the separator after it
    if (dir.empty()) dir = ".";
    return "the folder " + dir + " is not writable (" + SystemMessage(code) + ")";
  }
  return SystemMessage(code);
}

std::string NonRegularKind(const std::string& path) { return detail::NonRegularKind(path); }

int ListFolder(const std::string& dir, std::vector<std::string>& names) { return detail::ListFolder(dir, names); }

}  // namespace lodrin::platform
