#include "dbase/DbfReader.h"

#include <algorithm>
#include <utility>

#include "platform/fs.h"
#include "support/helpers.h"

namespace lodrin {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kNameBytes = 11;
constexpr std::byte kTerminator{0x0D};
constexpr std::byte kDeletedMark{'*'};
// The shortest header length: the 32 header bytes and the terminator.
constexpr std::uint32_t kMinHeaderLength = kHeaderSize + 1;
// A table up to this size is read in when it is mapped (one pass of read-ahead instead of a
// fault per page); a larger one pages in as it is read, so that opening it stays quick.
constexpr std::uint64_t kPopulateLimit = std::uint64_t{16} << 20;
// Blanks that pad a stored value: spaces, and the NULs some writers leave in unused bytes.
constexpr std::string_view kPadding(" \0", 2);

constexpr std::string_view kNotATableText = "not a dBase table";

// dBase III and the later versions that kept its header, descriptor and record layout.
bool IsKnownVersion(std::byte version) {
  switch (std::to_integer<std::uint8_t>(version)) {
    case 0x03:  // dBase III, no memo
    case 0x83:  // dBase III with a memo file
    case 0x04:  // dBase IV/7 without memo
    case 0x8B:  // dBase IV with a memo file
    case 0x8E:  // dBase IV with an SQL table
    case 0xF5:  // FoxPro with a memo file
    case 0x30:  // Visual FoxPro
    case 0x31:  // Visual FoxPro with an autoincrement field
    case 0x32:  // Visual FoxPro with varchar/varbinary fields
      return true;
    default:
      return false;
  }
}

std::uint16_t ReadLE16(const std::byte* p) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) | (std::to_integer<unsigned>(p[1]) << 8));
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

int DbfTable::Open(const std::string& path) {
  Close();
  error_.clear();
  if (int rc = file_.OpenFile(path)) return Refuse(rc, platform::SystemMessage(rc));
  // An empty file has no mapping, and is no table either.
  if (file_.Size() == 0) return Refuse(dbf_result::kNotATable, std::string(kNotATableText));
  if (int rc = file_.CreateMapping()) return Refuse(rc, platform::SystemMessage(rc));
  if (int rc = file_.MapView(file_.Size() <= kPopulateLimit)) return Refuse(rc, platform::SystemMessage(rc));
  return ReadLayout();
}

void DbfTable::Close() noexcept {
  fields_.clear();
  records_ = nullptr;
  record_length_ = 0;
  record_count_ = 0;
  file_.Release();
}

int DbfTable::Refuse(int code, std::string reason) {
  Close();
  error_ = std::move(reason);
  return code;
}

// Checks the header against the file and takes over the field list. Every count and length in
// the header is a claim to be checked against the bytes present: nothing is read from the
// records unless the header, the descriptors and each whole record lie inside the file.
int DbfTable::ReadLayout() {
  const std::span<const std::byte> bytes = file_.Bytes();
  const std::uint64_t size = bytes.size();
  if (!IsKnownVersion(bytes[0])) return Refuse(dbf_result::kNotATable, std::string(kNotATableText));
  const auto damaged = [this](const std::string& why) {
    return Refuse(dbf_result::kDamaged, "the table's header is damaged: " + why);
  };
  if (size < kHeaderSize) return damaged("the file ends inside its 32-byte header");

  const std::byte* header = bytes.data();
  const std::int32_t statedCount = ReadLE32(header + 4);
  const std::uint32_t headerLength = ReadLE16(header + 8);
  const std::uint32_t recordLength = ReadLE16(header + 10);
  if (headerLength < kMinHeaderLength) {
    return damaged("its header length " + std::to_string(headerLength) + " is below 33");
  }
  if (headerLength > size) {
    return damaged("its header length " + std::to_string(headerLength) + " reaches past the file's end at " +
                   std::to_string(size));
  }
  if (recordLength == 0) return damaged("its record length is 0");

  // Descriptors follow the header up to the terminator 0x0D. Its absence is tolerated: the
  // header length bounds the list as well, and a remnant shorter than a descriptor is skipped.
  // Visual FoxPro puts 263 more bytes after the terminator, still inside the header length.
  // The stored field positions (bytes 12..15) are left unread since many writers leave them 0:
  // a field starts where the one before it ends, the first after the deletion flag.
  // The length is byte 16 alone and the decimal count byte 17 alone, for every type. (Some
  // writers use byte 17 as the high byte of long character fields; their fields then read
  // shorter than written, but never reach past the record.)
  std::uint32_t offset = 1;
  for (std::size_t at = kHeaderSize; at + kDescriptorSize <= headerLength && bytes[at] != kTerminator;
       at += kDescriptorSize) {
    const std::byte* d = header + at;
    DbfField field;
    const auto* name = reinterpret_cast<const char*>(d);
    field.name.assign(name, std::find(name, name + kNameBytes, '\0'));
    field.type = static_cast<char>(d[11]);
    field.offset = offset;
    field.length = std::to_integer<std::uint8_t>(d[16]);
    field.decimals = std::to_integer<std::uint8_t>(d[17]);
    offset += field.length;
    fields_.push_back(std::move(field));
  }
  if (fields_.empty()) return damaged("it has no field");
  if (offset > recordLength) {
    return damaged("its fields need " + std::to_string(offset) + " bytes but a record holds " +
                   std::to_string(recordLength));
  }

  // Only records the file holds whole count, whatever the header claims.
  const std::uint64_t present = (size - headerLength) / recordLength;
  record_count_ = static_cast<std::int64_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(statedCount, 0)), present));
  record_length_ = recordLength;
  records_ = header + headerLength;
  return 0;
}

int DbfTable::FindField(std::string_view name) const noexcept {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (EqualIgnoringAsciiCase(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::string DbfTable::FieldNames() const {
  std::string names;
  for (const DbfField& field : fields_) {
    if (!names.empty()) names += ", ";
    names += field.name;
  }
  return names;
}

bool DbfTable::Deleted(std::int64_t record) const noexcept {
  if (record < 0 || record >= record_count_) return false;
  return records_[static_cast<std::size_t>(record) * record_length_] == kDeletedMark;
}

std::string_view DbfTable::Value(std::int64_t record, int field) const noexcept {
  if (record < 0 || record >= record_count_ || field < 0 ||
      static_cast<std::size_t>(field) >= fields_.size()) {
    return {};
  }
  const DbfField& f = fields_[static_cast<std::size_t>(field)];
  // ReadLayout made offset + length fit the record, and the record the file.
  const std::byte* at = records_ + static_cast<std::size_t>(record) * record_length_ + f.offset;
  std::string_view text(reinterpret_cast<const char*>(at), f.length);
  const std::size_t last = text.find_last_not_of(kPadding);
  if (last == std::string_view::npos) return {};
  text = text.substr(0, last + 1);
  // Character values keep their leading blanks; numbers, dates and flags are right-aligned.
  if (f.type != 'C') text.remove_prefix(text.find_first_not_of(kPadding));
  return text;
}

}  // namespace lodrin
