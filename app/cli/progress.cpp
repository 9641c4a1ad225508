/*
 * Turns progress counts into a one-line text bar that overwrites itself through a carriage return.
 * Update passes the raw counts to the observer, then redraws only when the whole percentage
 * differs from the last one drawn; Clear, also run by the destructor, blanks what was drawn.
 */
#include "app/cli/progress.h"

#include <algorithm>
#include <utility>

namespace lodrin::cli {

namespace {
ProgressObserver g_observer = nullptr;
}  // namespace

void SetProgressObserver(ProgressObserver observer) { g_observer = observer; }

std::string ProgressLine(std::string_view name, std::uint64_t done, std::uint64_t total, int barWidth) {
  done = std::min(done, total);
  // Rounds down, so 100 appears only once done reaches total: 3 of 8 gives 37, and 15 marks at
  // width 40.
  const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  const int width = std::max(barWidth, 1);
  const int filled =
      total == 0 ? width : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * width);
  std::string line(name);
  line += " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(width - filled), '.');
  line += "] ";
  const std::string digits = std::to_string(percent);
  // Padding the number to three places keeps the line's length constant for a given name, so each
  // redraw fully covers the previous one.
  line.append(3 - std::min<std::size_t>(digits.size(), 3), ' ');
  line += digits;
  line += '%';
  return line;
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::string name)
    : out_(out), enabled_(enabled), name_(std::move(name)) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Update(std::uint64_t done, std::uint64_t total) {
  if (g_observer != nullptr) g_observer(done, total);
  if (!enabled_ || total <= kProgressMinPoints) return;
  const int percent = static_cast<int>(std::min(done, total) * 100 / total);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  const std::string line = ProgressLine(name_, done, total, 40);
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawnWidth_ = line.size();
}

void ProgressBar::Clear() {
  // Nothing drawn means nothing written, so repeated calls are harmless.
  if (drawnWidth_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
  std::fflush(out_);
  drawnWidth_ = 0;
  // No percentage equals -1, so the next Update past the size check draws again.
  lastPercent_ = -1;
}

}  // namespace lodrin::cli
