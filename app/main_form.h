// The main window Form1 as every window front end builds it, free of any window toolkit: the
// caption, the designed geometry, the five labels, the Open dialog's filter, the contact
// targets and the rules for dropped files. The Qt window (app/qt) and the Win32 window
// (app/win32) draw and wire these; neither keeps texts or places of its own.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/convert.h"

namespace lodrin {

inline constexpr std::string_view kCaption = "Convert Shape file to Gcp file";

// The maker's notice, web address and e-mail address shown by the labels.
inline constexpr std::string_view kMakerNotice = "Lodrin project, free software";
inline constexpr std::string_view kHomePage = "https://lodrin.example.org";
inline constexpr std::string_view kEmailAddress = "lodrin@example.org";
inline constexpr std::string_view kMailSuffix = "?subject=About Lodrin Utility&body=Hello!";
inline constexpr std::string_view kMailFailed = "Auto method failed.";

// The filter of the Open dialog: description|pattern pairs; the 1-based index of the chosen
// pair decides the direction of the conversion.
inline constexpr std::string_view kOpenFilter = "Shape files (*.shp)|*.shp|GCP files (*.gcp)|*.gcp";

// Designed geometry, in pixels at 96 dots per inch; the windows scale it on other screens.
inline constexpr int kFormLeft = 192;
inline constexpr int kFormTop = 107;
inline constexpr int kClientWidth = 349;
inline constexpr int kClientHeight = 145;  // below the menu bar, status bar included
inline constexpr int kMinOuterWidth = 357;  // the whole window, frame and caption included
inline constexpr int kMinOuterHeight = 194;
inline constexpr int kStatusBarHeight = 19;

// The two labels that act as links.
enum class LabelLink { kNone, kHome, kMail };

struct LabelSpec {
  int number;  // 1 for Label1 ... 5 for Label5
  int left;
  int top;
  std::string text;
  bool bold;
  LabelLink link;  // links are navy with a hand cursor
};

// The five labels from the top of the window down. Each sizes itself to its text.
std::array<LabelSpec, 5> FormLabels();

// The mailto: target of the e-mail label.
std::string MailTarget();

// What a click on a link label does: the shell's "open" of its target; a mail link that cannot
// be opened says kMailFailed in a message box. Nothing for kNone.
void OpenLink(LabelLink link);

// The message text as a box shows it: carriage returns (the line break of the messages the
// conversions show) become line feeds.
std::string DisplayText(std::string_view text);

// The direction of the Open dialog's file type (1-based); kNone for any other index.
Direction DirectionForFilterIndex(int filterIndex);

// The .shp/.gcp files among dropped local files that name existing regular files, in order.
std::vector<std::string> DroppableFiles(const std::vector<std::string>& paths);

// Converts every file of a drop by its extension, as on the command line. When all of them
// completed: "Successful finish" with the points of all of them; otherwise the first failure
// (its status with the file's name when several were dropped). files come from DroppableFiles.
ConvertResult ConvertDroppedFiles(const std::vector<std::string>& files, const Drivers& drivers);

// The second part of a window's status bar: "14 points", "1 point" after a completed
// conversion; empty after a failure (the first part says what failed).
std::string PointCountText(const ConvertResult& result);

}  // namespace lodrin
