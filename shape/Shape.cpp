#include "shape/Shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "platform/fs.h"
#include "shape/ShapeLayout.h"

namespace lodrin {

namespace {

using namespace shape_layout;

// Box values agree when they are equal as floats. Two NaNs (which some writers put into the
// box of a set without shapes) agree as well: equal headers must never be reported as differing.
bool SameBoxValue(const std::byte* a, const std::byte* b) {
  const double x = ReadLEDouble(a), y = ReadLEDouble(b);
  return x == y || (std::isnan(x) && std::isnan(y));
}

// Types with parts. Besides 3, 5 and 13 only the all-types mode lets Locate report them.
bool IsPolyType(std::int32_t type) {
  return type == shape_type::kPolyLine || type == shape_type::kPolygon || type == shape_type::kPolyLineZ ||
         type == shape_type::kPolygonZ || type == shape_type::kPolyLineM || type == shape_type::kPolygonM ||
         type == shape_type::kMultiPatch;
}

// The types the reader yields points for by default.
bool IsDefaultType(std::int32_t type) {
  return type == shape_type::kPoint || type == shape_type::kPolyLine || type == shape_type::kPolygon ||
         type == shape_type::kMultiPoint || type == shape_type::kPointZ || type == shape_type::kPolyLineZ;
}

}  // namespace

std::string_view ShapeTypeName(std::int32_t code) {
  return code >= 0 && code < static_cast<std::int32_t>(ShapeTypeNames.size())
             ? ShapeTypeNames[static_cast<std::size_t>(code)]
             : std::string_view("Unknown");
}

std::string ShapeErrorText(std::int32_t code) {
  switch (code) {
    case shape_error::kNone:
      return "no error";
    case shape_error::kFileCodeDiffers:
      return "the file codes of the .shp and .shx headers differ";
    case shape_error::kVersionDiffers:
      return "the versions of the .shp and .shx headers differ";
    case shape_error::kShapeTypeDiffers:
      return "the shape types of the .shp and .shx headers differ";
    case shape_error::kXminDiffers:
      return "the Xmin values of the .shp and .shx headers differ";
    case shape_error::kYminDiffers:
      return "the Ymin values of the .shp and .shx headers differ";
    case shape_error::kXmaxDiffers:
      return "the Xmax values of the .shp and .shx headers differ";
    case shape_error::kYmaxDiffers:
      return "the Ymax values of the .shp and .shx headers differ";
    case shape_error::kHeaderTruncated:
      return "the .shp or .shx file is shorter than its 100-byte header";
    case shape_error::kSetTooLarge:
      return "the points are more than a shape file can hold";
    default:
      break;
  }
  if (code > 0) return "the .shp or .shx file cannot be opened or mapped: " + platform::SystemMessage(code);
  return "unknown error " + std::to_string(code);
}

// What Locate found out about one record. A record that the files do not hold whole has type
// kNullShape here and therefore no parts and no points.
TShapeFile::~TShapeFile() {
  ReleaseMappings();
  ReleaseWriteState();
}

bool TShapeFile::MapFile(const std::string& path, FileView& view, bool populate) {
  if (int rc = view.Map.OpenFile(path)) {
    last_error_ = rc;
    return false;
  }
  view.Size = static_cast<std::uint32_t>(view.Map.Size());
  if (int rc = view.Map.CreateMapping()) {
    last_error_ = rc;
    return false;
  }
  if (int rc = view.Map.MapView(populate)) {
    last_error_ = rc;
    return false;
  }
  last_error_ = 0;
  return true;
}

void TShapeFile::ReleaseMappings() noexcept {
  located_record_ = -1;
  window_begin_ = 0;
  window_size_ = 0;
  window_copied_ = 0;
  index_file_.Map.Release();
  index_file_.Size = 0;
  main_file_.Map.Release();
  main_file_.Size = 0;
  if (mode_ != ShapeFileMode::Write) header_ = nullptr;
  index_header_ = nullptr;
}

std::vector<std::string> IndexFileCandidates(const std::string& shpPath) {
  std::vector<std::string> paths;
  paths.reserve(kIndexExtensions.size());
  for (const std::string_view ext : kIndexExtensions) paths.push_back(ReplaceExtension(shpPath, ext));
  return paths;
}

bool TShapeFile::Open(const std::string& path) {
  // Sets copied from systems that ignore letter case often come as ROADS.SHP + ROADS.SHX.
  std::string index_path;
  for (std::string& candidate : IndexFileCandidates(path)) {
    if (FileExists(candidate)) {
      index_path = std::move(candidate);
      break;
    }
  }
  if (index_path.empty() || !FileExists(path)) return false;

  SetMode(ShapeFileMode::Read);
  ReleaseMappings();  // a second Open on the same object starts afresh
  file_code_ = file_length_ = version_ = shape_type_ = 0;
  index_file_size_ = 0;
  // The records are mostly read through RecordBytes, the index entries through the view.
  if (!MapFile(path, main_file_, false) || !MapFile(index_path, index_file_, true)) return false;

  const auto main = main_file_.Map.Bytes();
  const auto index = index_file_.Map.Bytes();
  // Everything below reads the 100-byte headers; a shorter file has no header to compare.
  if (main.size() < kHeaderBytes || index.size() < kHeaderBytes) {
    last_error_ = shape_error::kHeaderTruncated;
    return false;
  }

  header_ = main.data();
  file_code_ = ReadBE32(header_ + kFileCodeAt);
  file_length_ =
      static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(ReadBE32(header_ + kFileLengthAt)));
  version_ = ReadLE32(header_ + kVersionAt);
  shape_type_ = ReadLE32(header_ + kShapeTypeAt);
  index_header_ = index.data();
  index_file_size_ = index_file_.Size;

  if (ReadBE32(index_header_ + kFileCodeAt) != file_code_) {
    last_error_ = shape_error::kFileCodeDiffers;
  } else if (ReadLE32(index_header_ + kVersionAt) != version_) {
    last_error_ = shape_error::kVersionDiffers;
  } else if (ReadLE32(index_header_ + kShapeTypeAt) != shape_type_) {
    last_error_ = shape_error::kShapeTypeDiffers;
  } else if (!SameBoxValue(index_header_ + kXminAt, header_ + kXminAt)) {
    last_error_ = shape_error::kXminDiffers;
  } else if (!SameBoxValue(index_header_ + kYminAt, header_ + kYminAt)) {
    last_error_ = shape_error::kYminDiffers;
  } else if (!SameBoxValue(index_header_ + kXmaxAt, header_ + kXmaxAt)) {
    last_error_ = shape_error::kXmaxDiffers;
  } else if (!SameBoxValue(index_header_ + kYmaxAt, header_ + kYmaxAt)) {
    last_error_ = shape_error::kYmaxDiffers;
  }
  return last_error_ == 0;
}

std::span<const std::byte> TShapeFile::Header() const noexcept {
  if (header_ == nullptr) return {};
  return {header_, kHeaderSize};
}

// The one place where offsets and counts taken from the files are checked. The rule:
//  - the record must have an index entry inside the .shx (record < RecordCount);
//  - its record header and shape type, its fixed fields, its Parts array and its Points array
//    must lie inside the .shp; otherwise the record has no parts (a null record);
//  - negative NumParts or NumPoints make the record a null record as well;
//  - the part starts are not checked here: each part runs from its own start to the next
//    part's start (NumPoints for the last part), cut to [0, NumPoints), and has no points when
//    that leaves nothing (see Located::PartRange). Starts need not rise, so parts may overlap
//    and a walk over all parts may visit one point many times (parts 0, N, 0, N, ...): a part
//    never counts more than NumPoints, but the parts of a record together may. A caller that
//    walks every part bounds the total itself (PointCapacity);
//  - Z values (of PointZ, and the Z arrays of the types with Z) are read wherever the layout
//    puts them as long as they lie inside the .shp, whatever the content length states;
//  - M values are read only when they lie inside both the .shp and the record's content as its
//    content length states it (GDAL writes PointZ and PolyLineZ records without M, and such a
//    record ends after its Z values);
//  - an optional value that is not there reads as 0 while X and Y are still read.
// All sums are formed in 64 bits from non-negative 32-bit values, so none can wrap.
// A walk asks for the same record once per part and point: the record last located is kept,
// so each record's fields are checked once per visit; a part's range is cut anew on each use, in
// constant time.
const TShapeFile::Located& TShapeFile::Locate(std::int32_t record) const noexcept {
  // A located record stays valid until the files are released, which forgets it.
  if (record == located_record_) return located_;
  static constexpr Located kNone{};
  if (mode_ != ShapeFileMode::Read || record < 0 || record >= RecordCount()) return kNone;
  located_ = LocateRecord(record);
  located_record_ = record;
  return located_;
}

// The content bytes LocateRecord may read of a record whose content starts at `content`:
// its declared content and, where they run past it, the arrays and the Z values as the counts
// place them; never more than avail, the bytes to the file's end. The counts are those
// LocateRecord reads. (M is read only inside the declared content.)
std::uint64_t TShapeFile::ContentExtent(const std::byte* content, std::uint64_t avail,
                                        std::uint64_t record_bytes) noexcept {
  const std::int32_t type = ReadLE32(content);
  const bool has_z = type == shape_type::kPolyLineZ || type == shape_type::kPolygonZ ||
                     type == shape_type::kMultiPatch || type == shape_type::kMultiPointZ;
  std::uint64_t end = 4;
  if (IsPolyType(type)) {
    end = kPartsAt;
    if (avail >= kPartsAt) {
      const auto parts = static_cast<std::uint32_t>(ReadLE32(content + kNumPartsAt));
      const auto points = static_cast<std::uint32_t>(ReadLE32(content + kNumPointsAt));
      const std::uint64_t part_bytes = type == shape_type::kMultiPatch ? 8 : 4;
      end += part_bytes * parts + kPointBytes * std::uint64_t{points};
      if (has_z) end += kRangeBytes + 8 * std::uint64_t{points};  // Zmin, Zmax, Z array
    }
  } else if (type == shape_type::kMultiPoint || type == shape_type::kMultiPointZ ||
             type == shape_type::kMultiPointM) {
    end = kMultiPointsAt;
    if (avail >= kMultiPointsAt) {
      const auto points = static_cast<std::uint32_t>(ReadLE32(content + kMultiPointCountAt));
      end += kPointBytes * std::uint64_t{points};
      if (has_z) end += kRangeBytes + 8 * std::uint64_t{points};
    }
  } else if (type == shape_type::kPoint || type == shape_type::kPointM) {
    end = kPointContentBytes;
  } else if (type == shape_type::kPointZ) {
    end = kPointZContentBytes;  // X, Y, Z
  }
  return std::min(avail, std::max(end, record_bytes));
}

// The main file's bytes [offset, offset + length), which lie inside it. A walk through the
// records copies the file piece by piece into a buffer of its own with the system's read call
// instead of reading the mapped view: the first touch of every page of a large view costs more
// than the copy. A record longer than the largest buffer, a failed read, and an order of records
// that would copy much more than the file (the budget below) read the view instead.
const std::byte* TShapeFile::RecordBytes(std::uint64_t offset, std::uint64_t length) const noexcept {
  const std::byte* const mapped = main_file_.Map.Bytes().data() + offset;
  if (offset >= window_begin_ && length <= window_size_ && offset - window_begin_ <= window_size_ - length)
    return window_.get() + (offset - window_begin_);
  const std::uint64_t size = main_file_.Map.Size();
  // A sound walk copies every record once for the count of points and once for the points.
  const std::uint64_t budget = 4 * size + 2 * kWindowMax;
  if (length > kWindowMax || window_copied_ >= budget) return mapped;
  const auto want = static_cast<std::size_t>(std::min(size - offset, std::max<std::uint64_t>(length, kWindowBytes)));
  if (window_capacity_ < want) {
    window_size_ = 0;
    // A small file needs no more buffer than itself.
    const std::size_t capacity = std::max(want, static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size)));
    window_.reset(new (std::nothrow) std::byte[capacity]);
    window_capacity_ = window_ ? capacity : 0;
    if (!window_) return mapped;
  }
  const std::size_t got = main_file_.Map.ReadAt(offset, std::span<std::byte>(window_.get(), want));
  window_copied_ += want;
  window_begin_ = offset;
  window_size_ = got;
  return got >= length ? window_.get() : mapped;
}

TShapeFile::Located TShapeFile::LocateRecord(std::int32_t record) const noexcept {
  Located loc;
  const auto main = main_file_.Map.Bytes();
  const auto index = index_file_.Map.Bytes();
  const std::uint64_t size = main.size();

  const std::int64_t offset =
      2 * std::int64_t{
              ReadBE32(index.data() + kHeaderBytes + kIndexEntryBytes * static_cast<std::uint64_t>(record) + kEntryOffsetAt)};
  if (offset < 0 || static_cast<std::uint64_t>(offset) > size ||
      kRecordHeaderBytes + 4 > size - static_cast<std::uint64_t>(offset))
    return loc;
  // Bytes of content inside the main file.
  const std::uint64_t avail = size - static_cast<std::uint64_t>(offset) - kRecordHeaderBytes;
  // The record header and the fixed fields first, then the whole record as they describe it.
  const std::byte* rec = RecordBytes(static_cast<std::uint64_t>(offset), kRecordHeaderBytes + std::min<std::uint64_t>(avail, kPartsAt));
  // The bytes the record itself claims.
  const std::int64_t declared = 2 * std::int64_t{ReadBE32(rec + kContentLengthAt)};
  const std::uint64_t record_bytes = declared > 0 ? std::min(avail, static_cast<std::uint64_t>(declared)) : 0;
  rec = RecordBytes(static_cast<std::uint64_t>(offset),
                    kRecordHeaderBytes + ContentExtent(rec + kRecordHeaderBytes, avail, record_bytes));
  const std::byte* content = rec + kRecordHeaderBytes;
  // Z anywhere inside the file, M only inside the declared content (see Locate).
  const auto z_at = [&](std::uint64_t at, std::uint64_t len) -> const std::byte* {
    return at <= avail && len <= avail - at ? content + at : nullptr;
  };
  const auto m_at = [&](std::uint64_t at, std::uint64_t len) -> const std::byte* {
    return at <= record_bytes && len <= record_bytes - at ? content + at : nullptr;
  };

  const std::int32_t type = ReadLE32(content);
  // The other types (15, 18, 21, 23, 25, 28, 31) follow the same rules in the all-types mode.
  if (!all_types_ && !IsDefaultType(type)) return loc;
  switch (type) {
    case shape_type::kPoint:
    case shape_type::kPointZ:
    case shape_type::kPointM:
      if (avail < kPointContentBytes) return loc;
      loc.numParts = 1;
      loc.numPoints = 1;
      loc.points = content + kPointXAt;
      if (type == shape_type::kPointZ) {
        loc.z = z_at(kPointZAt, 8);
        loc.m = m_at(kPointZAt + 8, 8);
      } else if (type == shape_type::kPointM) {
        loc.m = m_at(kPointZAt, 8);
      }
      break;
    case shape_type::kPolyLine:
    case shape_type::kPolygon:
    case shape_type::kPolyLineZ:
    case shape_type::kPolygonZ:
    case shape_type::kPolyLineM:
    case shape_type::kPolygonM:
    case shape_type::kMultiPatch: {
      if (avail < kPartsAt) return loc;
      const std::int32_t parts = ReadLE32(content + kNumPartsAt);
      const std::int32_t points = ReadLE32(content + kNumPointsAt);
      if (parts < 0 || points < 0) return loc;
      // A MultiPatch record has a part-type array of NumParts integers after the part starts.
      const std::uint64_t parts_len = (type == shape_type::kMultiPatch ? 8 : 4) * std::uint64_t(parts);
      const std::uint64_t points_at = kPartsAt + parts_len;
      const std::uint64_t points_len = kPointBytes * std::uint64_t(points);
      if (points_at > avail || points_len > avail - points_at) return loc;
      loc.numParts = parts;
      loc.numPoints = points;
      loc.parts = content + kPartsAt;
      loc.points = content + points_at;
      const std::uint64_t e = points_at + points_len;  // Zmin, Zmax, Z array, Mmin, Mmax, M array
      const std::uint64_t array_len = 8 * std::uint64_t(points);
      if (type == shape_type::kPolyLineZ || type == shape_type::kPolygonZ || type == shape_type::kMultiPatch) {
        loc.z = z_at(e + kRangeBytes, array_len);
        loc.m = m_at(e + 2 * kRangeBytes + array_len, array_len);
      } else if (type == shape_type::kPolyLineM || type == shape_type::kPolygonM) {
        loc.m = m_at(e + kRangeBytes, array_len);  // Mmin, Mmax, M array
      }
      break;
    }
    case shape_type::kMultiPoint:
    case shape_type::kMultiPointZ:
    case shape_type::kMultiPointM: {
      if (avail < kMultiPointsAt) return loc;
      const std::int32_t points = ReadLE32(content + kMultiPointCountAt);
      if (points < 0 || kPointBytes * std::uint64_t(points) > avail - kMultiPointsAt) return loc;
      loc.numParts = 1;
      loc.numPoints = points;
      loc.points = content + kMultiPointsAt;
      const std::uint64_t e = kMultiPointsAt + kPointBytes * std::uint64_t(points);
      const std::uint64_t array_len = 8 * std::uint64_t(points);
      if (type == shape_type::kMultiPointZ) {
        loc.z = z_at(e + kRangeBytes, array_len);
        loc.m = m_at(e + 2 * kRangeBytes + array_len, array_len);
      } else if (type == shape_type::kMultiPointM) {
        loc.m = m_at(e + kRangeBytes, array_len);
      }
      break;
    }
    default:
      // Other types are read as having no parts.
      return loc;
  }
  loc.type = type;
  loc.content = content;
  return loc;
}

std::int32_t TShapeFile::RecordCount() const noexcept {
  if (mode_ != ShapeFileMode::Read) {
    if (shape_type_ == shape_type::kPoint || shape_type_ == shape_type::kMultiPoint) return points_added_;
    return 0;
  }
  // One record per whole 8-byte entry after the header; a partial entry at the end does not count.
  const std::uint64_t size = index_file_.Map.Bytes().size();
  if (size < kHeaderBytes) return 0;
  const std::uint64_t count = (size - kHeaderBytes) / kIndexEntryBytes;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t TShapeFile::PartCount(std::int32_t record) const noexcept {
  if (mode_ != ShapeFileMode::Read)
    return shape_type_ == shape_type::kPoint || shape_type_ == shape_type::kMultiPoint ? 1 : 0;
  const Located& loc = Locate(record);
  switch (loc.type) {
    case shape_type::kPoint:
    case shape_type::kPointZ:
    case shape_type::kPointM:
    case shape_type::kMultiPoint:
    case shape_type::kMultiPointZ:
    case shape_type::kMultiPointM:
      return 1;
    default:
      return loc.numParts;  // 0 for a null record
  }
}

std::int32_t TShapeFile::PointCount(std::int32_t record) const noexcept {
  if (mode_ != ShapeFileMode::Read) return shape_type_ == shape_type::kPoint ? 1 : 0;
  return Locate(record).numPoints;
}

std::int32_t TShapeFile::PartPointCount(std::int32_t record, std::int32_t part) const noexcept {
  if (mode_ != ShapeFileMode::Read) return shape_type_ == shape_type::kPoint ? 1 : 0;
  const Located& loc = Locate(record);
  if (IsPolyType(loc.type)) {
    std::int32_t begin = 0, end = 0;
    return loc.PartRange(part, begin, end) ? end - begin : 0;
  }
  return loc.numPoints;  // 1 for Point/PointZ, NumPoints for MultiPoint, 0 otherwise
}

ShapePoint TShapeFile::GetPointAnyCase(std::int32_t record, std::int32_t part, std::int32_t index) const noexcept {
  ShapePoint p;
  if (mode_ != ShapeFileMode::Read) {
    if (mode_ == ShapeFileMode::Write && shape_type_ == shape_type::kPoint && record >= 0 &&
        record < points_added_) {
      const std::byte* at = point_store_->Data() + kPointBytes * static_cast<std::size_t>(record);
      p.X = ReadLEDouble(at);
      p.Y = ReadLEDouble(at + 8);
    }
    return p;
  }
  const Located& loc = Locate(record);
  std::int32_t k = 0;
  switch (loc.type) {
    case shape_type::kPoint:
    case shape_type::kPointZ:
    case shape_type::kPointM:
      break;
    case shape_type::kPolyLine:
    case shape_type::kPolygon:
    case shape_type::kPolyLineZ:
    case shape_type::kPolygonZ:
    case shape_type::kPolyLineM:
    case shape_type::kPolygonM:
    case shape_type::kMultiPatch: {
      std::int32_t begin = 0, end = 0;
      if (!loc.PartRange(part, begin, end) || index < 0 || index >= end - begin) return p;
      k = begin + index;
      break;
    }
    case shape_type::kMultiPoint:
    case shape_type::kMultiPointZ:
    case shape_type::kMultiPointM:
      if (index < 0 || index >= loc.numPoints) return p;
      k = index;
      break;
    default:
      return p;
  }
  return loc.Point(k);
}

void TShapeFile::ReleaseWriteState() noexcept {
  if (header_ != nullptr && write_header_ && header_ == write_header_->data()) header_ = nullptr;
  write_header_.reset();
  point_store_.reset();
  points_added_ = 0;
  extras_.reset();
  write_format_ = ShapeSetFormat{};
  projection_.clear();
}

void TShapeFile::SetMode(ShapeFileMode mode) {
  if (mode == ShapeFileMode::Write) {
    if (mode_ != ShapeFileMode::Write) {
      ReleaseMappings();
      auto header = std::make_unique<std::array<std::byte, kHeaderSize>>();
      header->fill(std::byte{0});
      WriteBE32(header->data() + kFileCodeAt, kFileCode);
      WriteLE32(header->data() + kVersionAt, kVersion);
      WriteLE32(header->data() + kShapeTypeAt, shape_type_);
      WriteLEDouble(header->data() + kXminAt, kBoxStartMin);
      WriteLEDouble(header->data() + kYminAt, kBoxStartMin);
      WriteLEDouble(header->data() + kXmaxAt, kBoxStartMax);
      WriteLEDouble(header->data() + kYmaxAt, kBoxStartMax);
      auto store = std::make_unique<TUnLimitedArray>(element_type::kPoint2D, 100, 100);
      // Entering write state anew starts an empty set of points.
      write_header_ = std::move(header);
      point_store_ = std::move(store);
      header_ = write_header_->data();
      points_added_ = 0;
    }
  } else if (mode_ == ShapeFileMode::Write) {
    ReleaseWriteState();
  } else if (mode_ == ShapeFileMode::Read && mode == ShapeFileMode::Idle) {
    ReleaseMappings();
  }
  mode_ = mode;
}

void TShapeFile::SetShapeType(std::int32_t type) {
  if (mode_ == ShapeFileMode::Read) return;
  if (type == shape_type::kPoint || type == shape_type::kPolyLine || type == shape_type::kPolygon ||
      type == shape_type::kMultiPoint)
    shape_type_ = type;
}

void TShapeFile::AddPoint(std::string_view name, double x, double y) {
  ControlPoint point;
  point.name = name;
  point.mapX = x;
  point.mapY = y;
  AddPoint(point);
}

void TShapeFile::AddPoint(const ControlPoint& row) {
  if (mode_ != ShapeFileMode::Write || shape_type_ != shape_type::kPoint) return;
  if (points_added_ == std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
  std::byte* h = write_header_->data();
  WriteLEDouble(h + kXminAt, MinFloat(ReadLEDouble(h + kXminAt), row.mapX));
  WriteLEDouble(h + kYminAt, MinFloat(ReadLEDouble(h + kYminAt), row.mapY));
  WriteLEDouble(h + kXmaxAt, MaxFloat(ReadLEDouble(h + kXmaxAt), row.mapX));
  WriteLEDouble(h + kYmaxAt, MaxFloat(ReadLEDouble(h + kYmaxAt), row.mapY));
  if (extras_) {
    PointExtras& e = *extras_;
    if (write_format_.z) {
      e.z.push_back(row.mapZ);
      e.minZ = MinFloat(e.minZ, row.mapZ);
      e.maxZ = MaxFloat(e.maxZ, row.mapZ);
    }
    if (write_format_.allColumns) {
      e.used.push_back(row.enabled ? 1 : 0);
      e.image.push_back(row.imageX);
      e.image.push_back(row.imageY);
    }
    if (write_format_.keepNames) {
      const std::string_view name = FitNameField(row.name);
      e.names.append(name);
      e.nameSizes.push_back(static_cast<std::uint8_t>(name.size()));
    }
  }
  point_store_->EnsureCapacity(static_cast<std::uint32_t>(points_added_) + 1);
  std::byte* at = point_store_->Data() + kPointBytes * static_cast<std::size_t>(points_added_);
  WriteLEDouble(at, row.mapX);
  WriteLEDouble(at + 8, row.mapY);
  ++points_added_;
}

void TShapeFile::SetWriteFormat(const ShapeSetFormat& format, std::string projection) {
  if (mode_ != ShapeFileMode::Write || points_added_ > 0) return;
  write_format_ = format;
  projection_ = std::move(projection);
  extras_.reset();
  if (format.keepNames || format.z || format.allColumns) extras_ = std::make_unique<PointExtras>();
}

bool TShapeFile::WriteFiles(const std::string& path) {
  if (mode_ != ShapeFileMode::Write || path.empty()) return false;
  return WriteAll(path);
}

}  // namespace lodrin
