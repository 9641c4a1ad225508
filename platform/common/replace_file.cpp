#include "platform/replace_file.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/common/io_hooks_internal.h"
#include "platform/common/replace_calls.h"

namespace lodrin::platform {

namespace {

// The base of a temporary name keeps at most this many bytes of the final name, so that the
// additions never make a name the file system refuses.
constexpr std::size_t kKeptNameBytes = 160;

std::string ExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < detail::NameStart(path)) return {};
  return std::string(path.substr(dot));
}

// A name no other run picks, nor guesses: the process, a counter and random bits.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char text[64];
  std::snprintf(text, sizeof text, ".lodrin-%lu-%u-%08x", detail::ProcessId(), counter.fetch_add(1),
                static_cast<unsigned>(random()));
  return text;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  Discard();
  if (!old_.empty()) detail::RemoveFile(old_);
}

int ReplacementFile::Begin(const std::string& finalPath, std::string_view tempExtension) {
  Discard();
  temp_.clear();
  if (int rc = detail::Fault(IoStep::kCreate, finalPath)) return rc;
  if (int rc = detail::ResolveLinks(finalPath, target_)) return rc;
  if (int rc = detail::CheckReplaceable(target_)) return rc;

  const std::size_t nameAt = detail::NameStart(target_);
  const std::string dir = target_.substr(0, nameAt);
  const std::string name = target_.substr(nameAt);
  const std::string ext = tempExtension.empty() ? ExtensionOf(name) : std::string(tempExtension);
  std::string stem = name.substr(0, name.size() - ExtensionOf(name).size());
  if (stem.size() > kKeptNameBytes) stem.resize(kKeptNameBytes);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = dir + stem + UniqueSuffix() + ext;
    const int rc = detail::CreateNew(candidate);
    if (rc == detail::kExistsCode) continue;
    if (rc != 0) return rc;
    temp_ = std::move(candidate);
    pending_ = true;
    return 0;
  }
  return detail::kExistsCode;
}

int ReplacementFile::Commit(bool keepOld) {
  if (!pending_) return detail::kInvalidStateCode;
  int rc = detail::Fault(IoStep::kRename, target_);
  const int carried = detail::CarryOver(target_, temp_, rc == 0, had_old_);
  if (rc == 0) rc = carried;
  if (rc == 0 && keepOld && had_old_) {
    // A second name for the old file; where the file system has no links it cannot be put
    // back, and the replacement goes on without that.
    const std::string name = temp_.substr(0, temp_.size() - ExtensionOf(temp_).size()) + UniqueSuffix() + ".old";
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
  return 0;
}

int ReplacementFile::Restore() {
  if (!committed_) return detail::kInvalidStateCode;
  committed_ = false;
  if (!had_old_) return detail::RemoveFile(target_);
  if (old_.empty()) return detail::kNotSupportedCode;
  const int rc = detail::MoveOver(old_, target_);
  if (rc == 0) old_.clear();
  return rc;
}

void ReplacementFile::Discard() noexcept {
  if (!pending_) return;
  detail::RemoveFile(temp_);
  pending_ = false;
}

}  // namespace lodrin::platform
