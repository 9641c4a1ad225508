// The point shape file set writer of TShapeFile's write state.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/byte_file.h"
#include "platform/errors.h"
#include "shape/Shape.h"

namespace lodrin {

namespace {

constexpr std::int32_t kPointContentWords = 10;  // type + X + Y = 20 bytes
constexpr std::uint64_t kPointRecordBytes = 28;  // record header + content
constexpr std::uint64_t kIndexEntryBytes = 8;
constexpr std::uint8_t kNameFieldLength = 9;

// CloseTable on a way out that already failed: its own outcome no longer matters.
void CloseQuietly(GS_dBase_DB& table) noexcept {
  try {
    table.CloseTable();
  } catch (...) {
  }
}

}  // namespace

// Writes the three files; false at the first input/output failure. What was written before it
// stays on disk; nothing is deleted.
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
  // Both headers state their file's length in 16-bit words in a signed 32-bit field, and the
  // index entries state offsets the same way: a set larger than that cannot be written.
  if (kHeaderSize + kPointRecordBytes * n >
      2 * static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return false;

  GS_dBase_DB table("");
  bool ok = false;
  try {
    ok = [&] {
      platform::ByteFile main_file, index_file;
      if (main_file.Create(ReplaceExtension(path, ".shp")) != 0) return false;
      if (index_file.Create(ReplaceExtension(path, ".shx")) != 0) return false;

      // CreateTable turns the extension into ".DBF".
      table.CreateTable(ReplaceExtension(path, ".dbf"),
                        {FieldDescriptor::Make("NAME", 'C', 1, kNameFieldLength)}, 1);
      if (table.LastResult() != 0) return false;
      table.OpenTable();
      if (table.LastResult() != 0 || table.RecordBuffer().size() < 2 || table.Fields().empty()) return false;
      // The field starts after the deletion flag.
      GS_dBase_FL_C name_field(table.Fields()[0], table.RecordBuffer().subspan(1));
      name_field.SetFieldNo(1);

      std::byte* header = write_header_->data();
      WriteLE32(header + 32, shape_type_);

      WriteBE32(header + 24, static_cast<std::int32_t>((kHeaderSize + kPointRecordBytes * n) / 2));
      if (main_file.Write(header, kHeaderSize) != 0) return false;
      std::array<std::byte, kPointRecordBytes> record{};
      WriteBE32(record.data() + 4, kPointContentWords);
      WriteLE32(record.data() + 8, shape_type_);
      const std::byte* stored = n > 0 ? point_store_->Data() : nullptr;  // X, Y of every point
      char name[16];
      for (std::uint64_t i = 0; i < n; ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        WriteBE32(record.data(), number);
        std::memcpy(record.data() + 12, stored + 16 * i, 16);
        if (main_file.Write(record.data(), record.size()) != 0) return false;

        name_field.PutString(std::string_view(name, std::to_chars(name, name + sizeof name, number).ptr));
        table.AppendRecord();
        if (table.LastResult() != 0) return false;
        table.WriteRecord();
        if (table.LastResult() != 0) return false;
      }

      WriteBE32(header + 24, static_cast<std::int32_t>((kHeaderSize + kIndexEntryBytes * n) / 2));
      if (index_file.Write(header, kHeaderSize) != 0) return false;
      std::array<std::byte, kIndexEntryBytes> entry{};
      for (std::uint64_t i = 0; i < n; ++i) {
        WriteBE32(entry.data(), static_cast<std::int32_t>((kHeaderSize + kPointRecordBytes * i) / 2));
        WriteBE32(entry.data() + 4, kPointContentWords);
        if (index_file.Write(entry.data(), entry.size()) != 0) return false;
      }

      if (main_file.Close() != 0) return false;
      return index_file.Close() == 0;
    }();
  } catch (const EInOutError&) {
    ok = false;
  } catch (...) {
    CloseQuietly(table);
    throw;
  }

  if (!ok) {
    CloseQuietly(table);
    return false;
  }
  // The close brings the table's record count and end mark up to date; without it the .DBF
  // would not hold the records just written.
  try {
    table.CloseTable();
  } catch (const EInOutError&) {
    return false;
  }
  return table.LastResult() == 0;
}

}  // namespace lodrin
