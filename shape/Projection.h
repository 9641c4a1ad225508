// The text of a projection file (.prj), for a point set written with one and for the
// coordinate system a shape file set states.
#pragma once

#include <cstdint>
#include <memory>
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

// A projection file as read once for all the conversions of a call, so that a batch reads its
// --prj file once and each of its inputs gets the same text, or the same failure.
struct ProjectionRead {
  std::string path;
  std::string text;
  ProjectionError error;
};
std::shared_ptr<const ProjectionRead> ReadProjectionOnce(const std::string& path);

// The projection file at path into text: taken from read when that is the file's read,
// otherwise read now.
ProjectionError ReadProjectionFile(const std::string& path, std::string& text, const ProjectionRead* read);

}  // namespace lodrin
