// The writers of the files of a point set, and the rules of its table's NAME and image fields.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/byte_file.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "shape/PointSetWriter.h"
#include "shape/Shape.h"
#include "shape/ShapeLayout.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {

using namespace shape_layout;

// The NAME field when it holds record numbers, and its least width when it holds names.
constexpr std::uint8_t kNameFieldLength = 9;
constexpr std::uint8_t kUsedFieldLength = 3;  // "Yes" or "No"
// The numeric fields of the image coordinates: N(24,3).
constexpr std::uint8_t kImageFieldLength = ShapeSetFormat::kImageFieldLength;
constexpr std::uint8_t kImageFieldDecimals = ShapeSetFormat::kImageFieldDecimals;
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
  // The fixed writer of the GCP file: std::to_chars' fixed text, from digit tables for the
  // common magnitudes.
  static_assert(kImageFieldDecimals <= kMaxDecimals);
  char buffer[kMaxFixedChars];
  const auto length = static_cast<std::size_t>(WriteFixed(buffer, value, kImageFieldDecimals) - buffer);
  if (length > kImageFieldLength) return 0;
  std::memcpy(text, buffer, length);
  return length;
}

std::uint64_t SetContent::RecordBytes() const noexcept { return kRecordHeaderBytes + contentBytes; }

namespace {

// A file holding exactly these bytes.
int WriteBytes(const std::string& path, std::string_view bytes) {
  platform::ByteFile file;
  if (int rc = file.Create(path)) return rc;
  if (int rc = file.Write(bytes.data(), bytes.size())) return rc;
  return file.Close();
}

// The 100-byte header with the length of a file of fileBytes.
int WriteHeader(platform::ByteFile& file, const std::byte* header, std::uint64_t fileBytes) {
  std::array<std::byte, kHeaderBytes> bytes;
  std::memcpy(bytes.data(), header, kHeaderBytes);
  WriteBE32(bytes.data() + kFileLengthAt, static_cast<std::int32_t>(fileBytes / 2));
  return file.Write(bytes.data(), bytes.size());
}

// Writes count items of itemBytes each, which format(i, out) puts at out, a chunk of items at
// a time: each chunk goes to the file in one write.
template <class Format>
int WriteInChunks(platform::ByteFile& file, std::uint64_t count, std::uint64_t itemBytes, Format format) {
  const std::uint64_t chunk = std::min(count, kChunkRecords);
  std::vector<std::byte> buffer(static_cast<std::size_t>(chunk * itemBytes));
  for (std::uint64_t first = 0; first < count; first += chunk) {
    const std::uint64_t items = std::min(chunk, count - first);
    for (std::uint64_t k = 0; k < items; ++k) format(first + k, buffer.data() + itemBytes * k);
    if (int rc = file.Write(buffer.data(), static_cast<std::size_t>(items * itemBytes))) return rc;
  }
  return 0;
}

// The table's fields: NAME, as wide as the longest kept name and at least kNameFieldLength,
// and with the columns USED, IMAGE_X and IMAGE_Y after it. A field's position counts the
// record's deletion flag as byte 0.
struct TableLayout {
  std::vector<FieldDescriptor> fields;
  std::int32_t usedAt = 0;
  std::int32_t imageXAt = 0;
  std::int32_t imageYAt = 0;
  std::size_t recordBytes = 0;  // the least a record of these fields takes
};

TableLayout MakeTableLayout(const SetContent& content) {
  std::uint8_t nameLength = kNameFieldLength;
  if (content.withNames)
    for (const std::uint8_t size : content.nameSizes) nameLength = std::max(nameLength, size);
  TableLayout layout;
  layout.fields.push_back(FieldDescriptor::Make("NAME", 'C', 1, nameLength));
  layout.usedAt = 1 + nameLength;
  layout.imageXAt = layout.usedAt + kUsedFieldLength;
  layout.imageYAt = layout.imageXAt + kImageFieldLength;
  layout.recordBytes = static_cast<std::size_t>(layout.usedAt);
  if (content.withColumns) {
    layout.fields.push_back(FieldDescriptor::Make("USED", 'C', layout.usedAt, kUsedFieldLength));
    layout.fields.push_back(
        FieldDescriptor::Make("IMAGE_X", 'N', layout.imageXAt, kImageFieldLength, kImageFieldDecimals));
    layout.fields.push_back(
        FieldDescriptor::Make("IMAGE_Y", 'N', layout.imageYAt, kImageFieldLength, kImageFieldDecimals));
    layout.recordBytes = static_cast<std::size_t>(layout.imageYAt + kImageFieldLength);
  }
  return layout;
}

// Fills the table's records a chunk at a time from one record buffer, whose NAME field the
// field accessor fills.
class TableRows {
 public:
  TableRows(const SetContent& content, const TableLayout& layout, GS_dBase_DB& table)
      : content_(content), layout_(layout), table_(table), record_(table.RecordBuffer()),
        name_field_(table.Fields()[0], record_.subspan(1)), next_name_(content.names.data()) {
    name_field_.SetFieldNo(1);
  }

  // Appends every record; 0 or the table's LastResult of the step that failed.
  int AppendAll() {
    const std::uint64_t n = content_.count;
    const std::uint64_t chunk = std::min(n, kChunkRecords);
    const std::size_t rowBytes = record_.size();
    std::vector<std::byte> rows(static_cast<std::size_t>(chunk) * rowBytes);
    for (std::uint64_t first = 0; first < n; first += chunk) {
      const std::uint64_t count = std::min(chunk, n - first);
      for (std::uint64_t k = 0; k < count; ++k) {
        Fill(first + k);
        std::memcpy(rows.data() + rowBytes * k, record_.data(), rowBytes);
      }
      table_.AppendRecords(std::span<const std::byte>(rows).first(static_cast<std::size_t>(count) * rowBytes));
      if (int rc = table_.LastResult()) return rc;
    }
    return 0;
  }

 private:
  // Record i in the record buffer: its name (or number) and columns, marked live.
  void Fill(std::uint64_t i) {
    if (content_.withNames) {
      const std::size_t size = content_.nameSizes[i];
      name_field_.PutString(std::string_view(next_name_, size));
      next_name_ += size;
    } else {
      char number[16];
      const auto recordNumber = static_cast<std::int32_t>(i + 1);
      name_field_.PutString(std::string_view(
          number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, recordNumber).ptr - number)));
    }
    if (content_.withColumns) {
      std::memcpy(record_.data() + layout_.usedAt, content_.used[i] != 0 ? "Yes" : "No ", kUsedFieldLength);
      PutNumber(record_.data() + layout_.imageXAt, content_.image[2 * i]);
      PutNumber(record_.data() + layout_.imageYAt, content_.image[2 * i + 1]);
    }
    record_[0] = std::byte{' '};  // a live record
  }

  const SetContent& content_;
  const TableLayout& layout_;
  GS_dBase_DB& table_;
  std::span<std::byte> record_;
  GS_dBase_FL_C name_field_;
  const char* next_name_;
};

// Creates, fills and closes the table at path; 0 or the failed step's code. Besides the
// failures the table raises, its own LastResult is checked after each step: a table that could
// not be created, opened, filled or closed fails the write instead of leaving a short .DBF.
int FillTable(GS_dBase_DB& table, const SetContent& content, const std::string& path) {
  TableLayout layout = MakeTableLayout(content);
  const auto fieldCount = static_cast<std::int16_t>(layout.fields.size());
  table.CreateTableNamed(path, std::move(layout.fields), fieldCount);
  if (int rc = table.LastResult()) return rc;
  table.OpenTable();
  if (int rc = table.LastResult()) return rc;
  if (table.RecordBuffer().size() < layout.recordBytes || table.Fields().size() != static_cast<std::size_t>(fieldCount))
    return platform::kNotOpen;
  if (int rc = TableRows(content, layout, table).AppendAll()) return rc;
  // The close brings the table's record count and end mark up to date; without it the .DBF
  // would not hold the records just written.
  table.CloseTable();
  return table.LastResult();
}

}  // namespace

// The main file: the header, then record i (from 0) with its record header (number i + 1,
// content length), its type, X and Y, and Z for PointZ.
int PointSetWriter::WriteMain(const std::string& path) const {
  platform::ByteFile file;
  if (int rc = file.Create(path)) return rc;
  const SetContent& c = content_;
  const std::uint64_t recordBytes = c.RecordBytes();
  if (int rc = WriteHeader(file, c.header, kHeaderBytes + recordBytes * c.count)) return rc;
  const auto contentWords = static_cast<std::int32_t>(c.contentBytes / 2);
  const auto format = [&c, contentWords](std::uint64_t i, std::byte* record) {
    WriteBE32(record + kRecordNumberAt, static_cast<std::int32_t>(i + 1));
    WriteBE32(record + kContentLengthAt, contentWords);
    std::byte* content = record + kRecordHeaderBytes;
    WriteLE32(content, c.type);
    std::memcpy(content + kPointXAt, c.xy + kPointBytes * i, kPointBytes);
    if (c.withZ) WriteLEDouble(content + kPointZAt, c.z[i]);
  };
  if (int rc = WriteInChunks(file, c.count, recordBytes, format)) return rc;
  return file.Close();
}

// The index file: the header, then entry i with the offset of record i and its content
// length, in words.
int PointSetWriter::WriteIndex(const std::string& path) const {
  platform::ByteFile file;
  if (int rc = file.Create(path)) return rc;
  const SetContent& c = content_;
  if (int rc = WriteHeader(file, c.header, kHeaderBytes + kIndexEntryBytes * c.count)) return rc;
  const std::uint64_t recordBytes = c.RecordBytes();
  const auto contentWords = static_cast<std::int32_t>(c.contentBytes / 2);
  const auto format = [recordBytes, contentWords](std::uint64_t i, std::byte* entry) {
    WriteBE32(entry + kEntryOffsetAt, static_cast<std::int32_t>((kHeaderBytes + recordBytes * i) / 2));
    WriteBE32(entry + kEntryLengthAt, contentWords);
  };
  if (int rc = WriteInChunks(file, c.count, kIndexEntryBytes, format)) return rc;
  return file.Close();
}

int PointSetWriter::WriteTable(const std::string& path) const {
  GS_dBase_DB table("");
  try {
    const int rc = FillTable(table, content_, path);
    if (rc != 0) CloseQuietly(table);
    return rc;
  } catch (const EInOutError& error) {
    CloseQuietly(table);
    return error.Code();
  } catch (...) {
    CloseQuietly(table);
    throw;
  }
}

int PointSetWriter::WriteProjection(const std::string& path) const { return WriteBytes(path, content_.projection); }

// The names are bytes in the system's 8-bit code page: UTF-8 on Linux and for our Windows
// programs, which run with UTF-8 as their code page.
int PointSetWriter::WriteCodePage(const std::string& path) const {
  return WriteBytes(path, CodePageFileText(platform::AnsiCodePage()));
}

// GDAL reads a .cpg of "UTF-8" or "65001" as UTF-8 and a number from 437 to 950 or 1250 to 1258
// as that Windows code page; it does not read "ANSI 1252". ArcGIS writes such numbers too.
std::string CodePageFileText(unsigned codePage) {
  if (codePage == 65001) return "UTF-8";
  return std::to_string(codePage);
}

}  // namespace lodrin
