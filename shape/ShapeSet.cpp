// A point set as a table of its files: which files a set has, where they are, and how a write
// puts them in place together.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/replace_file.h"
#include "shape/PointSetWriter.h"
#include "shape/Shape.h"
#include "shape/ShapeLayout.h"

namespace lodrin {

using namespace shape_layout;

namespace {

// The spellings of ".dbf" in every letter case present for path's base name, in the folder's
// order.
std::vector<std::string> TableSpellings(const std::string& path) {
  const std::string stemPath = ReplaceExtension(path, "");
  const std::size_t nameAt = platform::NameStart(stemPath);  // 0 when there is no folder
  const std::string stem = stemPath.substr(nameAt);
  std::vector<std::string> names;
  std::vector<std::string> found;
  if (platform::ListFolder(stemPath.substr(0, nameAt), names) != 0) return found;
  for (const std::string& name : names) {
    if (name.size() == stem.size() + 4 && name.starts_with(stem) && UpperAscii(name.substr(stem.size())) == ".DBF")
      found.push_back(name.substr(stem.size()));
  }
  return found;
}

// The tables of path's base name that a write removes: every spelling but the one it writes.
std::vector<std::string> OtherTables(const std::string& path, const std::string& table) {
  std::vector<std::string> others;
  const std::string stemPath = ReplaceExtension(path, "");
  for (const std::string& spelling : TableSpellings(path))
    if (stemPath + spelling != table) others.push_back(stemPath + spelling);
  std::sort(others.begin(), others.end());
  return others;
}

}  // namespace

// GDAL, shapelib and pyshp open the base name with ".dbf" and then with ".DBF", and no other
// spelling: the set's table is ".dbf" when that exists, else ".DBF" (the name a new set's table
// gets). A set's other spellings are never read by them and a write removes them.
std::string TablePathFor(const std::string& path) {
  const std::string stemPath = ReplaceExtension(path, "");
  for (const std::string& spelling : TableSpellings(path))
    if (spelling == ".dbf") return stemPath + spelling;
  return stemPath + ".DBF";
}


namespace {

// One file of a point set: its role, its extension, which sets have it, the writer of its
// bytes and its place in the order in which the files replace their final names.
struct SetFileRow {
  SetFileRole role;
  std::string_view extension;  // the table's letter case comes from TablePathFor
  // Whether a set written with format has the file (projection: see FilesOfSet).
  bool (*inSet)(const ShapeSetFormat& format, bool projection);
  int (PointSetWriter::*write)(const std::string& path) const;
  int commitOrder;
};

bool Always(const ShapeSetFormat&, bool) { return true; }
bool WithProjection(const ShapeSetFormat&, bool projection) { return projection; }
bool WithNames(const ShapeSetFormat& format, bool) { return format.keepNames; }

// The files of a point set, in the order they are written. They replace their final names in
// commit order: the table first and the main file last, so that a reader never pairs a new
// main file with an old index or table.
constexpr SetFileRow kSetFileRows[] = {
    {SetFileRole::kMain, ".shp", Always, &PointSetWriter::WriteMain, 5},
    {SetFileRole::kIndex, ".shx", Always, &PointSetWriter::WriteIndex, 4},
    {SetFileRole::kTable, ".dbf", Always, &PointSetWriter::WriteTable, 1},
    {SetFileRole::kProjection, ".prj", WithProjection, &PointSetWriter::WriteProjection, 2},
    {SetFileRole::kCodePage, ".cpg", WithNames, &PointSetWriter::WriteCodePage, 3},
};

const SetFileRow& RowOf(SetFileRole role) {
  for (const SetFileRow& row : kSetFileRows)
    if (row.role == role) return row;
  return kSetFileRows[0];  // not reached: every role but kOtherTable has a row
}

// The files of a set at path written with format, in the rows' order, the base name's other
// tables right after the table. projection says whether the set has a .prj: for ShapeSetFiles
// when the format names a projection file, for a write when it was given the .prj's bytes
// (none when that file is the set's own .prj, which then stays as it is).
std::vector<SetFile> FilesOfSet(const std::string& path, const ShapeSetFormat& format, bool projection) {
  std::vector<SetFile> files;
  for (const SetFileRow& row : kSetFileRows) {
    if (!row.inSet(format, projection)) continue;
    if (row.role != SetFileRole::kTable) {
      files.push_back({row.role, ReplaceExtension(path, row.extension)});
      continue;
    }
    const std::string table = TablePathFor(path);
    files.push_back({row.role, table});
    for (std::string& other : OtherTables(path, table)) files.push_back({SetFileRole::kOtherTable, std::move(other)});
  }
  return files;
}

}  // namespace

void RemoveSetLeftovers(const std::string& path) {
  // Every file a set of that name may have, whatever format wrote it; the table in any letter
  // case, since a killed run may have moved one aside.
  std::vector<std::string> finals;
  for (const SetFileRow& row : kSetFileRows)
    if (row.role != SetFileRole::kTable) finals.push_back(ReplaceExtension(path, row.extension));
  const std::string stemPath = ReplaceExtension(path, "");
  for (unsigned mask = 0; mask < 8; ++mask) {
    std::string spelling = ".dbf";
    for (unsigned bit = 0; bit < 3; ++bit)
      if ((mask >> bit & 1u) != 0) spelling[1 + bit] = static_cast<char>(spelling[1 + bit] - 'a' + 'A');
    finals.push_back(stemPath + spelling);
  }
  platform::RemoveLeftovers(finals);
}

std::vector<SetFile> ShapeSetFiles(const std::string& path, const ShapeSetFormat& format) {
  return FilesOfSet(path, format, !format.prjPath.empty());
}

std::string PathOfRole(const std::vector<SetFile>& files, SetFileRole role) {
  for (const SetFile& file : files)
    if (file.role == role) return file.path;
  return {};
}

namespace {

// How a write ended: the file that failed and the system's code (or a shape_error code); code
// 0 when every file is in place.
struct WriteOutcome {
  std::string file;
  int code = 0;
};

// One file of the set being written under its temporary name.
struct PendingFile {
  explicit PendingFile(const SetFile& set_file) : file(set_file), row(RowOf(set_file.role)) {}
  const SetFile& file;
  const SetFileRow& row;
  platform::ReplacementFile replacement;
};

// Both headers state their file's length in 16-bit words in a signed 32-bit field, and the
// index entries state offsets the same way: a set larger than that cannot be written.
bool TooLarge(const SetContent& content) {
  return kHeaderBytes + content.RecordBytes() * content.count >
         2 * static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

// Puts the written files in place in commit order. First the file committed last is marked
// complete and the base name's other tables (roads.Dbf beside roads.dbf) are moved aside, so
// that the set keeps one table. When a file cannot replace its final name, the files replaced
// so far and the tables moved aside are put back, in the reverse order, so that any earlier
// set of that name stays as it was. A run killed meanwhile leaves its complete temporaries,
// from which the next write of that set finishes it (see platform::RemoveLeftovers).
WriteOutcome CommitSet(std::deque<PendingFile>& pending, const std::vector<SetFile>& files,
                       const platform::ReplacementRun& run) {
  std::vector<PendingFile*> order;
  for (PendingFile& file : pending) order.push_back(&file);
  std::stable_sort(order.begin(), order.end(),
                   [](const PendingFile* a, const PendingFile* b) { return a->row.commitOrder < b->row.commitOrder; });
  if (int rc = order.back()->replacement.MarkComplete()) return {order.back()->file.path, rc};
  std::deque<platform::RemovedFile> removed;
  std::vector<platform::ReplacementFile*> replaced;
  const auto undo = [&](const std::string& file, int code) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) (*it)->Restore();
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) it->Restore();
    return WriteOutcome{file, code};
  };
  for (const SetFile& other : files) {
    if (other.role != SetFileRole::kOtherTable) continue;
    if (int rc = removed.emplace_back().Remove(other.path, run)) {
      removed.pop_back();
      return undo(other.path, rc);
    }
  }
  for (PendingFile* file : order) {
    if (int rc = file->replacement.Commit(true)) return undo(file->file.path, rc);
    replaced.push_back(&file->replacement);
  }
  return {};
}

// Writes each file of the set under a temporary name beside its final name, then puts them
// in place together (CommitSet). A failure removes the temporaries and leaves what stood at
// the final names as it was.
WriteOutcome WriteSet(const std::vector<SetFile>& files, const SetContent& content) {
  if (TooLarge(content)) return {PathOfRole(files, SetFileRole::kMain), shape_error::kSetTooLarge};
  const platform::ReplacementRun run = platform::NewReplacementRun();
  const PointSetWriter writer(content);
  std::deque<PendingFile> pending;
  for (const SetFile& file : files) {
    if (file.role == SetFileRole::kOtherTable) continue;
    PendingFile& written = pending.emplace_back(file);
    if (int rc = written.replacement.Begin(file.path, run)) return {file.path, rc};
    if (int rc = (writer.*written.row.write)(written.replacement.TempPath())) return {file.path, rc};
  }
  return CommitSet(pending, files, run);
}

}  // namespace

namespace {

// The header values a write states besides the box that AddPoint widened: the type of the
// records and, for PointZ, the range of their Z (left 0 when there are no points).
void StoreHeaderValues(std::byte* header, const SetContent& content) {
  WriteLE32(header + kShapeTypeAt, content.type);
  if (content.withZ && content.count > 0) {
    WriteLEDouble(header + kZminAt, content.minZ);
    WriteLEDouble(header + kZmaxAt, content.maxZ);
  }
}

}  // namespace

// The gathered points and what the write format keeps of them. For the types 3, 5 and 8 no
// points are gathered, so the main and index files hold only their headers (with that type)
// and the table no records.
SetContent TShapeFile::ContentToWrite() const {
  const ShapeSetFormat& format = write_format_;
  const PointExtras* extras = extras_.get();
  SetContent content;
  content.header = write_header_->data();
  content.count = shape_type_ == shape_type::kPoint ? static_cast<std::uint64_t>(points_added_) : 0;
  content.xy = content.count > 0 ? point_store_->Data() : nullptr;
  content.withZ = shape_type_ == shape_type::kPoint && format.z && extras != nullptr;
  content.withColumns = format.allColumns && extras != nullptr;
  content.withNames = format.keepNames && extras != nullptr;
  if (extras != nullptr) {
    content.z = extras->z;
    content.minZ = extras->minZ;
    content.maxZ = extras->maxZ;
    content.used = extras->used;
    content.image = extras->image;
    content.names = extras->names;
    content.nameSizes = extras->nameSizes;
  }
  content.type = content.withZ ? shape_type::kPointZ : shape_type_;
  content.contentBytes = content.withZ ? kPointZContentBytes : kPointContentBytes;
  content.projection = projection_;
  return content;
}

bool TShapeFile::WriteAll(const std::string& path) {
  // Leftovers of killed runs go before the table is chosen: finishing a set may put one in
  // place.
  RemoveSetLeftovers(path);
  const SetContent content = ContentToWrite();
  StoreHeaderValues(write_header_->data(), content);
  const WriteOutcome outcome = WriteSet(FilesOfSet(path, write_format_, !projection_.empty()), content);
  write_error_file_ = outcome.file;
  last_error_ = outcome.code;
  return outcome.code == 0;
}

}  // namespace lodrin
