// Shape to GCP: every vertex of a shape file set becomes one control point line.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "app/convert.h"
#include "dbase/DbfReader.h"
#include "gcp/GCPList.h"
#include "gcp/GCPoint.h"
#include "gcp/NumberText.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "shape/Shape.h"
#include "support/helpers.h"

namespace lodrin {

namespace {

// The fields of the set's dBase table that name the points and give their flag and image
// coordinates, as the GCP format asks for them.
struct TableColumns {
  DbfTable table;
  bool open = false;
  int name = -1;
  int used = -1;
  int imageX = -1;
  int imageY = -1;

  // The field's text of a record, empty for a deleted record or one the table does not hold,
  // and for a number stored as asterisks (a value its writer could not fit, or none at all).
  std::string_view Value(std::int32_t record, int field) const {
    if (!open || field < 0 || record >= table.RecordCount() || table.Deleted(record)) return {};
    const std::string_view value = table.Value(record, field);
    if (table.Fields()[static_cast<std::size_t>(field)].type != 'C' && value.find_first_not_of('*') == std::string_view::npos)
      return {};
    return value;
  }
};

// Opens the table of the set at shpPath for the fields format names; an error text when the
// conversion cannot go on. Without a name field a missing table is no error: the flag and the
// image coordinates then keep their defaults.
std::string OpenTableColumns(const std::string& shpPath, const GcpFormat& format, TableColumns& columns) {
  const bool needed = !format.nameField.empty();
  const std::string path = TablePathFor(shpPath);
  if (!FileExists(path)) {
    if (!needed) return {};
    return "Cannot name the points: the shape file set has no dBase table (" + ReplaceExtension(shpPath, ".dbf") + ")";
  }
  if (columns.table.Open(path) != 0)
    return "Cannot read the dBase table " + path + ": " + columns.table.Error();
  columns.open = true;
  if (needed) {
    columns.name = columns.table.FindField(format.nameField);
    if (columns.name < 0)
      return "Cannot name the points: the table " + path + " has no field '" + format.nameField + "' (its fields: " +
             columns.table.FieldNames() + ")";
  }
  if (format.tableColumns) {
    columns.used = columns.table.FindField("USED");
    columns.imageX = columns.table.FindField("IMAGE_X");
    columns.imageY = columns.table.FindField("IMAGE_Y");
  }
  return {};
}

// A name that the GCP reader reads back as one token of a point line: blanks, tabs and other
// control bytes become '_', and so does a leading ';' (the line would be a comment). True when
// anything was changed.
bool MakeTokenName(std::string& name) {
  bool changed = false;
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F) {
      c = '_';
      changed = true;
    }
  }
  if (!name.empty() && name[0] == ';') {
    name[0] = '_';
    changed = true;
  }
  return changed;
}

bool IsNo(std::string_view text) {
  return text.size() == 2 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'o';
}

}  // namespace

std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath) {
  return ConvertShapeToGcpWith(inputPath, outputPath, ConvertOptions{});
}

std::string ConvertShapeToGcpWith(const std::string& inputPath, const std::string& outputPath,
                                  const ConvertOptions& options) {
  if (options.pointCount != nullptr) *options.pointCount = 0;
  if (options.report != nullptr) options.report->clear();
  const GcpFormat& format = options.gcp;
  if (platform::IsReplacementTemporary(inputPath))
    return "Nothing converted: " + inputPath + " is a temporary file of Lodrin (left by an interrupted conversion)";
  // Never write over the input: the output may name the .shp itself (a .gcp path chosen as a
  // shape file) or its index, also through a link.
  std::vector<std::string> inputs = IndexFileCandidates(inputPath);
  inputs.insert(inputs.begin(), inputPath);
  for (const std::string& input : inputs) {
    if (platform::SameFile(outputPath, input))
      return "Nothing converted: the output file " + outputPath + " is the input file " + input;
  }

  TShapeFile shape;
  shape.SetAllTypes(options.allTypes);
  TGCPoint point;
  if (!shape.Open(inputPath)) {
    if (shape.LastError() != 0) return "Cannot open the shape file: " + ShapeErrorText(shape.LastError());
    if (!FileExists(inputPath)) return "Cannot open the shape file: " + inputPath + " does not exist";
    return "Cannot open the shape file: its index file (.shx) does not exist";
  }

  // First the points the parts hold, all together: index entries or parts that name the same
  // points again could multiply a small file into billions of output lines, and a sound file
  // never holds more points than its size. Checked before the output is created, so that a
  // refused file leaves any earlier output as it was.
  const std::int32_t records = shape.RecordCount();
  const std::uint64_t capacity = shape.PointCapacity();
  std::uint64_t total = 0;
  for (std::int32_t r = 0; r < records; ++r) {
    const std::int32_t parts = shape.PartCount(r);
    for (std::int32_t p = 0; p < parts; ++p) total += static_cast<std::uint64_t>(std::max(0, shape.PartPointCount(r, p)));
    if (total > capacity) return "Cannot convert the shape file: its records share their points (damaged file)";
  }
  if (shape.FileChanged()) return std::string(kShapeFileChanged);
  if (total == 0) return "No points in the shape file";

  TableColumns columns;
  const bool fromTable = !format.nameField.empty() || format.tableColumns;
  if (fromTable) {
    if (std::string failure = OpenTableColumns(inputPath, format, columns); !failure.empty()) return failure;
  }
  if (options.progress) options.progress(0, total);

  // Each point goes to the file as soon as it is filled: the output is the same as that of one
  // list of every point, without holding millions of them.
  TGCPWriter writer;
  const auto writeFailure = [&] { return "Cannot write the output file " + outputPath + ": " + writer.Error(); };
  if (!writer.Create(outputPath, format)) return writeFailure();
  // Names run on over records and parts: one number per point of the whole file. A name from
  // the table names the points of its record, numbered within the record when it has several.
  std::uint64_t n = 0;
  std::uint64_t namesChanged = 0;
  constexpr std::uint64_t kProgressStep = 1 << 16;
  char digits[24];
  std::string base;
  std::string name;
  for (std::int32_t r = 0; r < records; ++r) {
    const std::int32_t parts = shape.PartCount(r);
    // The record's name, made a token once for all its vertices.
    bool named = false;
    bool nameChanged = false;
    std::int32_t vertices = 0;
    bool used = true;
    double imageX = 0, imageY = 0;
    if (fromTable) {
      const std::string_view value = columns.Value(r, columns.name);
      named = !value.empty();
      if (named) {
        base.assign(value);
        nameChanged = MakeTokenName(base);
      }
      for (std::int32_t p = 0; p < parts; ++p) vertices += std::max(0, shape.PartPointCount(r, p));
      used = !IsNo(columns.Value(r, columns.used));
      imageX = StrToFloatDefault(columns.Value(r, columns.imageX), 0.0);
      imageY = StrToFloatDefault(columns.Value(r, columns.imageY), 0.0);
    }
    std::int32_t vertex = 0;
    for (std::int32_t p = 0; p < parts; ++p) {
      const std::int32_t count = shape.PartPointCount(r, p);
      for (std::int32_t i = 0; i < count; ++i) {
        const ShapePoint v = shape.GetPoint(r, p, i);
        ++vertex;
        if (!named) {
          point.SetName(std::string_view(digits, WriteDecimal(digits, n)));
        } else if (vertices > 1) {
          name.assign(base).append("-").append(digits, WriteDecimal(digits, static_cast<std::uint64_t>(vertex)));
          point.SetName(name);
        } else {
          point.SetName(base);
        }
        if (nameChanged) ++namesChanged;
        point.SetEnabled(used);
        point.SetImageX(imageX);
        point.SetImageY(imageY);
        point.SetMapX(v.X);
        point.SetMapY(v.Y);
        point.SetMapZ(v.Z);
        // The writer shows its own message box when the file cannot be written; the output
        // appears only when the writer is closed, so a failure leaves none.
        if (!writer.Append(point)) return writeFailure();
        ++n;
        if (options.progress && n % kProgressStep == 0) options.progress(n, total);
      }
    }
  }
  // Points read from a file that another program shortened meanwhile are not its content: the
  // output is dropped (an earlier one stays) rather than put in place.
  if (shape.FileChanged()) return std::string(kShapeFileChanged);
  if (columns.open && columns.table.Changed())
    return "Cannot convert: the dBase table " + TablePathFor(inputPath) + " changed while it was read";
  if (!writer.Close()) return writeFailure();
  if (options.report != nullptr && namesChanged > 0)
    *options.report = std::to_string(namesChanged) + (namesChanged == 1 ? " name" : " names") +
                      " changed (blanks, control characters or a leading ';' became _)";
  if (options.pointCount != nullptr) *options.pointCount = n;
  if (options.progress) options.progress(n, n);
  return std::string(kSuccessfulFinish);
}

}  // namespace lodrin
