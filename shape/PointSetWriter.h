// The writers of the files of a point set, one per file, used by TShapeFile::WriteFiles through
// the set's table of files (ShapeSet.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lodrin {

// What a write puts into a point set: the gathered points and what the format keeps of them.
// Everything is borrowed from the writing TShapeFile for the length of the write.
struct SetContent {
  const std::byte* header = nullptr;  // the 100-byte header, all but the file length stated
  std::int32_t type = 0;              // the type of the records
  std::uint64_t count = 0;            // records
  std::uint64_t contentBytes = 0;     // the content of one record
  const std::byte* xy = nullptr;      // X, Y of each point
  bool withZ = false;                 // PointZ records: Z after X and Y
  bool withColumns = false;           // USED, IMAGE_X and IMAGE_Y after NAME
  bool withNames = false;             // NAME holds the points' names, not record numbers
  std::span<const double> z;          // Z of each point, withZ
  double minZ = 0;                    // their range, withZ
  double maxZ = 0;
  std::span<const std::uint8_t> used;  // 1 for "Yes", withColumns
  std::span<const double> image;       // ImageX, ImageY of each point, withColumns
  std::string_view names;              // every name's bytes one after the other, withNames
  std::span<const std::uint8_t> nameSizes;  // the length of each name, withNames
  std::string_view projection;              // the .prj's bytes

  std::uint64_t RecordBytes() const noexcept;
};

// Writes each file of a point set from its content to the path it is given (a temporary name
// that the caller puts in place). Each returns 0 or the system's error code.
class PointSetWriter {
 public:
  explicit PointSetWriter(const SetContent& content) noexcept : content_(content) {}

  int WriteMain(const std::string& path) const;
  int WriteIndex(const std::string& path) const;
  int WriteTable(const std::string& path) const;
  int WriteProjection(const std::string& path) const;
  int WriteCodePage(const std::string& path) const;

 private:
  const SetContent& content_;
};

}  // namespace lodrin
