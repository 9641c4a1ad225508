// The start-up rule of the window program, free of any window toolkit: the first argument,
// when it names an existing file, is converted by its extension and the window then closes.
// The desktop's form `--ask FILE` (the desktop entry's and Windows' "Open with" command line)
// never replaces files without asking and keeps the window open to show what happened.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert.h"

namespace lodrin {

enum class Direction { kNone, kShapeToGcp, kGcpToShape };

using Driver = std::function<ConvertResult(const std::string& input, const std::string& output)>;

// The conversion functions the rule calls; tests replace them.
struct Drivers {
  Driver shapeToGcp;
  Driver gcpToShape;
};

// The two conversions with the window's output (default ConvertOptions). Their messages for the
// user (the GCP writer's "Error in output file:") go to `messages`, the window's message box;
// none is shown when it is empty, as without a display, where nobody could close a box.
Drivers DefaultDrivers(MessageSink messages = {});

// ".SHP" -> shape to GCP, ".GCP" -> GCP to shape (letter case ignored), else none.
Direction DirectionForPath(std::string_view path);

// The output path of a direction: the extension replaced by ".gcp" or ".shp".
std::string OutputPathFor(Direction direction, std::string_view inputPath);

// Runs the driver of a direction on inputPath; std::nullopt for Direction::kNone.
std::optional<ConvertResult> RunConversion(Direction direction, const std::string& inputPath, const Drivers& drivers);

// The option that marks the desktop's form of the command line.
inline constexpr std::string_view kAskOption = "--ask";

// What the command line names: the file (the first argument, or the one after --ask), and
// whether it came in the desktop's form.
struct CommandLineFile {
  std::string path;  // empty when there is none
  bool ask = false;
};
CommandLineFile FileOfCommandLine(const std::vector<std::string>& args);

// The files a conversion of inputPath would replace that exist now, as names without their
// folder, in the order shape file, index, tables (every letter case of the table, since all
// are replaced) or the GCP file. Empty for Direction::kNone.
std::vector<std::string> ExistingOutputs(Direction direction, const std::string& inputPath);

// "roads.gcp exists. Replace it?" / "roads.shp, roads.shx and roads.dbf exist. Replace them?"
std::string ReplaceQuestion(const std::vector<std::string>& names);

// The status text when the user answered No: nothing was converted.
std::string KeptStatus(const std::vector<std::string>& names);

struct CommandLineResult {
  bool closeWindow = false;               // the first argument named an existing file
  std::optional<std::string> statusText;  // set when a conversion ran or was declined
  std::optional<ConvertResult> conversion;  // the conversion's result, when one ran
  // --ask only: outputs existed and the question was answered No (or nobody could answer
  // it); nothing was converted. These are the files that were kept.
  std::vector<std::string> kept;
};

// args are the arguments after the program name. `lodrin FILE`: only the first is looked at;
// an existing file is converted by its extension, whatever it replaces, and the window closes.
// `lodrin --ask FILE`: when outputs of the conversion exist, the question (platform::AskYesNo)
// names them first and No converts nothing; the window stays open with the status text.
CommandLineResult ApplyCommandLine(const std::vector<std::string>& args, const Drivers& drivers);

}  // namespace lodrin
