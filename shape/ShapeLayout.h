// The byte layout of the shape main file (.shp) and index file (.shx), for the reader and the
// writer alike. Offsets are in bytes; lengths and record offsets stored in the files count
// 16-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lodrin::shape_layout {

// The 100-byte header that starts both files. The file code and the file length are
// big-endian, every other field little-endian.
inline constexpr std::size_t kHeaderBytes = 100;
inline constexpr std::size_t kFileCodeAt = 0;
inline constexpr std::size_t kFileLengthAt = 24;  // the file's length in words, header included
inline constexpr std::size_t kVersionAt = 28;
inline constexpr std::size_t kShapeTypeAt = 32;
inline constexpr std::size_t kXminAt = 36;
inline constexpr std::size_t kYminAt = 44;
inline constexpr std::size_t kXmaxAt = 52;
inline constexpr std::size_t kYmaxAt = 60;
inline constexpr std::size_t kZminAt = 68;
inline constexpr std::size_t kZmaxAt = 76;
// The values a writer puts into the file code and version fields.
inline constexpr std::int32_t kFileCode = 9994;
inline constexpr std::int32_t kVersion = 1000;

// Each record of the main file: an 8-byte record header, then the content, which begins with
// the record's own shape type (little-endian). The header's two fields are big-endian.
inline constexpr std::size_t kRecordHeaderBytes = 8;
inline constexpr std::size_t kRecordNumberAt = 0;   // counted from 1
inline constexpr std::size_t kContentLengthAt = 4;  // in words, record header excluded

// Offsets within a record's content. A point is 16 bytes, X then Y; coordinates are 64-bit
// floats.
inline constexpr std::size_t kPointBytes = 16;
inline constexpr std::size_t kPointXAt = 4;   // Point, PointZ, PointM: X, then Y at 12
inline constexpr std::size_t kPointZAt = 20;  // PointZ: Z, then M at 28; PointM: M
inline constexpr std::size_t kPointContentBytes = 20;   // Point: type, X, Y
inline constexpr std::size_t kPointZContentBytes = 28;  // PointZ without its optional M
// Types with parts: type, box (32 bytes), NumParts, NumPoints, the part starts, the points.
inline constexpr std::size_t kNumPartsAt = 36;
inline constexpr std::size_t kNumPointsAt = 40;
inline constexpr std::size_t kPartsAt = 44;
// MultiPoint types: type, box, NumPoints, the points.
inline constexpr std::size_t kMultiPointCountAt = 36;
inline constexpr std::size_t kMultiPointsAt = 40;
// After the points of a type with Z: Zmin and Zmax, then one Z per point; likewise for M.
inline constexpr std::size_t kRangeBytes = 16;

// One index entry per record after the index file's header: the offset of the record's header
// in the main file, then its content length, both big-endian, in words.
inline constexpr std::size_t kIndexEntryBytes = 8;
inline constexpr std::size_t kEntryOffsetAt = 0;
inline constexpr std::size_t kEntryLengthAt = 4;

}  // namespace lodrin::shape_layout
