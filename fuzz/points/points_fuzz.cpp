// The QGIS points reader over arbitrary bytes: QgisPointsSource reads the input as a file to
// its end through the source interface. Besides the sanitizers it checks what holds for every
// input: only an empty file fails to open; a failure is a reading failure naming the file;
// every point comes from a line of its own, is named by its running number, has finite values
// and Z 0; what is passed over is reported for --strict; an input starting with a byte order
// mark reads as the bytes without it; and the points read, written by QgisPointsSink, read back
// bit for bit, with the coordinate system when it is WKT and with no report on either side but
// the coordinate system a .points file cannot state.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/QgisPoints.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/point_source_fuzz.h"
#include "text/CrsText.h"

namespace {

using lodrin::fuzz::OwnedPoint;
using lodrin::fuzz::Read;

constexpr lodrin::fuzz::ReaderRules kRules{"QGIS points file"};

// What holds for the points of every .points file: named by their running numbers, Z 0, and
// row 0 never -0.
Read ReadAll(const std::string& path) {
  const Read read = lodrin::fuzz::ReadFile<lodrin::QgisPointsSource>(path, kRules);
  if (!lodrin::fuzz::NamedByRunningNumbers(read.points)) std::abort();
  for (const OwnedPoint& p : read.points)
    if (p.Value(4) != 0 || p.bits[1] == lodrin::BitCopy<std::uint64_t>(-0.0)) std::abort();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lodrin::fuzz::ScratchFile input(lodrin::fuzz::Scratch().File("in.points"));
  static const std::string output = lodrin::fuzz::Scratch().File("out.points");
  const std::span<const std::uint8_t> bytes(data, size);
  input.Write(bytes);
  const Read read = ReadAll(input.Path());
  if (read.opened != (size != 0) && !lodrin::fuzz::RefusedEncoding(read.failure)) std::abort();
  if (read.points.size() > lodrin::fuzz::LineCount(bytes)) std::abort();  // at most one point a line

  // A byte order mark at the start: the same as the bytes without it.
  if (const auto bare = lodrin::fuzz::AfterByteOrderMark(bytes)) {
    static lodrin::fuzz::ScratchFile file(lodrin::fuzz::Scratch().File("bare.points"));
    file.Write(*bare);
    if (!lodrin::fuzz::ReadAlike(ReadAll(file.Path()), file.Path(), read, input.Path())) std::abort();
  }

  if (read.failure.kind != lodrin::ConvertFailure::kNone || read.points.empty()) return 0;

  // Written and read back: the same points, bit for bit, with no report on either side but the
  // coordinate system a .points file cannot state.
  std::vector<lodrin::ReportItem> report;
  const Read again = lodrin::fuzz::WriteAndReadBack<lodrin::QgisPointsSink, lodrin::QgisPointsSource>(
      read.points, read.coordinateSystem, output, kRules, report);
  const bool crsLost = !lodrin::IsWkt(read.coordinateSystem) && !read.coordinateSystem.empty();
  if (report.size() != (crsLost ? 1u : 0u)) std::abort();
  if (crsLost && (report[0].refusedWhenStrict || !report[0].text.starts_with("coordinate system not kept")))
    std::abort();
  if (again.failure.kind != lodrin::ConvertFailure::kNone || !again.report.empty() || again.points != read.points)
    std::abort();
  const std::string crs = lodrin::IsWkt(read.coordinateSystem) ? lodrin::OneLine(read.coordinateSystem) : "";
  if (again.coordinateSystem != crs) std::abort();
  return 0;
}
