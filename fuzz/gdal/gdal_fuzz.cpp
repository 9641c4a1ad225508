// The GDAL option file reader over arbitrary bytes: GdalOptionFileSource reads the input as a
// file to its end through the source interface. Besides the sanitizers it checks what holds for
// every input: an empty file fails to open; a failure is a reading failure naming the file;
// there are no more points than the bytes can spell, each named by its running number,
// enabled, with finite values; what is passed over is reported for --strict; an input starting
// with a byte order mark reads as the bytes without it; and the points read, written by
// GdalOptionFileSink, read back bit for bit (a Z of -0 as 0) with the coordinate system as
// GDAL's -a_srs takes it, and with no report on either side but a coordinate system the option
// file cannot write.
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

constexpr lodrin::fuzz::ReaderRules kRules{"GDAL option file"};

// What holds for the points of every option file: named by their running numbers, enabled. The
// file was read whole in Open: a failure can only come from it.
Read ReadAll(const std::string& path) {
  const Read read = lodrin::fuzz::ReadFile<lodrin::GdalOptionFileSource>(path, kRules);
  if (read.opened && read.failure.kind != lodrin::ConvertFailure::kNone) std::abort();
  if (!lodrin::fuzz::NamedByRunningNumbers(read.points)) std::abort();
  for (const OwnedPoint& p : read.points)
    if (!p.enabled) std::abort();
  return read;
}

// A point takes at least "-gcp" and four numbers of a byte, each after a separator: 12 bytes
// (quotes may split the option's name, so its bytes are not counted directly).
std::size_t MaxPoints(std::span<const std::uint8_t> bytes) { return (bytes.size() + 1) / 12; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lodrin::fuzz::ScratchFile input(lodrin::fuzz::Scratch().File("in.gcps.txt"));
  static const std::string output = lodrin::fuzz::Scratch().File("out.gcps.txt");
  const std::span<const std::uint8_t> bytes(data, size);
  input.Write(bytes);
  const Read read = ReadAll(input.Path());
  if (size == 0 && read.opened) std::abort();
  if (read.points.size() > MaxPoints(bytes)) std::abort();

  // A byte order mark at the start: the same as the bytes without it.
  if (const auto bare = lodrin::fuzz::AfterByteOrderMark(bytes)) {
    static lodrin::fuzz::ScratchFile file(lodrin::fuzz::Scratch().File("bare.gcps.txt"));
    file.Write(*bare);
    if (!lodrin::fuzz::ReadAlike(ReadAll(file.Path()), file.Path(), read, input.Path())) std::abort();
  }

  if (read.failure.kind != lodrin::ConvertFailure::kNone || read.points.empty()) return 0;

  // Written and read back: the same points, bit for bit.
  const std::string srs = lodrin::GdalSrsText(read.coordinateSystem);
  const bool crsLost = lodrin::fuzz::HoldsControlCharacter(srs);
  std::vector<OwnedPoint> expected = read.points;
  for (OwnedPoint& p : expected)
    if (p.bits[4] == lodrin::BitCopy<std::uint64_t>(-0.0)) p.bits[4] = 0;  // GDAL would take -0 for an option
  std::vector<lodrin::ReportItem> report;
  const Read again = lodrin::fuzz::WriteAndReadBack<lodrin::GdalOptionFileSink, lodrin::GdalOptionFileSource>(
      read.points, read.coordinateSystem, output, kRules, report);
  if (report.size() != (crsLost ? 1u : 0u)) std::abort();
  if (crsLost && (report[0].refusedWhenStrict || !report[0].text.starts_with("coordinate system not kept")))
    std::abort();
  if (again.failure.kind != lodrin::ConvertFailure::kNone || !again.report.empty() || again.points != expected)
    std::abort();
  if (again.coordinateSystem != (crsLost ? "" : srs)) std::abort();
  return 0;
}
