// The start-up rule of the window program, free of any window toolkit: the first argument,
// when it names an existing file, is converted by its extension and the window then closes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin {

enum class Direction { kNone, kShapeToGcp, kGcpToShape };

using Driver = std::function<std::string(const std::string& input, const std::string& output)>;

// The conversion functions the rule calls; tests replace them.
struct Drivers {
  Driver shapeToGcp;
  Driver gcpToShape;
};

// ConvertShapeToGcp and ConvertGcpToShape.
Drivers DefaultDrivers();

// ".SHP" -> shape to GCP, ".GCP" -> GCP to shape (letter case ignored), else none.
Direction DirectionForPath(std::string_view path);

// The output path of a direction: the extension replaced by ".gcp" or ".shp".
std::string OutputPathFor(Direction direction, std::string_view inputPath);

// Runs the driver of a direction on inputPath; std::nullopt for Direction::kNone.
std::optional<std::string> RunConversion(Direction direction, const std::string& inputPath, const Drivers& drivers);

struct CommandLineResult {
  bool closeWindow = false;               // the first argument named an existing file
  std::optional<std::string> statusText;  // set when a conversion ran
};

// args are the arguments after the program name; only the first is looked at.
CommandLineResult ApplyCommandLine(const std::vector<std::string>& args, const Drivers& drivers);

}  // namespace lodrin
