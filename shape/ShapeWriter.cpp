// The point shape file set writer of TShapeFile's write state.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/byte_file.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "shape/Shape.h"

namespace lodrin {

namespace {

constexpr std::uint64_t kRecordHeaderBytes = 8;
constexpr std::uint64_t kPointContentBytes = 20;   // type + X + Y
constexpr std::uint64_t kPointZContentBytes = 28;  // type + X + Y + Z (no M, so readers see no measures)
constexpr std::uint64_t kIndexEntryBytes = 8;
constexpr std::uint8_t kNameFieldLength = 9;
// The numeric fields of the image coordinates: N(24,3).
constexpr std::uint8_t kImageFieldLength = ShapeSetFormat::kImageFieldLength;
constexpr std::uint8_t kImageFieldDecimals = ShapeSetFormat::kImageFieldDecimals;
// Header offsets of the Z and M ranges.
constexpr std::size_t kZminAt = 68;
constexpr std::size_t kZmaxAt = 76;
// Records formatted before they go to their files together.
constexpr std::uint64_t kChunkRecords = 4096;

// CloseTable on a way out that already failed: its own outcome no longer matters.
void CloseQuietly(GS_dBase_DB& table) noexcept {
  try {
    table.CloseTable();
  } catch (...) {
  }
}

// A number right-aligned in a numeric field of kImageFieldLength bytes with 3 decimals; a value
// whose text does not fit fills the field with asterisks, as dBase does for an overflow.
void PutNumber(std::byte* field, double value) {
  char text[kImageFieldLength];
  std::byte* end = field + kImageFieldLength;
  const std::size_t size = ImageFieldText(value, text);
  if (size == 0) {
    std::fill(field, end, std::byte{'*'});
    return;
  }
  std::fill(field, end - size, std::byte{' '});
  std::memcpy(end - size, text, size);
}

// The length of the UTF-8 sequence that lead starts; 0 for a byte no sequence starts with.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether text is valid UTF-8: whole sequences, no overlong forms, surrogates or code points
// beyond U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 0 || length > text.size() - i) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if (length > 1) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
          (lead == 0xF4 && second > 0x8F))
        return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::string_view FitNameField(std::string_view name) {
  if (name.size() <= ShapeSetFormat::kMaxNameField) return name;
  std::size_t cut = ShapeSetFormat::kMaxNameField;
  if (IsValidUtf8(name)) {
    // Back to the first byte of the character the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  return name.substr(0, cut);
}

std::size_t ImageFieldText(double value, char* text) {
  if (!std::isfinite(value)) return 0;
  const auto [last, ec] =
      std::to_chars(text, text + kImageFieldLength, value, std::chars_format::fixed, kImageFieldDecimals);
  return ec == std::errc() ? static_cast<std::size_t>(last - text) : 0;
}

namespace {

// The spellings of ".dbf" in every letter case present for path's base name, in the folder's
// order.
std::vector<std::string> TableSpellings(const std::string& path) {
  const std::string stemPath = ReplaceExtension(path, "");
  const std::size_t nameAt = stemPath.find_last_of("/\\:") + 1;  // 0 when there is no folder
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

void RemoveSetLeftovers(const std::string& path) {
  std::vector<std::string> finals{ReplaceExtension(path, ".shp"), ReplaceExtension(path, ".shx"),
                                  ReplaceExtension(path, ".prj")};
  // The table in any spelling: a killed run may have moved one aside.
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
  const std::string table = TablePathFor(path);
  std::vector<SetFile> files{{SetFileRole::kMain, ReplaceExtension(path, ".shp")},
                             {SetFileRole::kIndex, ReplaceExtension(path, ".shx")},
                             {SetFileRole::kTable, table}};
  for (std::string& other : OtherTables(path, table)) files.push_back({SetFileRole::kOtherTable, std::move(other)});
  if (!format.prjPath.empty()) files.push_back({SetFileRole::kProjection, ReplaceExtension(path, ".prj")});
  return files;
}

std::string PathOfRole(const std::vector<SetFile>& files, SetFileRole role) {
  for (const SetFile& file : files)
    if (file.role == role) return file.path;
  return {};
}

// Writes the files of the set; false at the first input/output failure, with the file and the
// system's code of that failure kept (WriteErrorFile, LastError).
//
// Each file is written under a temporary name beside its final name and they replace their
// final names only when all of them have been written and closed: the table first, then the
// .prj, the index and the main file last, so that a reader never pairs a new main file with an
// old index or table. Before that, the main file's temporary is marked complete and the
// table's other spellings (roads.Dbf beside roads.dbf) are moved aside, so the set keeps one
// table. A failure removes the temporaries and puts back what was replaced, so any earlier set
// of that name stays as it was. A run killed while it puts the set in place leaves its
// complete temporaries: the next write of that set finishes the set from them (see
// platform::RemoveLeftovers) before it starts.
//
// Besides the result codes of the shape files, the table's own LastResult is checked after
// each of its steps: a table that could not be created, opened, filled or closed is a failed
// conversion, not a success with a missing or short .DBF.
//
// For the types 3, 5 and 8 no points are gathered, so the main and index files hold only their
// headers (with that type) and the table no records; the result then says whether these were
// written.
bool TShapeFile::WriteAll(const std::string& path) {
  const bool points = shape_type_ == shape_type::kPoint;
  const std::uint64_t n = points ? static_cast<std::uint64_t>(points_added_) : 0;
  const ShapeSetFormat& format = write_format_;
  const PointExtras* extras = extras_.get();
  const bool withZ = points && format.z && extras != nullptr;
  const bool withColumns = format.allColumns && extras != nullptr;
  const bool withNames = format.keepNames && extras != nullptr;
  const bool withProjection = !projection_.empty();
  const std::int32_t writtenType = withZ ? shape_type::kPointZ : shape_type_;
  const std::uint64_t contentBytes = withZ ? kPointZContentBytes : kPointContentBytes;
  const std::uint64_t recordBytes = kRecordHeaderBytes + contentBytes;
  const auto contentWords = static_cast<std::int32_t>(contentBytes / 2);
  const std::string shpPath = ReplaceExtension(path, ".shp");
  const std::string shxPath = ReplaceExtension(path, ".shx");
  const std::string prjPath = ReplaceExtension(path, ".prj");
  // Leftovers of killed runs go before the table is chosen: finishing a set may put one in
  // place.
  RemoveSetLeftovers(path);
  const std::string dbfPath = TablePathFor(path);
  last_error_ = 0;
  write_error_file_.clear();
  const auto fail = [this](const std::string& file, int code) {
    write_error_file_ = file;
    last_error_ = code;
    return false;
  };
  // Both headers state their file's length in 16-bit words in a signed 32-bit field, and the
  // index entries state offsets the same way: a set larger than that cannot be written.
  if (kHeaderSize + recordBytes * n > 2 * static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return fail(shpPath, shape_error::kSetTooLarge);

  // The table's fields: NAME, and with the columns USED, IMAGE_X and IMAGE_Y after it.
  std::uint8_t nameLength = kNameFieldLength;
  if (withNames)
    for (const std::uint8_t size : extras->nameSizes) nameLength = std::max(nameLength, size);
  std::vector<FieldDescriptor> fields{FieldDescriptor::Make("NAME", 'C', 1, nameLength)};
  const std::int32_t usedAt = 1 + nameLength;
  const std::int32_t imageXAt = usedAt + 3;
  const std::int32_t imageYAt = imageXAt + kImageFieldLength;
  if (withColumns) {
    fields.push_back(FieldDescriptor::Make("USED", 'C', usedAt, 3));
    fields.push_back(FieldDescriptor::Make("IMAGE_X", 'N', imageXAt, kImageFieldLength, kImageFieldDecimals));
    fields.push_back(FieldDescriptor::Make("IMAGE_Y", 'N', imageYAt, kImageFieldLength, kImageFieldDecimals));
  }
  const auto fieldCount = static_cast<std::int16_t>(fields.size());

  platform::ReplacementFile shp, shx, dbf, prj;
  const platform::ReplacementRun run = platform::NewReplacementRun();
  GS_dBase_DB table("");
  bool ok = false;
  try {
    ok = [&] {
      if (int rc = shp.Begin(shpPath, run)) return fail(shpPath, rc);
      if (int rc = shx.Begin(shxPath, run)) return fail(shxPath, rc);
      if (int rc = dbf.Begin(dbfPath, run)) return fail(dbfPath, rc);
      if (withProjection) {
        if (int rc = prj.Begin(prjPath, run)) return fail(prjPath, rc);
      platform::ByteFile prj_file;
        if (int rc = prj_file.Create(prj.TempPath())) return fail(prjPath, rc);
        if (int rc = prj_file.Write(projection_.data(), projection_.size())) return fail(prjPath, rc);
        if (int rc = prj_file.Close()) return fail(prjPath, rc);
      }
      platform::ByteFile main_file, index_file;
      if (int rc = main_file.Create(shp.TempPath())) return fail(shpPath, rc);
      if (int rc = index_file.Create(shx.TempPath())) return fail(shxPath, rc);

      table.CreateTableNamed(dbf.TempPath(), std::move(fields), fieldCount);
      if (int rc = table.LastResult()) return fail(dbfPath, rc);
      table.OpenTable();
      if (int rc = table.LastResult()) return fail(dbfPath, rc);
      const std::span<std::byte> tableRecord = table.RecordBuffer();
      const std::size_t tableBytes = tableRecord.size();
      const std::size_t neededBytes = static_cast<std::size_t>(withColumns ? imageYAt + kImageFieldLength : usedAt);
      if (tableBytes < neededBytes || table.Fields().size() != static_cast<std::size_t>(fieldCount))
        return fail(dbfPath, platform::kNotOpen);
      // The field starts after the deletion flag.
      GS_dBase_FL_C name_field(table.Fields()[0], tableRecord.subspan(1));
      name_field.SetFieldNo(1);

      std::byte* header = write_header_->data();
      WriteLE32(header + 32, writtenType);
      if (withZ && n > 0) {
        WriteLEDouble(header + kZminAt, extras->minZ);
        WriteLEDouble(header + kZmaxAt, extras->maxZ);
      }

      WriteBE32(header + 24, static_cast<std::int32_t>((kHeaderSize + recordBytes * n) / 2));
      if (int rc = main_file.Write(header, kHeaderSize)) return fail(shpPath, rc);
      // Records are formatted a chunk at a time and each chunk goes to its file in one write:
      // the main records, then the table records, whose NAME field the field accessor fills.
      const std::uint64_t chunkRecords = std::min<std::uint64_t>(n, kChunkRecords);
      std::vector<std::byte> records(static_cast<std::size_t>(chunkRecords * recordBytes));
      std::vector<std::byte> rows(static_cast<std::size_t>(chunkRecords) * tableBytes);
      const std::byte* stored = n > 0 ? point_store_->Data() : nullptr;  // X, Y of every point
      const char* nameBytes = withNames ? extras->names.data() : nullptr;
      char number[16];
      for (std::uint64_t first = 0; first < n; first += chunkRecords) {
        const std::uint64_t count = std::min(chunkRecords, n - first);
        for (std::uint64_t k = 0; k < count; ++k) {
          const std::uint64_t i = first + k;
          const auto recordNumber = static_cast<std::int32_t>(i + 1);
          std::byte* record = records.data() + recordBytes * k;
          WriteBE32(record, recordNumber);
          WriteBE32(record + 4, contentWords);
          WriteLE32(record + 8, writtenType);
          std::memcpy(record + 12, stored + 16 * i, 16);
          if (withZ) WriteLEDouble(record + 28, extras->z[i]);
          if (withNames) {
            const std::size_t size = extras->nameSizes[i];
            name_field.PutString(std::string_view(nameBytes, size));
            nameBytes += size;
          } else {
            name_field.PutString(std::string_view(number, std::to_chars(number, number + sizeof number, recordNumber).ptr));
          }
          if (withColumns) {
            std::memcpy(tableRecord.data() + usedAt, extras->used[i] != 0 ? "Yes" : "No ", 3);
            PutNumber(tableRecord.data() + imageXAt, extras->image[2 * i]);
            PutNumber(tableRecord.data() + imageYAt, extras->image[2 * i + 1]);
          }
          tableRecord[0] = std::byte{' '};  // a live record
          std::memcpy(rows.data() + tableBytes * k, tableRecord.data(), tableBytes);
        }
        if (int rc = main_file.Write(records.data(), static_cast<std::size_t>(count * recordBytes)))
          return fail(shpPath, rc);
        table.AppendRecords(std::span<const std::byte>(rows).first(static_cast<std::size_t>(count) * tableBytes));
        if (int rc = table.LastResult()) return fail(dbfPath, rc);
      }

      WriteBE32(header + 24, static_cast<std::int32_t>((kHeaderSize + kIndexEntryBytes * n) / 2));
      if (int rc = index_file.Write(header, kHeaderSize)) return fail(shxPath, rc);
      for (std::uint64_t first = 0; first < n; first += chunkRecords) {
        const std::uint64_t count = std::min(chunkRecords, n - first);
        for (std::uint64_t k = 0; k < count; ++k) {
          std::byte* entry = records.data() + kIndexEntryBytes * k;
          WriteBE32(entry, static_cast<std::int32_t>((kHeaderSize + recordBytes * (first + k)) / 2));
          WriteBE32(entry + 4, contentWords);
        }
        if (int rc = index_file.Write(records.data(), static_cast<std::size_t>(count * kIndexEntryBytes)))
          return fail(shxPath, rc);
      }

      if (int rc = main_file.Close()) return fail(shpPath, rc);
      if (int rc = index_file.Close()) return fail(shxPath, rc);
      // The close brings the table's record count and end mark up to date; without it the
      // .DBF would not hold the records just written.
      table.CloseTable();
      if (int rc = table.LastResult()) return fail(dbfPath, rc);
      return true;
    }();
  } catch (const EInOutError& error) {
    ok = fail(dbfPath, error.Code());
  } catch (...) {
    CloseQuietly(table);
    throw;
  }
  if (!ok) {
    CloseQuietly(table);
    return false;
  }
  // The files replaced so far are put back, in the reverse order, when a later one cannot be
  // replaced.
  if (int rc = shp.MarkComplete()) return fail(shpPath, rc);
  std::deque<platform::RemovedFile> removed;
  std::vector<platform::ReplacementFile*> replaced;
  const auto undo = [&](const std::string& file, int code) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) (*it)->Restore();
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) it->Restore();
    return fail(file, code);
  };
  for (const std::string& other : OtherTables(path, dbfPath)) {
    if (int rc = removed.emplace_back().Remove(other, run)) {
      removed.pop_back();
      return undo(other, rc);
    }
  }
  const std::pair<platform::ReplacementFile*, const std::string*> order[] = {
      {&dbf, &dbfPath}, {withProjection ? &prj : nullptr, &prjPath}, {&shx, &shxPath}, {&shp, &shpPath}};
  for (const auto& [file, name] : order) {
    if (file == nullptr) continue;
    if (int rc = file->Commit(true)) return undo(*name, rc);
    replaced.push_back(file);
  }
  return true;
}

}  // namespace lodrin
