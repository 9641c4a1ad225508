// Shared types and small helpers used by every subsystem.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/portable.h"

namespace lodrin {

// One point fetched from a shape file; 0 in every field its record type does not hold.
struct ShapePoint {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  double M = 0.0;
  friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};

// The 32-bit code of an ESRI shape type.
using ShapeType = std::int32_t;
namespace shape_type {
inline constexpr ShapeType kNullShape = 0;
inline constexpr ShapeType kPoint = 1;
inline constexpr ShapeType kPolyLine = 3;
inline constexpr ShapeType kPolygon = 5;
inline constexpr ShapeType kMultiPoint = 8;
inline constexpr ShapeType kPointZ = 11;
inline constexpr ShapeType kPolyLineZ = 13;
inline constexpr ShapeType kPolygonZ = 15;
inline constexpr ShapeType kMultiPointZ = 18;
inline constexpr ShapeType kPointM = 21;
inline constexpr ShapeType kPolyLineM = 23;
inline constexpr ShapeType kPolygonM = 25;
inline constexpr ShapeType kMultiPointM = 28;
inline constexpr ShapeType kMultiPatch = 31;
}  // namespace shape_type

// The 8-bit code of one stored element's type.
using ElementType = std::uint8_t;
namespace element_type {
inline constexpr ElementType kBit = 0;
inline constexpr ElementType kUnsignedByte = 1;
inline constexpr ElementType kByte = 2;
inline constexpr ElementType kInt16 = 3;
inline constexpr ElementType kUInt16 = 4;
inline constexpr ElementType kInt32 = 5;
inline constexpr ElementType kFloat32 = 6;
inline constexpr ElementType kThreeBytes = 7;
inline constexpr ElementType kEightBytes = 8;
inline constexpr ElementType kPoint2D = 9;
inline constexpr ElementType kByte10 = 10;
}  // namespace element_type

// Size in bytes of one element; 0 for bits (addressed eight to a byte) and for unknown codes.
constexpr std::uint32_t ElementSize(ElementType type) {
  constexpr std::uint32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 3, 8, 16, 1};
  return type < std::size(kSizes) ? kSizes[type] : 0;
}

constexpr std::uint32_t ByteSwap(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr std::uint64_t ByteSwap(std::uint64_t v) {
  return (std::uint64_t{ByteSwap(static_cast<std::uint32_t>(v))} << 32) | ByteSwap(static_cast<std::uint32_t>(v >> 32));
}

// Reverses the byte order of a 32-bit integer.
constexpr std::int32_t SwapBytes32(std::int32_t value) {
  return static_cast<std::int32_t>(ByteSwap(static_cast<std::uint32_t>(value)));
}

// The smaller / larger of two values; when they are equal both give b.
constexpr double MinFloat(double a, double b) { return a < b ? a : b; }
constexpr double MaxFloat(double a, double b) { return a > b ? a : b; }

// Starting values of bounding boxes.
inline constexpr double kBoxStartMin = 1e308;
inline constexpr double kBoxStartMax = -1e308;

// Removes trailing, then leading spaces and tabs; the result holds at most 255 characters,
// counted from the first character that is not a blank.
std::string TrimBlanks(std::string_view text);

// The extension of a path: from the last '.' after the last delimiter ('/', '\\' or ':' on
// every system, see platform/path_name.h), the dot included; empty when there is none.
std::string_view ExtractExtension(std::string_view path);

// The path with its extension replaced by ext (ext includes its dot), or ext appended.
std::string ReplaceExtension(std::string_view path, std::string_view ext);

// Appends the UTF-8 bytes of a Unicode code point (at most U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t code);

// Upper-cases the ASCII letters a to z only.
std::string UpperAscii(std::string_view text);

// True when path names an existing regular file (a directory does not count).
bool FileExists(const std::string& path);

// Little- and big-endian field access in byte buffers. Callers check bounds first.
inline std::uint16_t ReadLE16(const std::byte* p) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) | (std::to_integer<unsigned>(p[1]) << 8));
}
inline void WriteLE16(std::byte* p, std::uint16_t value) {
  p[0] = static_cast<std::byte>(value & 0xFFu);
  p[1] = static_cast<std::byte>(value >> 8);
}
inline std::int32_t ReadLE32(const std::byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return static_cast<std::int32_t>(v);
}
inline std::int32_t ReadBE32(const std::byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = ByteSwap(v);
  return static_cast<std::int32_t>(v);
}
inline double ReadLEDouble(const std::byte* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return BitCopy<double>(v);
}
inline void WriteLE32(std::byte* p, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  std::memcpy(p, &v, 4);
}
inline void WriteBE32(std::byte* p, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  if constexpr (std::endian::native == std::endian::little) v = ByteSwap(v);
  std::memcpy(p, &v, 4);
}
inline void WriteLEDouble(std::byte* p, double value) {
  auto v = BitCopy<std::uint64_t>(value);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  std::memcpy(p, &v, 8);
}

}  // namespace lodrin
