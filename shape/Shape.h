// TShapeFile: an ESRI shape file set (.shp main file + .shx index file).
//
// Read state: Open maps both files read-only and checks that their headers agree; the accessors
// then walk records, parts and points, locating each record through the index. A walk reads the
// records from pieces of the main file copied into a buffer (see RecordBytes in Shape.cpp).
// Write state: points are gathered in memory and WriteFiles writes a point shape file set
// (.shp, .shx and a .DBF table with one NAME field; more as a ShapeSetFormat asks).
//
// Failures are reported by a false result and LastError (0, a system error code, or one of the
// negative format codes below); nothing is thrown and nothing is shown.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapped_file.h"
#include "shape/ShapeLayout.h"
#include "shape/ShapeSetFormat.h"
#include "support/ControlPoint.h"
#include "support/TObject.h"
#include "support/UnlimArr.h"
#include "support/helpers.h"

namespace lodrin {

// Names of the shape type codes 0 to 31.
inline constexpr std::array<std::string_view, 32> ShapeTypeNames = {
    "NullShape",  "Point",    "Unknown",     "PolyLine", "Unknown",     "Polygon",   "Unknown", "Unknown",
    "MultiPoint", "Unknown",  "Unknown",     "PointZ",   "Unknown",     "PolyLineZ", "Unknown", "PolygonZ",
    "Unknown",    "Unknown",  "MultiPointZ", "Unknown",  "Unknown",     "PointM",    "Unknown", "PolyLineM",
    "Unknown",    "PolygonM", "Unknown",     "Unknown",  "MultiPointM", "Unknown",   "Unknown", "MultiPatch"};

// The name of a shape type code; "Unknown" outside 0 to 31.
std::string_view ShapeTypeName(std::int32_t code);

// LastError codes of Open besides 0 and the system's error codes (which are positive).
namespace shape_error {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kFileCodeDiffers = -10;  // the index file's file code differs
inline constexpr std::int32_t kVersionDiffers = -11;
inline constexpr std::int32_t kShapeTypeDiffers = -12;
inline constexpr std::int32_t kXminDiffers = -13;
inline constexpr std::int32_t kYminDiffers = -14;
inline constexpr std::int32_t kXmaxDiffers = -15;
inline constexpr std::int32_t kYmaxDiffers = -16;
// The main or the index file is shorter than the 100-byte header, so the headers cannot be
// compared at all.
inline constexpr std::int32_t kHeaderTruncated = -17;
// WriteFiles: the set would be larger than the 32-bit word counts of its headers can state.
inline constexpr std::int32_t kSetTooLarge = -18;
}  // namespace shape_error

// A short text for a LastError value; for a system code it includes the system's message.
std::string ShapeErrorText(std::int32_t code);

// The extensions an index file may have, in the order Open looks for them: ".shx", then ".SHX"
// for sets made on systems that ignore letter case.
inline constexpr std::array<std::string_view, 2> kIndexExtensions = {".shx", ".SHX"};

// The paths Open tries for the index file of the main file `shpPath`, in its order: the
// extension replaced by each of kIndexExtensions.
std::vector<std::string> IndexFileCandidates(const std::string& shpPath);

enum class ShapeFileMode : std::uint8_t { Read = 0, Write = 1, Idle = 2 };

struct SetContent;  // what a write puts into a point set (shape/PointSetWriter.h)

// One read-only mapped file: the open file, its mapping and its view.
struct FileView {
  platform::MappedFile Map;
  std::uint32_t Size = 0;  // the file's size as the file system reports it (low 32 bits)
};

class TShapeFile : public TObject {
 public:
  static constexpr std::size_t kHeaderSize = shape_layout::kHeaderBytes;

  TShapeFile() = default;
  ~TShapeFile() override;

  // Opens the main file `path` and its index file, the first of IndexFileCandidates(path) that
  // exists.
  // When either file is missing: false, LastError and the state unchanged. Otherwise the object
  // enters read state; a failed mapping gives the system's code, disagreeing headers -10..-16,
  // a file shorter than its header kHeaderTruncated.
  bool Open(const std::string& path);

  // Records, parts and points are counted from 0. Every count is 0 for a record, part or point
  // that the files do not hold whole (see Locate in Shape.cpp for the rule), so a caller looping
  // up to a count never goes beyond the files. The read accessors keep a small memo of the last
  // record checked: one object is not for use from several threads at once.
  std::int32_t RecordCount() const noexcept;
  std::int32_t PartCount(std::int32_t record) const noexcept;
  std::int32_t PointCount(std::int32_t record) const noexcept;
  std::int32_t PartPointCount(std::int32_t record, std::int32_t part) const noexcept;
  // A zero point for anything outside the counts.
  ShapePoint GetPoint(std::int32_t record, std::int32_t part, std::int32_t index) const noexcept {
    // The walk's common case here, where the call costs more than the work: a point of a part
    // of the record located last.
    std::int32_t begin = 0, end = 0;
    if (record == located_record_ && located_.parts != nullptr && located_.PartRange(part, begin, end) &&
        index >= 0 && index < end - begin)
      return located_.Point(begin + index);
    return GetPointAnyCase(record, part, index);
  }

  // Switches state. Entering write state from read or idle releases the mappings and starts
  // a new write header and an empty point store; leaving write state frees them; leaving read
  // state releases the mappings.
  void SetMode(ShapeFileMode mode);

  // Write state (and idle): 1, 3, 5 and 8 are taken, anything else is ignored; ignored in read state.
  void SetShapeType(std::int32_t type);
  // Gathers one point in write state while the shape type is Point; the name is dropped (the
  // table numbers its records instead) unless the write format keeps names.
  void AddPoint(std::string_view name, double x, double y);
  // The same with everything the write format keeps of a point (X is MapX, Y is MapY, Z is
  // MapZ; the rest is dropped).
  void AddPoint(const ControlPoint& point);
  // Write state: what WriteFiles writes besides the window's set; projection holds the bytes of
  // the .prj to write (empty: none). Ignored outside write state and after the first point.
  void SetWriteFormat(const ShapeSetFormat& format, std::string projection = {});
  // Writes path.shp, path.shx and path.DBF (extension replaced) and the files the write format
  // adds (ShapeSetFiles); true when all were written to the end and put in place. False,
  // without writing, outside write state or for an empty path.
  bool WriteFiles(const std::string& path);

  // Off by default: only the types 1, 3, 5, 8, 11 and 13 yield points. On: also PolygonZ,
  // MultiPointZ, PointM, PolyLineM, PolygonM, MultiPointM and MultiPatch, with Z where the type
  // has it and M where it has M, by the same bounds checks (see Locate).
  void SetAllTypes(bool on) noexcept {
    all_types_ = on;
    located_record_ = -1;
  }
  bool AllTypes() const noexcept { return all_types_; }

  // After Open: 0, a system error code or a negative format code. After a failed WriteFiles:
  // the system's code (or kSetTooLarge), and WriteErrorFile names the file that failed.
  std::int32_t LastError() const noexcept { return last_error_; }
  const std::string& WriteErrorFile() const noexcept { return write_error_file_; }
  // True once another program shortened the .shp or .shx while they were read: the values read
  // since may be zeros instead of the file's content (see platform::MappedFile::Changed).
  bool FileChanged() const noexcept { return main_file_.Map.Changed() || index_file_.Map.Changed(); }
  ShapeFileMode Mode() const noexcept { return mode_; }
  std::int32_t FileCode() const noexcept { return file_code_; }
  std::int32_t FileLength() const noexcept { return file_length_; }
  std::int32_t Version() const noexcept { return version_; }
  std::int32_t ShapeType() const noexcept { return shape_type_; }
  std::uint32_t IndexFileSize() const noexcept { return index_file_size_; }
  // The most points the mapped main file can hold: every point of every record takes at least
  // 16 bytes of it. A walk that meets more has met records or parts that share their points.
  std::uint64_t PointCapacity() const noexcept { return main_file_.Map.Size() / shape_layout::kPointBytes; }
  std::int32_t PointsAdded() const noexcept { return points_added_; }
  // Elements the point store can hold before it grows; 0 outside write state.
  std::uint32_t PointStoreCapacity() const noexcept { return point_store_ ? point_store_->Capacity() : 0; }
  // The 100-byte main header (the mapped one in read state, the owned one in write state);
  // empty when there is none.
  std::span<const std::byte> Header() const noexcept;

 private:
  struct Located {
    std::int32_t type = shape_type::kNullShape;
    const std::byte* content = nullptr;  // the record's content (its shape type)
    std::int32_t numParts = 0;
    std::int32_t numPoints = 0;
    const std::byte* parts = nullptr;   // NumParts 32-bit part starts (types 3, 5, 13)
    const std::byte* points = nullptr;  // NumPoints X,Y pairs; for 1 and 11 the single X,Y
    const std::byte* z = nullptr;       // Z values (11: one, 13: NumPoints) when present
    const std::byte* m = nullptr;       // M values likewise

    // The points [begin, end) of a part of a record with parts: from the part's start to the
    // next part's start (NumPoints for the last part), cut to [0, NumPoints). Starts need not
    // rise, so parts may overlap. False, with no points, for a part outside the record or a
    // range that is empty once cut; otherwise 0 <= begin < end <= NumPoints.
    bool PartRange(std::int32_t part, std::int32_t& begin, std::int32_t& end) const noexcept {
      if (part < 0 || part >= numParts) return false;
      begin = std::max(ReadLE32(parts + 4 * static_cast<std::size_t>(part)), 0);
      end = part == numParts - 1
                ? numPoints
                : std::min(ReadLE32(parts + 4 * static_cast<std::size_t>(part) + 4), numPoints);
      return begin < end;
    }
    // Point k of the record, 0 <= k < numPoints; Z and M are 0 where the record has none.
    ShapePoint Point(std::int32_t k) const noexcept {
      const auto at = static_cast<std::size_t>(k);
      ShapePoint p;
      p.X = ReadLEDouble(points + shape_layout::kPointBytes * at);
      p.Y = ReadLEDouble(points + shape_layout::kPointBytes * at + 8);
      if (z != nullptr) p.Z = ReadLEDouble(z + 8 * at);
      if (m != nullptr) p.M = ReadLEDouble(m + 8 * at);
      return p;
    }
  };

  bool MapFile(const std::string& path, FileView& view, bool populate);
  void ReleaseMappings() noexcept;
  void ReleaseWriteState() noexcept;
  // The record's fields, valid until another record is located.
  const Located& Locate(std::int32_t record) const noexcept;
  Located LocateRecord(std::int32_t record) const noexcept;
  ShapePoint GetPointAnyCase(std::int32_t record, std::int32_t part, std::int32_t index) const noexcept;
  static std::uint64_t ContentExtent(const std::byte* content, std::uint64_t avail, std::uint64_t record_bytes) noexcept;
  const std::byte* RecordBytes(std::uint64_t offset, std::uint64_t length) const noexcept;
  // Pieces of the main file read for the walk (see RecordBytes): kWindowBytes at a time, or a
  // whole record up to kWindowMax.
  static constexpr std::size_t kWindowBytes = std::size_t{256} << 10;
  static constexpr std::size_t kWindowMax = std::size_t{4} << 20;
  // WriteFiles's work (ShapeSet.cpp): the set's files written from ContentToWrite.
  bool WriteAll(const std::string& path);
  SetContent ContentToWrite() const;

  FileView index_file_;
  FileView main_file_;
  std::int32_t last_error_ = 0;
  const std::byte* header_ = nullptr;        // main header: the view or write_header_
  const std::byte* index_header_ = nullptr;  // index header (read state)
  std::int32_t file_code_ = 0;
  std::int32_t file_length_ = 0;
  std::int32_t version_ = 0;
  std::int32_t shape_type_ = 0;
  ShapeFileMode mode_ = ShapeFileMode::Idle;
  std::uint32_t index_file_size_ = 0;
  std::int32_t points_added_ = 0;
  std::unique_ptr<TUnLimitedArray> point_store_;
  std::unique_ptr<std::array<std::byte, kHeaderSize>> write_header_;
  // What the write format keeps of each point besides X and Y, in file order.
  struct PointExtras {
    std::vector<double> z;
    std::vector<std::uint8_t> used;
    std::vector<double> image;            // ImageX, ImageY of each point
    std::string names;                    // every name's bytes, one after the other
    std::vector<std::uint8_t> nameSizes;  // the length of each (names are cut to 254 bytes)
    double minZ = kBoxStartMin;
    double maxZ = kBoxStartMax;
  };
  ShapeSetFormat write_format_;
  std::string projection_;
  std::unique_ptr<PointExtras> extras_;
  // The record located last and what Locate found for it (read state).
  mutable std::int32_t located_record_ = -1;
  mutable Located located_;
  // The piece of the main file read last: window_size_ bytes from window_begin_.
  mutable std::unique_ptr<std::byte[]> window_;
  mutable std::size_t window_capacity_ = 0;
  mutable std::uint64_t window_begin_ = 0;
  mutable std::size_t window_size_ = 0;
  mutable std::uint64_t window_copied_ = 0;  // bytes read into it since Open
  bool all_types_ = false;
  std::string write_error_file_;
};

// The set's table for path, as GDAL, shapelib and pyshp find it: its base name with ".dbf"
// when that exists, else with ".DBF" (also the name of a new set's table). WriteFiles writes
// the table there and removes the base name's tables in other letter cases (roads.Dbf), so
// that a set keeps one table and peers read the new one.
std::string TablePathFor(const std::string& path);
// Deals with what killed writes of the set at path left (see platform::RemoveLeftovers): a
// set cut while it was put in place is finished, other temporaries removed.
void RemoveSetLeftovers(const std::string& path);
// What a file of a point set is for. Every file a write puts in place or removes has one role;
// code that needs a particular file asks for its role, never for its place in a list.
enum class SetFileRole : std::uint8_t {
  kMain,        // .shp
  kIndex,       // .shx
  kTable,       // the table (TablePathFor)
  kProjection,  // .prj, when the format names a projection file
  kCodePage,    // .cpg, naming the code page of the table's names, when it keeps names
  kOtherTable,  // the base name's tables in other letter cases, which a write removes
};

struct SetFile {
  SetFileRole role;
  std::string path;
};

// The files WriteFiles writes or removes for path with format, one row of the set's table
// each (ShapeSet.cpp): in the order they are written, the base name's other tables right after
// the table.
std::vector<SetFile> ShapeSetFiles(const std::string& path, const ShapeSetFormat& format);
// The path of the file of a role in files; empty when it has none.
std::string PathOfRole(const std::vector<SetFile>& files, SetFileRole role);

// The text of a .cpg naming a Windows code page as GDAL, QGIS and ArcGIS read it: "UTF-8" for
// 65001, otherwise the code page's number ("1252").
std::string CodePageFileText(unsigned codePage);

}  // namespace lodrin
