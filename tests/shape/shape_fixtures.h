// Byte fixtures of shape file sets: record contents of each type, and a set builder that lays
// out the main file (header, record headers, contents) and the index file (header, entries).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "shape/Shape.h"
#include "support/helpers.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
inline void PrintTo(const ShapePoint& p, std::ostream* os) {
  *os << "(" << p.X << ", " << p.Y << ", " << p.Z << ", " << p.M << ")";
}
}  // namespace lodrin

namespace lodrin::testing {

// Every point in the order the shape-to-GCP conversion visits them.
inline std::vector<ShapePoint> Walk(const TShapeFile& file) {
  std::vector<ShapePoint> out;
  for (std::int32_t r = 0; r < file.RecordCount(); ++r)
    for (std::int32_t p = 0; p < file.PartCount(r); ++p)
      for (std::int32_t i = 0; i < file.PartPointCount(r, p); ++i) out.push_back(file.GetPoint(r, p, i));
  return out;
}

// True when a peer tool is on the PATH.
inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}
// Runs a peer tool quietly, with a time limit; its exit status.
inline int RunTool(const std::string& command) {
  return std::system(("timeout 60 " + command + " >/dev/null 2>&1").c_str());
}

inline ShapePoint Pt(double x, double y, double z = 0.0, double m = 0.0) {
  return ShapePoint{x, y, z, m};
}

struct Xy {
  double x = 0.0;
  double y = 0.0;
};

struct HeaderFields {
  std::int32_t fileCode = 9994;
  std::int32_t version = 1000;
  std::int32_t shapeType = 3;
  double xmin = 0.0, ymin = 0.0, xmax = 100.0, ymax = 100.0;
  double zmin = 0.0, zmax = 0.0, mmin = 0.0, mmax = 0.0;
};

inline Bytes HeaderBytes(const HeaderFields& h, std::int32_t fileBytes) {
  Bytes b;
  b.BE32(h.fileCode).Zeros(20).BE32(fileBytes / 2).LE32(h.version).LE32(h.shapeType);
  b.LEDouble(h.xmin).LEDouble(h.ymin).LEDouble(h.xmax).LEDouble(h.ymax);
  b.LEDouble(h.zmin).LEDouble(h.zmax).LEDouble(h.mmin).LEDouble(h.mmax);
  return b;
}

inline Bytes NullContent() {
  return Bytes().LE32(0);
}

inline Bytes PointContent(double x, double y) {
  return Bytes().LE32(1).LEDouble(x).LEDouble(y);
}

inline Bytes PointZContent(double x, double y, double z, std::optional<double> m) {
  Bytes b;
  b.LE32(11).LEDouble(x).LEDouble(y).LEDouble(z);
  if (m) b.LEDouble(*m);
  return b;
}

inline Bytes MultiPointContent(const std::vector<Xy>& points) {
  Bytes b;
  b.LE32(8).LEDouble(0).LEDouble(0).LEDouble(0).LEDouble(0).LE32(static_cast<std::int32_t>(points.size()));
  for (const Xy& p : points) b.LEDouble(p.x).LEDouble(p.y);
  return b;
}

// A MultiPointZ content without M: box, NumPoints, points, Zmin, Zmax, Z array.
inline Bytes MultiPointZContent(const std::vector<Xy>& points, const std::vector<double>& z) {
  Bytes b;
  b.LE32(18).LEDouble(0).LEDouble(0).LEDouble(0).LEDouble(0).LE32(static_cast<std::int32_t>(points.size()));
  for (const Xy& p : points) b.LEDouble(p.x).LEDouble(p.y);
  b.LEDouble(-999.0).LEDouble(999.0);
  for (double v : z) b.LEDouble(v);
  return b;
}

// A PolyLine/Polygon/PolyLineZ content. For type 13, z (and m when given) follow with their
// ranges; zRange/mRange are written as the range values so tests can tell them from the arrays.
inline Bytes PolyContent(std::int32_t type, const std::vector<std::int32_t>& parts,
                         const std::vector<Xy>& points, const std::vector<double>& z = {},
                         std::optional<std::vector<double>> m = std::nullopt,
                         std::pair<double, double> zRange = {-999.0, 999.0},
                         std::pair<double, double> mRange = {-888.0, 888.0}) {
  Bytes b;
  b.LE32(type).LEDouble(0).LEDouble(0).LEDouble(0).LEDouble(0);
  b.LE32(static_cast<std::int32_t>(parts.size())).LE32(static_cast<std::int32_t>(points.size()));
  for (std::int32_t p : parts) b.LE32(p);
  for (const Xy& p : points) b.LEDouble(p.x).LEDouble(p.y);
  if (type == 13) {
    b.LEDouble(zRange.first).LEDouble(zRange.second);
    for (double v : z) b.LEDouble(v);
    if (m) {
      b.LEDouble(mRange.first).LEDouble(mRange.second);
      for (double v : *m) b.LEDouble(v);
    }
  }
  return b;
}

// Lays out a file set from record contents; each record's content length is its content's size.
class ShapeSetBuilder {
 public:
  explicit ShapeSetBuilder(HeaderFields header = {}) : header_(header) {}
  ShapeSetBuilder& Record(const Bytes& content) {
    contents_.push_back(content.Data());
    return *this;
  }
  HeaderFields& Header() { return header_; }

  std::vector<std::uint8_t> Shp() const {
    std::int32_t size = 100;
    for (const auto& c : contents_) size += 8 + static_cast<std::int32_t>(c.size());
    Bytes b = HeaderBytes(header_, size);
    std::int32_t number = 1;
    for (const auto& c : contents_) b.BE32(number++).BE32(static_cast<std::int32_t>(c.size() / 2)).Append(c);
    return b.Data();
  }
  std::vector<std::uint8_t> Shx() const {
    Bytes b = HeaderBytes(header_, 100 + 8 * static_cast<std::int32_t>(contents_.size()));
    std::int32_t offset = 100;
    for (const auto& c : contents_) {
      b.BE32(offset / 2).BE32(static_cast<std::int32_t>(c.size() / 2));
      offset += 8 + static_cast<std::int32_t>(c.size());
    }
    return b.Data();
  }
  // Writes base + ".shp" and base + ".shx"; returns the .shp path.
  std::string Write(const std::string& base) const {
    WriteBytes(base + ".shp", Shp());
    WriteBytes(base + ".shx", Shx());
    return base + ".shp";
  }

 private:
  HeaderFields header_;
  std::vector<std::vector<std::uint8_t>> contents_;
};

// The exact files of a point shape file set as the writer makes them, for a table dated
// kTableDate (install it with platform::SetClockHook).
struct PointSetFiles {
  std::vector<std::uint8_t> shp, shx, dbf;
};
inline constexpr int kTableYear = 2024, kTableMonth = 5, kTableDay = 17;

inline PointSetFiles ExpectedPointSet(const std::vector<Xy>& points, std::int32_t type = 1) {
  HeaderFields h{.shapeType = type, .xmin = 1e308, .ymin = 1e308, .xmax = -1e308, .ymax = -1e308};
  for (const Xy& p : points) {
    h.xmin = std::min(h.xmin, p.x);
    h.ymin = std::min(h.ymin, p.y);
    h.xmax = std::max(h.xmax, p.x);
    h.ymax = std::max(h.ymax, p.y);
  }
  const auto n = static_cast<std::int32_t>(points.size());
  Bytes shp = HeaderBytes(h, 100 + 28 * n);
  Bytes shx = HeaderBytes(h, 100 + 8 * n);
  Bytes dbf;
  dbf.U8(3).U8(kTableYear - 1900).U8(kTableMonth).U8(kTableDay).LE32(n).LE16(65).LE16(10).Zeros(20);
  dbf.Text("NAME").Zeros(7).Text("C").LE32(1).U8(9).U8(0).Zeros(14).U8(0x0D);
  for (std::int32_t i = 0; i < n; ++i) {
    const Xy& p = points[static_cast<std::size_t>(i)];
    shp.BE32(i + 1).BE32(10).LE32(type).LEDouble(p.x).LEDouble(p.y);
    shx.BE32(50 + 14 * i).BE32(10);
    std::string name = std::to_string(i + 1);
    name.resize(9, ' ');
    dbf.Text(" ").Text(name);
  }
  dbf.U8(0x1A);
  return {shp.Data(), shx.Data(), dbf.Data()};
}

// Overwrites bytes of a fixture in place: 32-bit big- or little-endian at an offset.
inline void PutBE32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k)
    b.at(at + static_cast<std::size_t>(k)) = static_cast<std::uint8_t>(u >> (8 * (3 - k)));
}
inline void PutLE32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k)
    b.at(at + static_cast<std::size_t>(k)) = static_cast<std::uint8_t>(u >> (8 * k));
}

}  // namespace lodrin::testing
