// The control point as every reader yields it and every writer takes it, and what a reader
// knows about its whole set of points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodrin {

// A fit's residuals of one point in pixels, fitted minus measured: along the row (pixel), down
// the column (line), and their length.
struct PixelResiduals {
  double pixel = 0;
  double line = 0;
  double length = 0;
};

// One control point: a name, a use flag, two image coordinates and three ground coordinates.
// The name is a view: a reader keeps its bytes valid until it yields the next point, so that
// millions of points pass without a copy of each name.
struct ControlPoint {
  std::string_view name;
  bool enabled = true;
  double imageX = 0;
  double imageY = 0;
  double mapX = 0;
  double mapY = 0;
  double mapZ = 0;
  // Set only when the points were fitted (--fit), for the formats that hold residuals. Its
  // initializer lets a point written {name, enabled, ...} leave it out without a warning.
  std::optional<PixelResiduals> residuals{};
};

// What a source knows about all of its points.
struct PointSetInfo {
  // The coordinate system as the source states it (a .prj's text); empty when it states none.
  std::string coordinateSystem;
  // A shape input's type from its header; -1 for a source that is no shape file.
  std::int32_t shapeType = -1;
};

}  // namespace lodrin
