#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace lodrin {

struct ProjectionRead;

// What a point set written from GCP points holds beyond the window's output: the one value a
// front end fills and passes to the driver, which hands it to the writer. The defaults give
// exactly the window's set.
struct ShapeSetFormat {
  // The table's NAME field holds each point's own name instead of its record number. The field
  // is as wide as the longest name, at least 9 and at most kMaxNameField bytes (longer names
  // are cut). A .cpg beside the set names the code page the names are in.
  bool keepNames = false;
  // A PointZ set (type 11): every record holds the point's Z (and no M, which the record may
  // leave out), and the header's Z range covers the points.
  bool z = false;
  // Three more table fields after NAME: USED C(3) with "Yes" or "No", IMAGE_X and IMAGE_Y
  // N(24,3); a number too wide for its field is written as asterisks, as dBase does.
  bool allColumns = false;
  // When set, a copy of this file is written as the set's .prj.
  std::string prjPath;
  // prjPath as read once for all the conversions of a call (ReadProjectionOnce); null: each
  // conversion reads it. prjPath, not this, names the file.
  std::shared_ptr<const ProjectionRead> prjRead{};

  static constexpr std::size_t kMaxNameField = 254;
  // The image coordinate fields: N(24,3).
  static constexpr std::size_t kImageFieldLength = 24;
  static constexpr int kImageFieldDecimals = 3;
};

// What the NAME field keeps of a name: at most kMaxNameField bytes, cut before the character
// that would not fit whole when the name is valid UTF-8 (other names are cut at the byte).
std::string_view FitNameField(std::string_view name);

// The text of value as an image coordinate field stores it (fixed, 3 decimals) in text, which
// holds kImageFieldLength bytes; its length, or 0 when it does not fit (or value is no finite
// number) and the field is filled with asterisks instead, as dBase does for an overflow.
std::size_t ImageFieldText(double value, char* text);

}  // namespace lodrin
