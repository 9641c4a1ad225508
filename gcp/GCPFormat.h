// What a GCP file written from a shape file set holds beyond the window's output: the one value
// a front end fills and passes to the driver, which hands it on to the writer.
#pragma once

#include <optional>
#include <string>

namespace lodrin {

struct GcpFormat {
  // Decimals of the five values of each line, clamped to 0..9. With 3 or fewer each value is
  // right-aligned to 10 characters; every further decimal widens the column by one.
  int decimals = 3;
  // Decimals of MapZ alone, clamped and widened the same way; none: as many as the others.
  std::optional<int> decimalsZ;
  // The field of the set's dBase table that names the points; empty: running numbers.
  std::string nameField;
  // The flag and the image coordinates come from the table's USED, IMAGE_X and IMAGE_Y fields
  // where it has them (the fields a point set written with ShapeSetFormat::allColumns holds).
  bool tableColumns = false;
};

}  // namespace lodrin
