#include "shape/ShapeSetSource.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "shape/Projection.h"
#include "support/InputFailure.h"
#include "support/helpers.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {

bool IsNo(std::string_view text) {
  return text.size() == 2 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'o';
}

// Names that occur more than once in the output: "3 names repeat (first: Main St-1)", the
// first being the one that appears first; empty when every name is unique. hashes holds the hash
// of every point's name in file order; forEachName calls its argument with every name again, in
// the same order. Only the names whose hash occurs twice are kept and compared by their bytes,
// in sorted vectors rather than hash tables: a file whose names all repeat costs a few sorts.
std::string FindRepeatedNames(
    const std::vector<std::uint64_t>& hashes,
    const std::function<void(const std::function<void(std::string_view)>&)>& forEachName) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> byHash(hashes.size());  // hash, position
  for (std::size_t i = 0; i < hashes.size(); ++i) byHash[i] = {hashes[i], i};
  std::sort(byHash.begin(), byHash.end());
  std::vector<bool> candidate(hashes.size());
  bool any = false;
  for (std::size_t i = 1; i < byHash.size(); ++i) {
    if (byHash[i].first != byHash[i - 1].first) continue;
    candidate[byHash[i - 1].second] = candidate[byHash[i].second] = true;
    any = true;
  }
  if (!any) return {};
  // The candidates' names, in file order.
  std::vector<std::pair<std::string, std::uint64_t>> names;  // name, position
  std::uint64_t at = 0;
  forEachName([&](std::string_view name) {
    if (at < candidate.size() && candidate[at]) names.emplace_back(name, at);
    ++at;
  });
  if (at != hashes.size()) return {};
  std::sort(names.begin(), names.end());
  std::uint64_t repeated = 0;
  const std::pair<std::string, std::uint64_t>* first = nullptr;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t end = i + 1;
    while (end < names.size() && names[end].first == names[i].first) ++end;
    // Sorted by name, then position: names[i] is the first occurrence.
    if (end - i > 1) {
      ++repeated;
      if (first == nullptr || names[i].second < first->second) first = &names[i];
    }
    i = end;
  }
  if (repeated == 0) return {};
  return std::to_string(repeated) + (repeated == 1 ? " name repeats" : " names repeat") +
         " (first: " + first->first + ")";
}

}  // namespace

namespace detail {

std::string_view TableColumns::Value(std::int32_t record, int field, std::string& buffer) const {
  if (!open || field < 0 || record >= table.RecordCount() || table.Deleted(record)) return {};
  return table.Text(record, field, buffer);
}

void RecordNames::Take(const TableColumns& columns, const TShapeFile& shape, std::int32_t record,
                       std::string& buffer) {
  const std::string_view value = columns.Value(record, columns.name, buffer);
  named = !value.empty();
  vertices = 0;
  if (!named) return;
  base.assign(value);
  for (std::int32_t p = 0; p < shape.PartCount(record); ++p)
    vertices += std::max(0, shape.PartPointCount(record, p));
}

std::string_view RecordNames::Name(std::int32_t vertex, std::uint64_t n, std::string& out) const {
  char digits[24];
  if (!named) return out.assign(digits, WriteDecimal(digits, n));
  if (vertices <= 1) return base;
  return out.assign(base).append("-").append(digits,
                                             WriteDecimal(digits, static_cast<std::uint64_t>(vertex)));
}

}  // namespace detail

ShapeSetSource::ShapeSetSource(std::string path, ShapeSourceOptions options)
    : path_(std::move(path)), options_(std::move(options)) {
  shape_.SetAllTypes(options_.allTypes);
}

std::vector<std::string> ShapeSetSource::InputFiles() const {
  std::vector<std::string> files = IndexFileCandidates(path_);
  files.insert(files.begin(), path_);
  if (FromTable()) files.push_back(TablePathFor(path_));
  files.push_back(ReplaceExtension(path_, ".prj"));
  return files;
}

bool ShapeSetSource::Open(const ReadRequest& request) {
  findRepeats_ = !options_.nameField.empty() && request.report;
  if (!OpenSet() || !CountPoints()) return false;
  if (FromTable() && !OpenTable()) return false;
  if (findRepeats_) hashes_.reserve(static_cast<std::size_t>(total_));
  return true;
}

// The set's files and what it states of its points: its type and, when it has a projection
// file that can be read, its coordinate system.
bool ShapeSetSource::OpenSet() {
  if (!shape_.Open(path_)) {
    const std::int32_t code = shape_.LastError();
    if (code != 0)
      return Fail(ConvertFailure::kInputUnreadable, "Cannot open the shape file: " + ShapeErrorText(code),
                  path_, code > 0 ? code : 0);
    if (const std::string kind = NotAFile(path_); !kind.empty())
      return Fail(ConvertFailure::kInputUnreadable, "Cannot open the shape file: " + path_ + " is " + kind, path_);
    if (!FileExists(path_))
      return Fail(ConvertFailure::kInputMissing, "Cannot open the shape file: " + path_ + " does not exist",
                  path_);
    return Fail(ConvertFailure::kInputMissing,
                "Cannot open the shape file: its index file (.shx) does not exist",
                IndexFileCandidates(path_).front());
  }
  info_.shapeType = shape_.ShapeType();
  const std::string prj = ReplaceExtension(path_, ".prj");
  if (FileExists(prj) && !ReadProjectionFile(prj, info_.coordinateSystem).text.empty())
    info_.coordinateSystem.clear();
  records_ = shape_.RecordCount();
  return true;
}

// First the points the parts hold, all together: index entries or parts that name the same
// points again could multiply a small file into billions of output lines, and a sound file
// never holds more points than its size.
bool ShapeSetSource::CountPoints() {
  const std::uint64_t capacity = shape_.PointCapacity();
  for (std::int32_t r = 0; r < records_; ++r) {
    const std::int32_t parts = shape_.PartCount(r);
    for (std::int32_t p = 0; p < parts; ++p)
      total_ += static_cast<std::uint64_t>(std::max(0, shape_.PartPointCount(r, p)));
    if (total_ > capacity)
      return Fail(ConvertFailure::kInputUnreadable,
                  "Cannot convert the shape file: its records share their points (damaged file)", path_);
  }
  if (shape_.FileChanged()) return Fail(ConvertFailure::kInputChanged, std::string(kShapeFileChanged), path_);
  if (total_ == 0) return Fail(ConvertFailure::kNoPoints, "No points in the shape file", path_);
  return true;
}

// Opens the set's table for the fields the options name. Without a name field a missing
// table is no failure: the flag and the image coordinates then keep their defaults.
bool ShapeSetSource::OpenTable() {
  const bool needed = !options_.nameField.empty();
  const std::string path = TablePathFor(path_);
  if (!FileExists(path)) {
    if (!needed) return true;
    if (const std::string kind = NotAFile(path); !kind.empty())
      return Fail(ConvertFailure::kInputUnreadable, "Cannot name the points: " + path + " is " + kind, path);
    return Fail(ConvertFailure::kInputMissing,
                "Cannot name the points: the shape file set has no dBase table (" +
                    ReplaceExtension(path_, ".dbf") + ")",
                path);
  }
  DbfTable& table = columns_.table;
  if (const int rc = table.Open(path); rc != 0)
    return Fail(ConvertFailure::kInputUnreadable,
                "Cannot read the dBase table " + path + ": " + table.Error(), path, rc > 0 ? rc : 0);
  columns_.open = true;
  if (needed) {
    columns_.name = table.FindField(options_.nameField);
    if (columns_.name < 0)
      return Fail(ConvertFailure::kInputUnreadable,
                  "Cannot name the points: the table " + path + " has no field '" + options_.nameField +
                      "' (its fields: " + table.FieldNames() + ")",
                  path);
  }
  if (options_.tableColumns) {
    columns_.used = table.FindField("USED");
    columns_.imageX = table.FindField("IMAGE_X");
    columns_.imageY = table.FindField("IMAGE_Y");
  }
  return true;
}

// Names run on over records and parts: one number per point of the whole file. A name from
// the table names the points of its record, numbered within the record when it has several.
bool ShapeSetSource::Next(ControlPoint& point) {
  while (index_ >= count_) {
    if (!NextPart()) return false;
  }
  const ShapePoint v = shape_.GetPoint(record_, part_, index_++);
  point.name = names_.Name(++vertex_, produced_, nameText_);
  if (findRepeats_) hashes_.push_back(std::hash<std::string_view>{}(point.name));
  point.enabled = used_;
  point.imageX = imageX_;
  point.imageY = imageY_;
  point.mapX = v.X;
  point.mapY = v.Y;
  point.mapZ = v.Z;
  ++produced_;
  return true;
}

// Steps to the next part of the record, or to the first part of the next record that has one.
bool ShapeSetSource::NextPart() {
  ++part_;
  while (part_ >= parts_) {
    if (record_ >= records_ - 1) return false;
    ++record_;
    StartRecord();
  }
  count_ = shape_.PartPointCount(record_, part_);
  index_ = 0;
  return true;
}

void ShapeSetSource::StartRecord() {
  parts_ = shape_.PartCount(record_);
  part_ = 0;
  vertex_ = 0;
  if (!FromTable()) return;
  names_.Take(columns_, shape_, record_, buffer_);
  used_ = !IsNo(columns_.Value(record_, columns_.used, buffer_));
  imageX_ = StrToFloatDefault(columns_.Value(record_, columns_.imageX, buffer_), 0.0);
  imageY_ = StrToFloatDefault(columns_.Value(record_, columns_.imageY, buffer_), 0.0);
}

// Points read from a file that another program shortened meanwhile are not its content.
bool ShapeSetSource::Finish() {
  if (findRepeats_) repeats_ = RepeatedNames();
  if (shape_.FileChanged()) return Fail(ConvertFailure::kInputChanged, std::string(kShapeFileChanged), path_);
  if (columns_.open && columns_.table.Changed()) {
    const std::string table = TablePathFor(path_);
    return Fail(ConvertFailure::kInputChanged,
                "Cannot convert: the dBase table " + table + " changed while it was read", table);
  }
  return true;
}

// The names again, in the same order, for the few whose hash repeats.
std::string ShapeSetSource::RepeatedNames() {
  return FindRepeatedNames(hashes_, [&](const std::function<void(std::string_view)>& take) {
    detail::RecordNames names;
    std::uint64_t k = 0;
    for (std::int32_t r = 0; r < records_; ++r) {
      names.Take(columns_, shape_, r, buffer_);
      std::int32_t vertex = 0;
      for (std::int32_t p = 0; p < shape_.PartCount(r); ++p) {
        for (std::int32_t i = 0; i < shape_.PartPointCount(r, p); ++i)
          take(names.Name(++vertex, k++, nameText_));
      }
    }
  });
}

void ShapeSetSource::Report(std::vector<ReportItem>& items) const {
  if (!repeats_.empty()) items.push_back({repeats_, true});
  if (!columns_.open) return;
  // A table that holds fewer records than its header counts, or than the shape file has: the
  // records beyond it have no values, so their points keep their running numbers (and the flag
  // Yes and image coordinates 0).
  const DbfTable& table = columns_.table;
  if (table.StatedCount() > static_cast<std::uint64_t>(table.RecordCount()))
    items.push_back({"the table's header counts " + std::to_string(table.StatedCount()) +
                         " records but the file holds " + std::to_string(table.RecordCount()),
                     false});
  if (columns_.name >= 0 && records_ > table.RecordCount()) {
    const std::int64_t missing = records_ - table.RecordCount();
    items.push_back({std::to_string(missing) + (missing == 1 ? " shape has" : " shapes have") +
                         " no record in the table (named by number)",
                     false});
  }
}

}  // namespace lodrin
