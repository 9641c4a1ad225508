// The QGIS points reader over arbitrary bytes: QgisPointsSource reads the input as a file to
// its end through the source interface. Besides the sanitizers it checks what holds for every
// input: only an empty file fails to open; a failure is a reading failure naming the file;
// every point comes from a line of its own, is named by its running number, has finite values
// and Z 0; what is passed over is reported for --strict; an input starting with a byte order
// mark reads as the bytes without it; and the points read, written by QgisPointsSink, read back
// bit for bit, with the coordinate system when it is WKT and with no report on either side but
// the coordinate system a .points file cannot state.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gcp/CrsText.h"
#include "gcp/QgisPoints.h"

namespace {

struct OwnedPoint {
  std::string name;
  bool enabled = true;
  std::uint64_t bits[5] = {};  // imageX, imageY, mapX, mapY, mapZ
  bool operator==(const OwnedPoint&) const = default;
};

struct Read {
  bool opened = false;
  lodrin::PointsFailure failure;
  std::string coordinateSystem;
  std::vector<OwnedPoint> points;
  std::vector<lodrin::ReportItem> report;
};

Read ReadAll(const std::string& path) {
  lodrin::QgisPointsSource source(path);
  lodrin::PointSource& s = source;
  Read read;
  read.opened = s.Open({true, true});
  read.coordinateSystem = s.Info().coordinateSystem;
  if (read.opened) {
    lodrin::ControlPoint p;
    while (s.Next(p)) {
      OwnedPoint& owned = read.points.emplace_back();
      owned.name = std::string(p.name);
      owned.enabled = p.enabled;
      const double values[5] = {p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ};
      for (int i = 0; i < 5; ++i) {
        if (!std::isfinite(values[i])) std::abort();
        owned.bits[i] = std::bit_cast<std::uint64_t>(values[i]);
      }
      if (p.mapZ != 0 || owned.name != std::to_string(read.points.size())) std::abort();
      if (std::signbit(p.imageY) && p.imageY == 0) std::abort();  // row 0 is never -0
    }
    if (s.Next(p)) std::abort();  // the end stays the end
    if (s.Failure().kind == lodrin::ConvertFailure::kNone && !s.Finish()) std::abort();
  }
  read.failure = s.Failure();
  s.Report(read.report);
  if (read.failure.kind != lodrin::ConvertFailure::kNone) {
    if (read.failure.kind != lodrin::ConvertFailure::kInputUnreadable || read.failure.file != path ||
        !read.failure.status.starts_with("Cannot read the QGIS points file " + path + ": "))
      std::abort();
  }
  for (const lodrin::ReportItem& item : read.report)
    if (!item.refusedWhenStrict || item.text.empty()) std::abort();
  return read;
}

// Lines as the line reader makes them: at most one point each.
std::size_t MaxPoints(std::span<const std::uint8_t> bytes) {
  std::size_t lines = 1;
  for (const std::uint8_t b : bytes) lines += (b == '\n' || b == 26) ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lodrin::fuzz::ScratchFile input(lodrin::fuzz::Scratch().File("in.points"));
  static const std::string output = lodrin::fuzz::Scratch().File("out.points");
  const std::span<const std::uint8_t> bytes(data, size);
  input.Write(bytes);
  const Read read = ReadAll(input.Path());
  if (read.opened != (size != 0)) std::abort();
  if (read.points.size() > MaxPoints(bytes)) std::abort();

  // A byte order mark at the start: the same as the bytes without it (unless those start with
  // a second mark, which is text of the first line).
  const auto markAt = [&](std::size_t at) {
    return size >= at + 3 && data[at] == 0xEF && data[at + 1] == 0xBB && data[at + 2] == 0xBF;
  };
  if (markAt(0) && !markAt(3) && size > 3) {
    static lodrin::fuzz::ScratchFile bare(lodrin::fuzz::Scratch().File("bare.points"));
    bare.Write(bytes.subspan(3));
    const Read without = ReadAll(bare.Path());
    if (without.points != read.points || without.coordinateSystem != read.coordinateSystem ||
        without.failure.kind != read.failure.kind || without.report.size() != read.report.size())
      std::abort();
  }

  if (read.failure.kind != lodrin::ConvertFailure::kNone || read.points.empty()) return 0;

  // Written and read back: the same points, bit for bit.
  {
    lodrin::QgisPointsSink sink(output);
    lodrin::PointSink& s = sink;
    if (!s.Prepare() || !s.Begin({read.coordinateSystem, -1})) std::abort();
    for (const OwnedPoint& p : read.points) {
      const lodrin::ControlPoint point{p.name,
                                       p.enabled,
                                       std::bit_cast<double>(p.bits[0]),
                                       std::bit_cast<double>(p.bits[1]),
                                       std::bit_cast<double>(p.bits[2]),
                                       std::bit_cast<double>(p.bits[3]),
                                       std::bit_cast<double>(p.bits[4])};
      if (!s.Put(point)) std::abort();
    }
    std::vector<lodrin::ReportItem> report;
    s.Report(report);
    const bool wkt = lodrin::IsWkt(read.coordinateSystem);
    const bool crsLost = !wkt && !read.coordinateSystem.empty();
    if (report.size() != (crsLost ? 1u : 0u)) std::abort();
    if (crsLost && (report[0].refusedWhenStrict || !report[0].text.starts_with("coordinate system not kept")))
      std::abort();
    if (!s.Commit()) std::abort();
  }
  const Read again = ReadAll(output);
  if (again.failure.kind != lodrin::ConvertFailure::kNone || !again.report.empty() ||
      again.points != read.points)
    std::abort();
  const std::string crs = lodrin::IsWkt(read.coordinateSystem) ? lodrin::OneLine(read.coordinateSystem) : "";
  if (again.coordinateSystem != crs) std::abort();
  return 0;
}
