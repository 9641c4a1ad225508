// The point shape file set writer of TShapeFile's write state.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/byte_file.h"
#include "platform/errors.h"
#include "platform/replace_file.h"
#include "shape/Shape.h"

namespace lodrin {

namespace {

constexpr std::int32_t kPointContentWords = 10;  // type + X + Y = 20 bytes
constexpr std::uint64_t kPointRecordBytes = 28;  // record header + content
constexpr std::uint64_t kIndexEntryBytes = 8;
constexpr std::uint8_t kNameFieldLength = 9;
// Records formatted before they go to their files together.
constexpr std::uint64_t kChunkRecords = 4096;

// CloseTable on a way out that already failed: its own outcome no longer matters.
void CloseQuietly(GS_dBase_DB& table) noexcept {
  try {
    table.CloseTable();
  } catch (...) {
  }
}

}  // namespace

std::string TablePathFor(const std::string& path) {
  const std::string exact = ReplaceExtension(path, ".DBF");
  std::error_code ec;
  if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found) return exact;
  // The folder and the base name as the path spells them; the table's spelling is ".DBF" in
  // any letter case. Of several, the first in byte order is taken.
  const std::string stemPath = exact.substr(0, exact.size() - 4);
  const std::size_t nameAt = stemPath.find_last_of("/\\:") + 1;  // 0 when there is no folder
  const std::string stem = stemPath.substr(nameAt);
  const std::filesystem::path dir = nameAt == 0 ? std::filesystem::path(".") : std::filesystem::path(stemPath.substr(0, nameAt));
  std::string found;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != stem.size() + 4 || !name.starts_with(stem) || UpperAscii(name.substr(stem.size())) != ".DBF")
      continue;
    if (found.empty() || name.substr(stem.size()) < found) found = name.substr(stem.size());
  }
  return found.empty() ? exact : stemPath + found;
}

std::vector<std::string> ShapeSetFiles(const std::string& path) {
  return {ReplaceExtension(path, ".shp"), ReplaceExtension(path, ".shx"), TablePathFor(path)};
}

// Writes the three files; false at the first input/output failure, with the file and the
// system's code of that failure kept (WriteErrorFile, LastError).
//
// Each file is written under a temporary name beside its final name and the three replace
// their final names only when all of them have been written and closed: the table first, the
// main file last, so that a reader never pairs a new main file with an old index or table.
// A failure removes the temporaries and leaves any earlier set of that name as it was.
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
  const std::string shpPath = ReplaceExtension(path, ".shp");
  const std::string shxPath = ReplaceExtension(path, ".shx");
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
  if (kHeaderSize + kPointRecordBytes * n >
      2 * static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return fail(shpPath, shape_error::kSetTooLarge);

  platform::ReplacementFile shp, shx, dbf;
  GS_dBase_DB table("");
  bool ok = false;
  try {
    ok = [&] {
      if (int rc = shp.Begin(shpPath)) return fail(shpPath, rc);
      if (int rc = shx.Begin(shxPath)) return fail(shxPath, rc);
      // CreateTable gives its path the extension ".DBF", which the temporary name has.
      if (int rc = dbf.Begin(dbfPath, ".DBF")) return fail(dbfPath, rc);
      platform::ByteFile main_file, index_file;
      if (int rc = main_file.Create(shp.TempPath())) return fail(shpPath, rc);
      if (int rc = index_file.Create(shx.TempPath())) return fail(shxPath, rc);

      table.CreateTable(dbf.TempPath(), {FieldDescriptor::Make("NAME", 'C', 1, kNameFieldLength)}, 1);
      if (int rc = table.LastResult()) return fail(dbfPath, rc);
      table.OpenTable();
      if (int rc = table.LastResult()) return fail(dbfPath, rc);
      if (table.RecordBuffer().size() < 2 || table.Fields().empty()) return fail(dbfPath, platform::kNotOpen);
      // The field starts after the deletion flag.
      GS_dBase_FL_C name_field(table.Fields()[0], table.RecordBuffer().subspan(1));
      name_field.SetFieldNo(1);

      std::byte* header = write_header_->data();
      WriteLE32(header + 32, shape_type_);

      WriteBE32(header + 24, static_cast<std::int32_t>((kHeaderSize + kPointRecordBytes * n) / 2));
      if (int rc = main_file.Write(header, kHeaderSize)) return fail(shpPath, rc);
      // Records are formatted a chunk at a time and each chunk goes to its file in one write:
      // the main records, then the table records, whose NAME field the field accessor fills.
      const std::span<std::byte> tableRecord = table.RecordBuffer();
      const std::size_t tableBytes = tableRecord.size();
      const std::uint64_t chunkRecords = std::min<std::uint64_t>(n, kChunkRecords);
      std::vector<std::byte> records(static_cast<std::size_t>(chunkRecords * kPointRecordBytes));
      std::vector<std::byte> rows(static_cast<std::size_t>(chunkRecords) * tableBytes);
      const std::byte* stored = n > 0 ? point_store_->Data() : nullptr;  // X, Y of every point
      char name[16];
      for (std::uint64_t first = 0; first < n; first += chunkRecords) {
        const std::uint64_t count = std::min(chunkRecords, n - first);
        for (std::uint64_t k = 0; k < count; ++k) {
          const auto number = static_cast<std::int32_t>(first + k + 1);
          std::byte* record = records.data() + kPointRecordBytes * k;
          WriteBE32(record, number);
          WriteBE32(record + 4, kPointContentWords);
          WriteLE32(record + 8, shape_type_);
          std::memcpy(record + 12, stored + 16 * (first + k), 16);
          name_field.PutString(std::string_view(name, std::to_chars(name, name + sizeof name, number).ptr));
          tableRecord[0] = std::byte{' '};  // a live record
          std::memcpy(rows.data() + tableBytes * k, tableRecord.data(), tableBytes);
        }
        if (int rc = main_file.Write(records.data(), static_cast<std::size_t>(count * kPointRecordBytes)))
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
          WriteBE32(entry, static_cast<std::int32_t>((kHeaderSize + kPointRecordBytes * (first + k)) / 2));
          WriteBE32(entry + 4, kPointContentWords);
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
  // The files replaced so far are put back when a later one cannot be replaced.
  if (int rc = dbf.Commit(true)) return fail(dbfPath, rc);
  if (int rc = shx.Commit(true)) {
    dbf.Restore();
    return fail(shxPath, rc);
  }
  if (int rc = shp.Commit(true)) {
    shx.Restore();
    dbf.Restore();
    return fail(shpPath, rc);
  }
  return true;
}

}  // namespace lodrin
