#pragma once

#include <cstddef>
#include <string>

namespace lodrin {

// What a point set written from GCP points holds beyond the window's output: the one value a
// front end fills and passes to the driver, which hands it to the writer. The defaults give
// exactly the window's set.
struct ShapeSetFormat {
  // The table's NAME field holds each point's own name instead of its record number. The field
  // is as wide as the longest name, at least 9 and at most kMaxNameField bytes (longer names
  // are cut).
  bool keepNames = false;
  // A PointZ set (type 11): every record holds the point's Z (and no M, which the record may
  // leave out), and the header's Z range covers the points.
  bool z = false;
  // Three more table fields after NAME: USED C(3) with "Yes" or "No", IMAGE_X and IMAGE_Y
  // N(24,3); a number too wide for its field is written as asterisks, as dBase does.
  bool allColumns = false;
  // When set, a copy of this file is written as the set's .prj.
  std::string prjPath;

  static constexpr std::size_t kMaxNameField = 254;
};

}  // namespace lodrin
