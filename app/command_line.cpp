#include "app/command_line.h"

#include "app/convert.h"
#include "support/helpers.h"

namespace lodrin {

Drivers DefaultDrivers() { return {ConvertShapeToGcp, ConvertGcpToShape}; }

Direction DirectionForPath(std::string_view path) {
  const std::string ext = UpperAscii(ExtractExtension(path));
  if (ext == ".SHP") return Direction::kShapeToGcp;
  if (ext == ".GCP") return Direction::kGcpToShape;
  return Direction::kNone;
}

std::string OutputPathFor(Direction direction, std::string_view inputPath) {
  switch (direction) {
    case Direction::kShapeToGcp:
      return ReplaceExtension(inputPath, ".gcp");
    case Direction::kGcpToShape:
      return ReplaceExtension(inputPath, ".shp");
    case Direction::kNone:
      break;
  }
  return std::string(inputPath);
}

std::optional<std::string> RunConversion(Direction direction, const std::string& inputPath, const Drivers& drivers) {
  const Driver& driver = direction == Direction::kShapeToGcp   ? drivers.shapeToGcp
                         : direction == Direction::kGcpToShape ? drivers.gcpToShape
                                                               : Driver{};
  if (!driver) return std::nullopt;
  return driver(inputPath, OutputPathFor(direction, inputPath));
}

CommandLineResult ApplyCommandLine(const std::vector<std::string>& args, const Drivers& drivers) {
  CommandLineResult result;
  if (args.empty() || !FileExists(args.front())) return result;
  const std::string& input = args.front();
  result.statusText = RunConversion(DirectionForPath(input), input, drivers);
  result.closeWindow = true;
  return result;
}

}  // namespace lodrin
