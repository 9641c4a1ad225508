// The CSV reader over arbitrary bytes. Besides the sanitizers it checks what holds for every
// input: a failure's status names the file, at most one point comes from a line, every point
// has a name and values that are numbers, and a file that was read is written again and reads
// back to the same points (names, flags and values, bit for bit) with nothing reported.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/CsvPoints.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/point_source_fuzz.h"

namespace {

using lodrin::fuzz::OwnedPoint;
using lodrin::fuzz::Read;

// Short rows are remarked on, not refused by --strict.
constexpr lodrin::fuzz::ReaderRules kRules{.kind = "CSV file", .request = {}, .mayRemark = true};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = lodrin::fuzz::Scratch().File("in.csv");
  static const std::string output = lodrin::fuzz::Scratch().File("out.csv");
  const std::span<const std::uint8_t> bytes(data, size);
  lodrin::fuzz::WriteFile(path, bytes);

  const Read read = lodrin::fuzz::ReadFile<lodrin::CsvPointsSource>(path, kRules);
  // At most one point starts on a line, and the header takes a line.
  if (!read.points.empty() && read.points.size() + 1 > lodrin::fuzz::LineCount(bytes)) std::abort();
  for (const OwnedPoint& p : read.points)
    if (p.name.empty() || p.name.find('\r') != std::string::npos) std::abort();
  if (!read.ok || read.points.empty()) return 0;

  std::vector<lodrin::ReportItem> report;
  const Read back = lodrin::fuzz::WriteAndReadBack<lodrin::CsvPointsSink, lodrin::CsvPointsSource>(
      read.points, {}, output, kRules, report);
  // Names, flags and values, bit for bit, with nothing reported on either side.
  if (!report.empty() || !back.ok || back.points != read.points || !back.report.empty()) std::abort();
  return 0;
}
