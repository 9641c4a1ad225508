// Shape to GCP: every vertex of a shape file set becomes one control point line.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/convert.h"
#include "app/convert_internal.h"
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

  // The field's value of a record as text (DbfTable::Text: binary numbers and dates decoded,
  // null dates and numbers of asterisks empty); empty for a deleted record or one the table
  // does not hold. The view may point into buffer.
  std::string_view Value(std::int32_t record, int field, std::string& buffer) const {
    if (!open || field < 0 || record >= table.RecordCount() || table.Deleted(record)) return {};
    return table.Text(record, field, buffer);
  }
};

// What stands where the table should be when it is no regular file: "a folder, not a dBase
// table", "a FIFO, not a regular file", ...; empty for a regular file or nothing at all.
std::string NotAFileKind(const std::string& path) {
  std::error_code ec;
  const std::u8string name(path.begin(), path.end());  // UTF-8 on every system
  switch (std::filesystem::status(std::filesystem::path(name), ec).type()) {
    case std::filesystem::file_type::directory:
      return "a folder, not a dBase table";
    case std::filesystem::file_type::fifo:
      return "a FIFO, not a regular file";
    case std::filesystem::file_type::socket:
      return "a socket, not a regular file";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device, not a regular file";
    default:
      return {};
  }
}

// Opens the table of the set at shpPath for the fields format names; an error text when the
// conversion cannot go on. Without a name field a missing table is no error: the flag and the
// image coordinates then keep their defaults.
std::string OpenTableColumns(const std::string& shpPath, const GcpFormat& format, TableColumns& columns) {
  const bool needed = !format.nameField.empty();
  const std::string path = TablePathFor(shpPath);
  if (!FileExists(path)) {
    if (!needed) return {};
    if (const std::string kind = NotAFileKind(path); !kind.empty())
      return "Cannot name the points: " + path + " is " + kind;
    return "Cannot name the points: the shape file set has no dBase table (" +
           ReplaceExtension(shpPath, ".dbf") + ")";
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

// How the points of one record are named: from the table's value (base, made a token) when it
// has one, else by their running numbers.
struct RecordNames {
  bool named = false;
  bool changed = false;       // the value had to be changed to be a token
  std::int32_t vertices = 0;  // of the record, when named
  std::string base;

  void Take(const TableColumns& columns, const TShapeFile& shape, std::int32_t record, std::string& buffer) {
    const std::string_view value = columns.Value(record, columns.name, buffer);
    named = !value.empty();
    changed = false;
    vertices = 0;
    if (!named) return;
    base.assign(value);
    changed = MakeTokenName(base);
    for (std::int32_t p = 0; p < shape.PartCount(record); ++p)
      vertices += std::max(0, shape.PartPointCount(record, p));
  }

  // The name of the record's vertex-th vertex (from 1), the n-th point of the file (from 0).
  std::string_view Name(std::int32_t vertex, std::uint64_t n, std::string& out) const {
    char digits[24];
    if (!named) return out.assign(digits, WriteDecimal(digits, n));
    if (vertices <= 1) return base;
    return out.assign(base).append("-").append(digits,
                                               WriteDecimal(digits, static_cast<std::uint64_t>(vertex)));
  }
};

// Names that occur more than once in the output: "3 names repeat (first: Main_St-1)", the
// first being the one that appears first; empty when every name is unique. hashes holds the hash
// of every point's name in file order; forEachName calls its argument with every name again, in
// the same order. Only the names whose hash occurs twice are kept and compared by their bytes,
// in sorted vectors rather than hash tables: a file whose names all repeat costs a few sorts.
std::string RepeatedNames(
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
  return std::to_string(repeated) + (repeated == 1 ? " name repeats" : " names repeat") + " (first: " + first->first +
         ")";
}

}  // namespace


std::string LegacyConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath, const ConvertOptions& options, std::string* reportOut, std::uint64_t* pointCountOut) {
  if (pointCountOut != nullptr) *pointCountOut = 0;
  if (reportOut != nullptr) reportOut->clear();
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
  // Names from a table may repeat; that is looked for when it can be reported or refused.
  const bool findRepeats = !format.nameField.empty() && (reportOut != nullptr || options.strict);
  std::vector<std::uint64_t> hashes;
  if (findRepeats) hashes.reserve(static_cast<std::size_t>(total));
  std::uint64_t n = 0;
  std::uint64_t namesChanged = 0;  // values that had to be changed, one per record
  constexpr std::uint64_t kProgressStep = 1 << 16;
  std::string buffer;
  std::string nameText;
  RecordNames names;
  for (std::int32_t r = 0; r < records; ++r) {
    const std::int32_t parts = shape.PartCount(r);
    bool used = true;
    double imageX = 0, imageY = 0;
    if (fromTable) {
      names.Take(columns, shape, r, buffer);
      if (names.changed) ++namesChanged;
      used = !IsNo(columns.Value(r, columns.used, buffer));
      imageX = StrToFloatDefault(columns.Value(r, columns.imageX, buffer), 0.0);
      imageY = StrToFloatDefault(columns.Value(r, columns.imageY, buffer), 0.0);
    }
    std::int32_t vertex = 0;
    for (std::int32_t p = 0; p < parts; ++p) {
      const std::int32_t count = shape.PartPointCount(r, p);
      for (std::int32_t i = 0; i < count; ++i) {
        const ShapePoint v = shape.GetPoint(r, p, i);
        ++vertex;
        const std::string_view name = names.Name(vertex, n, nameText);
        if (findRepeats) hashes.push_back(std::hash<std::string_view>{}(name));
        point.SetName(name);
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
  // The names again, in the same order, for the few whose hash repeats.
  std::string repeats;
  if (findRepeats) {
    repeats = RepeatedNames(hashes, [&](const std::function<void(std::string_view)>& take) {
      std::uint64_t k = 0;
      for (std::int32_t r = 0; r < records; ++r) {
        names.Take(columns, shape, r, buffer);
        std::int32_t vertex = 0;
        for (std::int32_t p = 0; p < shape.PartCount(r); ++p) {
          for (std::int32_t i = 0; i < shape.PartPointCount(r, p); ++i)
            take(names.Name(++vertex, k++, nameText));
        }
      }
    });
  }
  // Points read from a file that another program shortened meanwhile are not its content: the
  // output is dropped (an earlier one stays) rather than put in place.
  if (shape.FileChanged()) return std::string(kShapeFileChanged);
  if (columns.open && columns.table.Changed())
    return "Cannot convert: the dBase table " + TablePathFor(inputPath) + " changed while it was read";
  if (options.strict && !repeats.empty()) return "Not converted under --strict: " + repeats;
  if (!writer.Close()) return writeFailure();
  if (reportOut != nullptr) {
    std::vector<std::string> items;
    if (namesChanged > 0)
      items.push_back(std::to_string(namesChanged) + (namesChanged == 1 ? " name" : " names") +
                      " changed (blanks, control characters or a leading ';' became _)");
    if (!repeats.empty()) items.push_back(repeats);
    // A table that holds fewer records than its header counts, or than the shape file has:
    // the records beyond it have no values, so their points keep their running numbers (and
    // the flag Yes and image coordinates 0).
    if (columns.open && columns.table.StatedCount() > static_cast<std::uint64_t>(columns.table.RecordCount()))
      items.push_back("the table's header counts " + std::to_string(columns.table.StatedCount()) +
                      " records but the file holds " + std::to_string(columns.table.RecordCount()));
    if (columns.open && columns.name >= 0 && records > columns.table.RecordCount()) {
      const std::int64_t missing = records - columns.table.RecordCount();
      items.push_back(std::to_string(missing) + (missing == 1 ? " shape has" : " shapes have") +
                      " no record in the table (named by number)");
    }
    for (const std::string& item : items) *reportOut += (reportOut->empty() ? "" : "; ") + item;
  }
  if (pointCountOut != nullptr) *pointCountOut = n;
  if (options.progress) options.progress(n, n);
  return std::string(kSuccessfulFinish);
}

// A stand-in over the text-returning body until the driver loop takes its place.
ConvertResult ConvertShapeToGcpWith(const std::string& inputPath, const std::string& outputPath,
                                    const ConvertOptions& options) {
  ConvertResult result;
  std::string report;
  result.status = LegacyConvertShapeToGcp(inputPath, outputPath, options, options.report ? &report : nullptr, &result.points);
  if (!report.empty()) result.report.push_back(report);
  result.failure = ClassifyStatus(result.status);
  return result;
}

std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath) {
  ConvertOptions options;
  options.messages = platform::ShowMessage;
  return ConvertShapeToGcpWith(inputPath, outputPath, options).status;
}

}  // namespace lodrin
