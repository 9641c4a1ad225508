// The OpenDroneMap GCP list reader over arbitrary bytes. The first byte chooses the image asked
// for: none, the image of the first point line found directly in the bytes, or the text of the
// bytes after it up to a LF; the rest is the list. Besides the sanitizers it checks what holds
// for every input: a failure's status names the file, at most one point comes from a line,
// every point is enabled with a name and finite values, the images the list holds are those a
// direct scan finds, and a list that was read is written again (for its image, with its
// coordinate system) and reads back to the same points, bit for bit, with the names as the
// writer's rule makes them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/OdmGcpList.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/point_source_fuzz.h"
#include "text/CrsText.h"

namespace {

using lodrin::fuzz::OwnedPoint;
using lodrin::fuzz::Read;

// A list may also be refused: several images and none chosen, or one it does not hold.
constexpr lodrin::fuzz::ReaderRules kRules{
    .kind = "OpenDroneMap GCP list", .request = {}, .mayRefuse = true};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The lines as the line reader gives them: split at LF, CR bytes dropped, ended by byte 26.
std::vector<std::string> Lines(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  std::size_t pos = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  while (pos < bytes.size() && bytes[pos] != 26) {
    std::string line;
    for (; pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != 26; ++pos)
      if (bytes[pos] != '\r') line += static_cast<char>(bytes[pos]);
    ++pos;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The sixth field of a point line (empty for a blank or comment line, or one of fewer fields).
std::string_view ImageOf(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i == line.size() || line[i] == '#') return {};
  for (int field = 0; field < 6; ++field) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (field == 5) return line.substr(start, i - start);
  }
  return {};
}

// The name the writer gives: tabs and line breaks as blanks, no blanks at the ends; the running
// number when nothing is left.
std::string WrittenName(std::string_view name, std::size_t number) {
  std::string text(name);
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a') c = ' ';
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::to_string(number);
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string path = lodrin::fuzz::Scratch().File("in.txt");
  static const std::string output = lodrin::fuzz::Scratch().File("out.txt");
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::string image;
  const int mode = data[0] % 3;
  if (mode == 2) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != '\n') ++n;
    image.assign(reinterpret_cast<const char*>(bytes.data()), n);
    bytes = bytes.subspan(n < bytes.size() ? n + 1 : n);
  }
  lodrin::fuzz::WriteFile(path, bytes);
  const std::vector<std::string> lines = Lines(bytes);
  std::vector<std::string> images;  // in order of first appearance
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string_view found = ImageOf(lines[k]);
    if (found.empty()) continue;
    bool seen = false;
    for (const std::string& known : images) seen = seen || known == found;
    if (!seen) images.emplace_back(found);
  }
  if (mode == 1 && !images.empty()) image = images.front();

  lodrin::OdmListSource source(path, image);
  const Read read = lodrin::fuzz::ReadToEnd(source, path, kRules);
  // UTF-16 is decoded before it is read: the direct scan below is of the bytes as they stand.
  if (lodrin::fuzz::StartsWithWideMark(bytes)) return 0;
  const lodrin::PointsFailure& failure = read.failure;
  // Several images and none chosen, or one chosen that the list does not hold.
  if (failure.kind == lodrin::ConvertFailure::kRefused &&
      !(image.empty() ? images.size() > 1 : std::find(images.begin(), images.end(), image) == images.end()))
    std::abort();
  const std::vector<OwnedPoint>& points = read.points;
  if (!points.empty() && points.size() + 1 > lines.size()) std::abort();
  for (const OwnedPoint& p : points)
    if (!p.enabled || p.name.empty() || IsBlank(p.name.front()) || IsBlank(p.name.back())) std::abort();
  if (!read.ok) return 0;
  if (source.Images() != images || !lodrin::IsOdmCrs(source.Info().coordinateSystem)) std::abort();
  if (points.empty()) return 0;

  // Written for the image read (the only one when none was asked for) and read back.
  const std::string written = image.empty() ? images.front() : image;
  lodrin::OdmListSink sink(output, written, source.Info().coordinateSystem);
  if (!sink.Prepare()) return 0;  // an image name holding white space or control characters
  if (!sink.Begin({}) || !lodrin::fuzz::PutAll(sink, points) || !sink.Commit()) std::abort();
  lodrin::OdmListSource again(output, {});
  const Read back = lodrin::fuzz::ReadToEnd(again, output, kRules);
  if (!back.ok || back.points.size() != points.size()) std::abort();
  if (again.Info().coordinateSystem != lodrin::OneLine(source.Info().coordinateSystem)) std::abort();
  if (again.Images() != std::vector<std::string>{written}) std::abort();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (back.points[i].name != WrittenName(points[i].name, i + 1)) std::abort();
    if (back.points[i].bits != points[i].bits) std::abort();
  }
  return 0;
}
