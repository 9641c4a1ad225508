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
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/GdalGcp.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/point_source_fuzz.h"
#include "text/CrsText.h"

namespace {

using lodrin::fuzz::OwnedPoint;
using lodrin::fuzz::Read;

// What holds for the points of every XML list: enabled, named.
Read ReadXml(const std::string& path) {
  const Read read = lodrin::fuzz::ReadFile<lodrin::GdalXmlSource>(path, {"GDAL XML file"});
  for (const OwnedPoint& p : read.points)
    if (!p.enabled || p.name.empty()) std::abort();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lodrin::fuzz::ScratchFile input(lodrin::fuzz::Scratch().File("in.vrt"));
  static const std::string output = lodrin::fuzz::Scratch().File("out.gcps.txt");
  const std::span<const std::uint8_t> bytes(data, size);
  input.Write(bytes);
  const Read read = ReadXml(input.Path());
  if (size == 0 && read.opened) std::abort();
  if (read.points.size() > static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<'))) std::abort();

  // A byte order mark at the start: the same as the bytes without it.
  if (const auto bare = lodrin::fuzz::AfterByteOrderMark(bytes)) {
    static lodrin::fuzz::ScratchFile file(lodrin::fuzz::Scratch().File("bare.vrt"));
    file.Write(*bare);
    if (!lodrin::fuzz::ReadAlike(ReadXml(file.Path()), file.Path(), read, input.Path())) std::abort();
  }

  if (read.failure.kind != lodrin::ConvertFailure::kNone || read.points.empty()) return 0;

  // Written as an option file and read back: the same values under the running numbers.
  const std::string srs = lodrin::GdalSrsText(read.coordinateSystem);
  const bool crsLost = lodrin::fuzz::HoldsControlCharacter(srs);
  std::vector<OwnedPoint> expected = read.points;
  bool namesLost = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    OwnedPoint& p = expected[i];
    const std::string number = std::to_string(i + 1);
    namesLost = namesLost || p.name != number;
    p.name = number;
    if (p.bits[4] == lodrin::BitCopy<std::uint64_t>(-0.0)) p.bits[4] = 0;  // GDAL would take -0 for an option
  }
  std::vector<lodrin::ReportItem> report;
  const Read again = lodrin::fuzz::WriteAndReadBack<lodrin::GdalOptionFileSink, lodrin::GdalOptionFileSource>(
      read.points, read.coordinateSystem, output, {"GDAL option file"}, report);
  if (report.size() != (crsLost ? 1u : 0u) + (namesLost ? 1u : 0u)) std::abort();
  for (const lodrin::ReportItem& item : report)
    if (item.refusedWhenStrict) std::abort();
  if (crsLost && !report[0].text.starts_with("coordinate system not kept")) std::abort();
  if (namesLost && report.back().text != "names not kept: a GDAL option file holds none") std::abort();
  if (again.failure.kind != lodrin::ConvertFailure::kNone || !again.report.empty() || again.points != expected)
    std::abort();
  if (again.coordinateSystem != (crsLost ? "" : srs)) std::abort();
  return 0;
}
