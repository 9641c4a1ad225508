// The shape reader over an arbitrary .shp/.shx pair. The first two input bytes (little-endian)
// give the length of the .shp part of the rest; the remainder is the .shx. The target walks
// every record, part and point as the shape-to-GCP conversion does. Besides the sanitizers it
// checks that every count stays within what the files can hold: a record's PointCount and a
// part's PartPointCount are at most the .shp size / 16 (a point takes 16 bytes) plus one (a
// Point record of 20 bytes), and a part never counts more points than its record.
//
// The counts of single records cannot bound the whole walk: the .shx may list one record many
// times, and the Parts array of a record may start its parts anywhere in its points, so parts
// may overlap. The conversion therefore stops once it has more points than the .shp can hold
// (.shp size / 16, plus one per record), and so does this walk.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "fuzz/fuzz_files.h"
#include "shape/Shape.h"

// Keeps the fetched points observable, so that no GetPoint call can be left out.
volatile double g_sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t split = std::min<std::size_t>(data[0] | (std::size_t{data[1]} << 8), size - 2);
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const auto& dir = lodrin::fuzz::Scratch();
  const std::string shp = dir.File("in.shp");
  const std::string shx = dir.File("in.shx");
  lodrin::fuzz::WriteFile(shp, rest.first(split));
  lodrin::fuzz::WriteFile(shx, rest.subspan(split));

  {
    lodrin::TShapeFile file;
    if (file.Open(shp)) {
      const std::int64_t records = file.RecordCount();
      if (records < 0 || static_cast<std::uint64_t>(records) > (rest.size() - split) / 8) std::abort();
      const std::uint64_t capacity = split / 16 + 1;
      const std::uint64_t limit = split / 16 + static_cast<std::uint64_t>(records);
      std::uint64_t visited = 0;
      double sink = 0;
      for (std::int32_t r = 0; r < records && visited <= limit; ++r) {
        const std::int32_t count = file.PointCount(r);
        if (count < 0 || static_cast<std::uint64_t>(count) > capacity) std::abort();
        const std::int32_t parts = file.PartCount(r);
        if (parts < 0 || static_cast<std::uint64_t>(parts) > split / 4 + 1) std::abort();
        for (std::int32_t p = 0; p < parts && visited <= limit; ++p) {
          const std::int32_t points = file.PartPointCount(r, p);
          if (points < 0 || points > count) std::abort();
          for (std::int32_t i = 0; i < points && visited <= limit; ++i, ++visited) {
            const lodrin::ShapePoint point = file.GetPoint(r, p, i);
            sink += point.X + point.Y + point.Z + point.M;
          }
        }
      }
      // Outside the counts every accessor answers zero.
      const lodrin::ShapePoint outside = file.GetPoint(static_cast<std::int32_t>(records), 0, 0);
      if (outside.X != 0 || outside.Y != 0 || outside.Z != 0 || outside.M != 0) std::abort();
      if (file.PartCount(-1) != 0) std::abort();
      g_sink = sink;
    } else if (file.LastError() == 0) {
      std::abort();  // both files exist: a failed Open must say why
    }
  }
  return 0;
}
