/*
 * Holds the window's behaviour apart from any toolkit: label texts and places, link targets, and
 * the choice of direction for opened and dropped files. A drop passes through DroppableFiles, then
 * ConvertDroppedFiles, whose single result PointCountText turns into the status bar's second part.
 * The functions keep no state between calls.
 */
#include "app/main_form.h"

#include <optional>
#include <utility>

#include "app/convert.h"
#include "platform/fs.h"
#include "platform/ui_hooks.h"

namespace lodrin {

std::array<LabelSpec, 5> FormLabels() {
  // Rows follow the layout, so a label is known by its number, not its index: the first row is
  // label 2.
  return {{
      {2, 80, 8, "Convert ESRI shape file to text GCP file", false, LabelLink::kNone},
      {4, 20, 32, "Command line syntax: Lodrin <input shp file name>", true, LabelLink::kNone},
      {1, 90, 56, std::string(kMakerNotice), false, LabelLink::kNone},
      {5, 59, 80, "Home page: " + std::string(kHomePage), false, LabelLink::kHome},
      {3, 111, 105, "E-mail: " + std::string(kEmailAddress), false, LabelLink::kMail},
  }};
}

std::string MailTarget() {
  std::string target = "mailto:";
  target += kEmailAddress;
  target += kMailSuffix;
  return target;
}

void OpenLink(LabelLink link) {
  switch (link) {
    case LabelLink::kHome:
      // The result is not examined: a home page that does not open says nothing.
      platform::ShellOpen(std::string(kHomePage));
      break;
    case LabelLink::kMail:
      if (!platform::ShellOpen(MailTarget()))
        platform::ShowMessage(platform::MessageKind::kPlain, std::string(kMailFailed));
      break;
    case LabelLink::kNone:
      break;
  }
}

std::string DisplayText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR before LF is dropped, as the LF is copied on the next turn; a lone CR becomes LF. CR LF
    // CR thus gives two line feeds.
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

Direction DirectionForFilterIndex(int filterIndex) {
  // The selected file type decides the direction, never the extension of the chosen name.
  if (filterIndex == 1) return Direction::kShapeToGcp;
  if (filterIndex == 2) return Direction::kGcpToShape;
  return Direction::kNone;
}

std::vector<std::string> DroppableFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    // The extension is tested first, so the disk is asked only about paths that have a direction.
    if (DirectionForPath(path) != Direction::kNone && platform::RegularFileExists(path))
      files.push_back(path);
  }
  return files;
}

ConvertResult ConvertDroppedFiles(const std::vector<std::string>& files, const Drivers& drivers) {
  ConvertResult all;
  // Stays the answer when the list is empty or no file yields a result.
  all.status = kSuccessfulFinish;
  std::optional<ConvertResult> firstFailure;
  for (const std::string& file : files) {
    std::optional<ConvertResult> result = RunConversion(DirectionForPath(file), file, drivers);
    if (!result) continue;
    all.points += result->points;
    // A failure does not stop the loop: later files are still converted, but only the first
    // failure is kept.
    if (!result->Succeeded() && !firstFailure) {
      if (files.size() > 1) result->status = file + ": " + result->status;
      firstFailure = std::move(result);
    }
  }
  // After a failure the summed points are dropped; the caller gets that file's own result.
  return firstFailure.value_or(std::move(all));
}

std::string PointCountText(const ConvertResult& result) {
  if (!result.Succeeded()) return {};
  return std::to_string(result.points) + (result.points == 1 ? " point" : " points");
}

}  // namespace lodrin
