// The reader of GDAL's XML GCP lists over arbitrary bytes: GdalXmlSource reads the input as a
// file to its end through the source interface. Besides the sanitizers it checks what holds for
// every input: an empty file fails to open; a failure is a reading failure naming the file; no
// more points than tags, each enabled, named, with finite values; what is passed over is
// reported for --strict; an input starting with a byte order mark reads as the bytes without
// it; and the points read, written as a GDAL option file, read back bit for bit (a Z of -0 as 0)
// under their running numbers, with the coordinate system as GDAL's -a_srs takes it, the sink
// reporting exactly the names and the coordinate system it could not write.
#include <algorithm>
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
#include "gcp/GdalGcp.h"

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

template <typename Source>
Read ReadAll(const std::string& path, std::string_view kind) {
  Source source(path);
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
      if (!p.enabled || p.name.empty()) std::abort();
      if (s.Done() > s.Total()) std::abort();
    }
    if (s.Next(p)) std::abort();  // the end stays the end
    if (s.Failure().kind == lodrin::ConvertFailure::kNone && !s.Finish()) std::abort();
  }
  read.failure = s.Failure();
  s.Report(read.report);
  if (read.failure.kind != lodrin::ConvertFailure::kNone) {
    if (read.failure.kind != lodrin::ConvertFailure::kInputUnreadable || read.failure.file != path ||
        !read.failure.status.starts_with("Cannot read the " + std::string(kind) + " " + path + ": "))
      std::abort();
  }
  for (const lodrin::ReportItem& item : read.report)
    if (!item.refusedWhenStrict || item.text.empty()) std::abort();
  return read;
}

// What a status says after the file's path: the line and what is wrong there.
std::string_view AfterPath(std::string_view status, std::string_view path) {
  const std::size_t at = status.find(path);
  return at == std::string_view::npos ? status : status.substr(at + path.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lodrin::fuzz::ScratchFile input(lodrin::fuzz::Scratch().File("in.vrt"));
  static const std::string output = lodrin::fuzz::Scratch().File("out.gcps.txt");
  const std::span<const std::uint8_t> bytes(data, size);
  input.Write(bytes);
  const Read read = ReadAll<lodrin::GdalXmlSource>(input.Path(), "GDAL XML file");
  if (size == 0 && read.opened) std::abort();
  if (read.points.size() > static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<'))) std::abort();

  // A byte order mark at the start: the same as the bytes without it (unless those start with
  // a second mark, which is text of the first line).
  const auto markAt = [&](std::size_t at) {
    return size >= at + 3 && data[at] == 0xEF && data[at + 1] == 0xBB && data[at + 2] == 0xBF;
  };
  if (markAt(0) && !markAt(3) && size > 3) {
    static lodrin::fuzz::ScratchFile bare(lodrin::fuzz::Scratch().File("bare.vrt"));
    bare.Write(bytes.subspan(3));
    const Read without = ReadAll<lodrin::GdalXmlSource>(bare.Path(), "GDAL XML file");
    if (without.points != read.points || without.coordinateSystem != read.coordinateSystem ||
        without.failure.kind != read.failure.kind ||
        AfterPath(without.failure.status, bare.Path()) != AfterPath(read.failure.status, input.Path()) ||
        without.report.size() != read.report.size())
      std::abort();
  }

  if (read.failure.kind != lodrin::ConvertFailure::kNone || read.points.empty()) return 0;

  // Written as an option file and read back: the same values under the running numbers.
  const std::string srs = lodrin::GdalSrsText(read.coordinateSystem);
  const bool crsLost = std::any_of(srs.begin(), srs.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  std::vector<OwnedPoint> expected = read.points;
  bool namesLost = false;
  {
    lodrin::GdalOptionFileSink sink(output);
    lodrin::PointSink& s = sink;
    if (!s.Prepare() || !s.Begin({read.coordinateSystem, -1})) std::abort();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      OwnedPoint& p = expected[i];
      const lodrin::ControlPoint point{p.name,
                                       p.enabled,
                                       std::bit_cast<double>(p.bits[0]),
                                       std::bit_cast<double>(p.bits[1]),
                                       std::bit_cast<double>(p.bits[2]),
                                       std::bit_cast<double>(p.bits[3]),
                                       std::bit_cast<double>(p.bits[4])};
      if (!s.Put(point)) std::abort();
      const std::string number = std::to_string(i + 1);
      namesLost = namesLost || p.name != number;
      p.name = number;  // after the point's view of it is used
      if (p.bits[4] == std::bit_cast<std::uint64_t>(-0.0)) p.bits[4] = 0;  // GDAL would take -0 for an option
    }
    std::vector<lodrin::ReportItem> report;
    s.Report(report);
    if (report.size() != (crsLost ? 1u : 0u) + (namesLost ? 1u : 0u)) std::abort();
    for (const lodrin::ReportItem& item : report)
      if (item.refusedWhenStrict) std::abort();
    if (crsLost && !report[0].text.starts_with("coordinate system not kept")) std::abort();
    if (namesLost && report.back().text != "names not kept: a GDAL option file holds none") std::abort();
    if (!s.Commit()) std::abort();
  }
  const Read again = ReadAll<lodrin::GdalOptionFileSource>(output, "GDAL option file");
  if (again.failure.kind != lodrin::ConvertFailure::kNone || !again.report.empty() || again.points != expected)
    std::abort();
  if (again.coordinateSystem != (crsLost ? "" : srs)) std::abort();
  return 0;
}
