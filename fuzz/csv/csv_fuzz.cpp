// The CSV reader over arbitrary bytes. Besides the sanitizers it checks what holds for every
// input: a failure's status names the file, at most one point comes from a line, every point
// has a name and values that are numbers, and a file that was read is written again and reads
// back to the same points (names, flags and values, bit for bit) with nothing reported.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gcp/CsvPoints.h"

namespace {

struct Point {
  std::string name;
  bool enabled;
  std::array<double, 5> values;
};

bool ReadAll(lodrin::CsvPointsSource& source, std::vector<Point>& points) {
  lodrin::ControlPoint p;
  points.clear();
  if (!source.Open({})) return false;
  while (source.Next(p))
    points.push_back({std::string(p.name), p.enabled, {p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ}});
  return source.Failure().kind == lodrin::ConvertFailure::kNone && source.Finish();
}

// Lines as the line reader counts them (LF and byte 26 end one): at most one point starts on
// each.
std::size_t MaxPoints(std::span<const std::uint8_t> bytes) {
  std::size_t lines = 1;
  for (const std::uint8_t b : bytes) lines += (b == '\n' || b == 26) ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = lodrin::fuzz::Scratch().File("in.csv");
  static const std::string output = lodrin::fuzz::Scratch().File("out.csv");
  const std::span<const std::uint8_t> bytes(data, size);
  lodrin::fuzz::WriteFile(path, bytes);

  lodrin::CsvPointsSource source(path);
  std::vector<Point> points;
  const bool read = ReadAll(source, points);
  const lodrin::PointsFailure& failure = source.Failure();
  if (read != (failure.kind == lodrin::ConvertFailure::kNone)) std::abort();
  if (!read && (failure.file != path || failure.kind != lodrin::ConvertFailure::kInputUnreadable ||
                failure.status.rfind("Cannot read the CSV file " + path + ": ", 0) != 0))
    std::abort();
  // The header takes a line.
  if (!points.empty() && points.size() + 1 > MaxPoints(bytes)) std::abort();
  for (const Point& p : points) {
    if (p.name.empty() || p.name.find('\r') != std::string::npos) std::abort();
    for (const double v : p.values)
      if (!std::isfinite(v)) std::abort();
  }
  if (!read || points.empty()) return 0;

  lodrin::CsvPointsSink sink(output);
  bool ok = sink.Prepare() && sink.Begin({});
  for (const Point& p : points)
    ok = ok && sink.Put({p.name, p.enabled, p.values[0], p.values[1], p.values[2], p.values[3], p.values[4]});
  if (!ok || !sink.Commit()) std::abort();
  lodrin::CsvPointsSource again(output);
  std::vector<Point> back;
  if (!ReadAll(again, back) || back.size() != points.size()) std::abort();
  std::vector<lodrin::ReportItem> report;
  again.Report(report);
  if (!report.empty()) std::abort();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (back[i].name != points[i].name || back[i].enabled != points[i].enabled) std::abort();
    if (std::memcmp(back[i].values.data(), points[i].values.data(), sizeof points[i].values) != 0) std::abort();
  }
  return 0;
}
