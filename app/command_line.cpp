/*
 * Turns the program's arguments into at most one conversion and tells the window whether to close
 * and what to show. The path is picked from the arguments, its extension gives a direction, and
 * the direction gives both the output path and the driver to call. In the asking form, the outputs
 * already on disk are listed first and a No ends the run before any driver is called. No state is
 * kept between calls; the drivers come in as functions, so the rule itself converts nothing.
 */
#include "app/command_line.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/convert.h"
#include "platform/ui_hooks.h"
#include "shape/Shape.h"
#include "support/helpers.h"

namespace lodrin {

Drivers DefaultDrivers(MessageSink messages) {
  // Both lambdas hold their own copy of the options, so the returned drivers stay usable after
  // this function ends.
  ConvertOptions options;
  options.messages = std::move(messages);
  return {[options](const std::string& input, const std::string& output) {
            return ConvertShapeToGcpWith(input, output, options);
          },
          [options](const std::string& input, const std::string& output) {
            return ConvertGcpToShapeWith(input, output, options);
          }};
}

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

std::optional<ConvertResult> RunConversion(Direction direction, const std::string& inputPath, const Drivers& drivers) {
  // One branch is a temporary, so the whole expression yields a copy of the driver, which the
  // reference keeps alive until the function returns.
  const Driver& driver = direction == Direction::kShapeToGcp   ? drivers.shapeToGcp
                         : direction == Direction::kGcpToShape ? drivers.gcpToShape
                                                               : Driver{};
  // Also covers a Drivers whose member was left unset; calling an empty std::function would throw.
  if (!driver) return std::nullopt;
  return driver(inputPath, OutputPathFor(direction, inputPath));
}

namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 on every system (the Windows programs run with the UTF-8 code page).
fs::path PathOf(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string TextOf(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// An existing entry that is not a folder: what a conversion would replace.
bool Occupied(const fs::path& path) {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link counts as occupied, while a
  // link to a folder does not.
  const fs::file_status status = fs::symlink_status(path, ec);
  return !ec && fs::exists(status) && !fs::is_directory(fs::status(path, ec));
}

}  // namespace

CommandLineFile FileOfCommandLine(const std::vector<std::string>& args) {
  if (args.size() >= 2 && args[0] == kAskOption) return {args[1], true};
  // A lone --ask gives an empty path with ask set; no arguments give an empty path without it.
  if (args.empty() || (args.size() == 1 && args[0] == kAskOption)) return {"", args.size() == 1};
  return {args.front(), false};
}

std::vector<std::string> ExistingOutputs(Direction direction, const std::string& inputPath) {
  std::vector<std::string> names;
  if (direction == Direction::kNone) return names;
  const std::string output = OutputPathFor(direction, inputPath);
  if (direction == Direction::kShapeToGcp) {
    if (Occupied(PathOf(output))) names.push_back(TextOf(PathOf(output).filename()));
    return names;
  }
  // The files the window's set replaces or removes, as the writer lists them; the table in
  // every letter case it has, in one sorted group after the others.
  std::vector<std::string> tables;
  // The default format must match what the drivers write, or the question would name other files
  // than those replaced.
  for (const SetFile& file : ShapeSetFiles(output, ShapeSetFormat{})) {
    const fs::path path = PathOf(file.path);
    if (!Occupied(path)) continue;
    const bool table = file.role == SetFileRole::kTable || file.role == SetFileRole::kOtherTable;
    (table ? tables : names).push_back(TextOf(path.filename()));
  }
  std::sort(tables.begin(), tables.end());
  names.insert(names.end(), tables.begin(), tables.end());
  return names;
}

namespace {
// "a", "a and b", "a, b and c".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 adds ", " and i = 2, the last, adds " and ".
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}
}  // namespace

std::string ReplaceQuestion(const std::vector<std::string>& names) {
  return JoinNames(names) + (names.size() == 1 ? " exists. Replace it?" : " exist. Replace them?");
}

std::string KeptStatus(const std::vector<std::string>& names) {
  return "Nothing converted: " + JoinNames(names) + (names.size() == 1 ? " was kept" : " were kept");
}

CommandLineResult ApplyCommandLine(const std::vector<std::string>& args, const Drivers& drivers) {
  CommandLineResult result;
  const CommandLineFile file = FileOfCommandLine(args);
  if (file.path.empty() || !FileExists(file.path)) return result;
  const std::string& input = file.path;
  const Direction direction = DirectionForPath(input);
  if (file.ask) {
    // Started from the desktop: the user sees the window and its status bar, so it stays open
    // and shows what happened. Existing outputs are replaced only when the user says so.
    const std::vector<std::string> existing = ExistingOutputs(direction, input);
    // Asked before the driver runs, since the driver itself replaces outputs without asking. An
    // unknown extension has no outputs listed, so it skips the question and gets the "neither"
    // text below.
    if (!existing.empty() && !platform::AskYesNo(ReplaceQuestion(existing))) {
      result.statusText = KeptStatus(existing);
      result.kept = existing;
      return result;
    }
    result.conversion = RunConversion(direction, input, drivers);
    result.statusText = result.conversion ? result.conversion->status
                                          : "Nothing converted: " + TextOf(PathOf(input).filename()) +
                                                " is neither a .shp nor a .gcp file";
    return result;
  }
  result.conversion = RunConversion(direction, input, drivers);
  if (result.conversion) result.statusText = result.conversion->status;
  // Set even when the conversion failed or the extension is unknown; in the latter case statusText
  // stays unset.
  result.closeWindow = true;
  return result;
}

}  // namespace lodrin
