// The text of a projection file (.prj), for a point set written with one and for the
// coordinate system a shape file set states.
#pragma once

#include <cstdint>
#include <string>

namespace lodrin {

// Why a projection file could not be read.
struct ProjectionError {
  std::string text;      // "Cannot read the projection file PATH: ..."; empty after a success
  bool missing = false;  // the file does not exist
  bool changed = false;  // another program shortened it while it was read
  int systemCode = 0;
};

// Reads the bytes of the projection file at path into text. A projection file is a line or
// two of text: an empty file, one larger than 1 MiB or one that is no regular file is refused.
ProjectionError ReadProjectionFile(const std::string& path, std::string& text);

}  // namespace lodrin
