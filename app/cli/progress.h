// The progress bar of lodrin-convert: one line on stderr, redrawn in place, only when stderr
// is a terminal and the file is big enough for the wait to be noticed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace lodrin::cli {

// Files of more points than this show a bar; smaller ones finish too fast to need one.
inline constexpr std::uint64_t kProgressMinPoints = 2'000'000;

// The text of one bar: "name [#####.....]  50%" with barWidth marks; done is capped at total.
std::string ProgressLine(std::string_view name, std::uint64_t done, std::uint64_t total, int barWidth);

// Someone else following every file's progress as well (the web page's bar): called with each
// Update, whether or not a bar is drawn. None by default.
using ProgressObserver = void (*)(std::uint64_t done, std::uint64_t total);
void SetProgressObserver(ProgressObserver observer);

class ProgressBar {
 public:
  // Draws nothing unless enabled (stderr is a terminal and output is not quiet).
  ProgressBar(std::FILE* out, bool enabled, std::string name);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws when the whole percentage changed and total exceeds kProgressMinPoints.
  void Update(std::uint64_t done, std::uint64_t total);
  // Wipes the bar, so that the lines printed afterwards start on a clean line.
  void Clear();

 private:
  std::FILE* out_;
  bool enabled_;
  std::string name_;
  int lastPercent_ = -1;
  std::size_t drawnWidth_ = 0;
};

}  // namespace lodrin::cli
