// A shape file set as the source of a conversion: every vertex of every shape is one control
// point, in file order (records, then parts, then points). Points are named by their running
// number over the whole file, or from a field of the set's dBase table; the flag and the image
// coordinates can come from the table's USED, IMAGE_X and IMAGE_Y fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfReader.h"
#include "shape/Shape.h"
#include "support/PointStream.h"

namespace lodrin {

// The status of a conversion whose input another program shortened while it was read.
inline constexpr std::string_view kShapeFileChanged =
    "Cannot convert: the shape file changed while it was read";

// What a shape set source reads besides the vertices.
struct ShapeSourceOptions {
  // Also read the types the default reader leaves out (TShapeFile::SetAllTypes).
  bool allTypes = false;
  // The field of the set's table that names the points; empty: running numbers.
  std::string nameField;
  // The flag and the image coordinates from the table's USED, IMAGE_X and IMAGE_Y fields, where
  // it has them (the fields a point set written with ShapeSetFormat::allColumns holds).
  bool tableColumns = false;
};

namespace detail {

// The fields of the set's dBase table that name the points and give their flag and image
// coordinates.
struct TableColumns {
  DbfTable table;
  bool open = false;
  int name = -1;
  int used = -1;
  int imageX = -1;
  int imageY = -1;

  // The field's value of a record as text (DbfTable::Text); empty for a deleted record or one
  // the table does not hold. The view may point into buffer.
  std::string_view Value(std::int32_t record, int field, std::string& buffer) const;
};

// How the points of one record are named: from the table's value when it has
// one, else by their running numbers.
struct RecordNames {
  bool named = false;
  std::int32_t vertices = 0;  // of the record, when named
  std::string base;

  void Take(const TableColumns& columns, const TShapeFile& shape, std::int32_t record, std::string& buffer);
  // The name of the record's vertex-th vertex (from 1), the n-th point of the file (from 0).
  std::string_view Name(std::int32_t vertex, std::uint64_t n, std::string& out) const;
};

}  // namespace detail

class ShapeSetSource final : public PointSource {
 public:
  // path names the set's main file (.shp).
  ShapeSetSource(std::string path, ShapeSourceOptions options);

  // The main file, its index files, the table when it is read, and the .prj.
  std::vector<std::string> InputFiles() const override;
  std::string Kind() const override { return "shape file"; }
  // Maps the set, counts its points and opens the table: a set without points, or one whose
  // records share their points, fails here, before any output is created.
  bool Open(const ReadRequest& request) override;
  const PointSetInfo& Info() const override { return info_; }
  bool Next(ControlPoint& point) override;
  // Looks for repeated names (when asked to report) and whether the set or its table changed
  // while they were read.
  bool Finish() override;
  std::uint64_t Done() const override { return produced_; }
  std::uint64_t Total() const override { return total_; }
  // Repeated names, and a table that holds fewer records than its
  // header or the set.
  void Report(std::vector<ReportItem>& items) const override;

 private:
  bool OpenSet();
  bool CountPoints();
  bool OpenTable();
  bool NextPart();
  void StartRecord();
  std::string RepeatedNames();
  bool FromTable() const noexcept { return !options_.nameField.empty() || options_.tableColumns; }

  std::string path_;
  ShapeSourceOptions options_;
  PointSetInfo info_;
  TShapeFile shape_;
  detail::TableColumns columns_;
  bool findRepeats_ = false;

  // Where the walk stands: the record, its part and the point in it.
  std::int32_t records_ = 0;
  std::int32_t record_ = -1;
  std::int32_t parts_ = 0;
  std::int32_t part_ = 0;
  std::int32_t count_ = 0;  // points of the part
  std::int32_t index_ = 0;
  std::int32_t vertex_ = 0;  // of the record, from 1
  // What the record gives each of its points.
  detail::RecordNames names_;
  bool used_ = true;
  double imageX_ = 0, imageY_ = 0;

  std::uint64_t total_ = 0;
  std::uint64_t produced_ = 0;
  std::vector<std::uint64_t> hashes_;  // of every name, when repeats are looked for
  std::string repeats_;
  std::string buffer_;
  std::string nameText_;
};

}  // namespace lodrin
