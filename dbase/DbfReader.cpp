#include "dbase/DbfReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "dbase/DbfLayout.h"
#include "platform/fs.h"
#include "platform/number_chars.h"
#include "support/helpers.h"

namespace lodrin {

namespace {

using namespace dbf_layout;

// A table up to this size is read in when it is mapped (one pass of read-ahead instead of a
// fault per page); a larger one pages in as it is read, so that opening it stays quick.
constexpr std::uint64_t kPopulateLimit = std::uint64_t{16} << 20;
// Blanks that pad a stored value: spaces, and the NULs some writers leave in unused bytes.
constexpr std::string_view kPadding(" \0", 2);

constexpr std::string_view kNotATableText = "not a dBase table";

// dBase III and the later versions that kept its header, descriptor and record layout. A table
// of another version byte is read when its header is consistent in every respect (see
// ReadLayout), as GDAL and shapelib read any version byte; these are told apart only so that a
// damaged header of a known version can say what is damaged.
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

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::uint32_t ReadU32(const std::byte* p) {
  return static_cast<std::uint32_t>(ReadLE32(p));
}

std::int64_t ReadLE64(const std::byte* p) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | std::to_integer<std::uint64_t>(p[k]);
  return static_cast<std::int64_t>(v);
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
  stated_count_ = 0;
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
  const bool known = IsKnownVersion(bytes[0]);
  // A header that contradicts itself is damaged when its version byte is a known one, and
  // shows that the file is no table at all when it is not.
  const auto damaged = [this, known](const std::string& why) {
    if (!known) return Refuse(dbf_result::kNotATable, std::string(kNotATableText));
    return Refuse(dbf_result::kDamaged, "the table's header is damaged: " + why);
  };
  if (size < kHeaderSize) return damaged("the file ends inside its 32-byte header");

  const std::byte* header = bytes.data();
  // The count is unsigned: a count of 2^31 or more is as much a claim as any other.
  const std::uint32_t statedCount = ReadU32(header + kRecordCountAt);
  const std::uint32_t headerLength = ReadLE16(header + kHeaderLengthAt);
  const std::uint32_t recordLength = ReadLE16(header + kRecordLengthAt);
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
  bool terminated = false;
  bool oddField = false;  // a field of length 0 or a type byte that is no printable character
  std::size_t at = kHeaderSize;
  for (; at + kDescriptorSize <= headerLength; at += kDescriptorSize) {
    if (bytes[at] == kTerminator) {
      terminated = true;
      break;
    }
    const std::byte* d = header + at;
    DbfField field;
    const auto* name = reinterpret_cast<const char*>(d + kNameAt);
    field.name.assign(name, std::find(name, name + kNameBytes, '\0'));
    // Some writers pad names with blanks: "NAME " is the field NAME.
    field.name.erase(field.name.find_last_not_of(' ') + 1);
    field.type = static_cast<char>(d[kTypeAt]);
    field.offset = offset;
    field.length = std::to_integer<std::uint8_t>(d[kLengthAt]);
    field.decimals = std::to_integer<std::uint8_t>(d[kDecimalsAt]);
    oddField = oddField || field.length == 0 || field.type <= ' ' || field.type > '~';
    offset += field.length;
    fields_.push_back(std::move(field));
  }
  if (!terminated && at < headerLength && bytes[at] == kTerminator) terminated = true;
  if (fields_.empty()) return damaged("it has no field");
  if (offset > recordLength) {
    return damaged("its fields need " + std::to_string(offset) + " bytes but a record holds " +
                   std::to_string(recordLength));
  }
  // Another version byte: the descriptors end in their terminator, every field has a length
  // and a type letter, the fields fill the record exactly and the counted records lie in the
  // file. Only then is the file taken for a table.
  if (!known && (!terminated || oddField || offset != recordLength ||
                 headerLength + std::uint64_t{statedCount} * recordLength > size)) {
    return damaged("");
  }

  // Only records the file holds whole count, whatever the header claims.
  const std::uint64_t present = (size - headerLength) / recordLength;
  stated_count_ = statedCount;
  record_count_ = static_cast<std::int64_t>(std::min<std::uint64_t>(statedCount, present));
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

namespace {

// The Gregorian date of a Julian day number (day 2440588 is 1970-01-01), for days from 1 on.
void CivilFromJulianDay(std::int64_t day, std::int64_t& year, int& month, int& dayOfMonth) {
  const std::int64_t a = day + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  dayOfMonth = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m + 3 - 12 * (m / 10));
  year = 100 * b + d - 4800 + m / 10;
}

constexpr std::int32_t kMillisecondsPerDay = 86'400'000;

}  // namespace

std::string_view DbfTable::Text(std::int64_t record, int field, std::string& buffer) const {
  const std::string_view stored = Value(record, field);
  if (record < 0 || record >= record_count_ || field < 0 || static_cast<std::size_t>(field) >= fields_.size())
    return {};
  const DbfField& f = fields_[static_cast<std::size_t>(field)];
  const std::byte* at = records_ + static_cast<std::size_t>(record) * record_length_ + f.offset;
  // The binary types hold their value in every byte (zeros are the number 0, and a blank byte
  // is part of a number): only a field of blanks alone, as a text writer leaves an empty
  // field, is empty. Other lengths than the binary form's are taken as text.
  const bool blank = std::all_of(at, at + f.length, [](std::byte b) { return b == std::byte{' '}; });
  char text[48];
  switch (f.type) {
    case 'N':
    case 'F':
      if (stored.empty()) return {};
      // Asterisks: a number its writer could not fit, or none at all.
      if (stored.find_first_not_of('*') == std::string_view::npos) return {};
      return stored;
    case 'D':
      // A null date: zeros, as GDAL and pyshp write it (blanks are trimmed away already).
      if (stored.find_first_not_of('0') == std::string_view::npos) return {};
      return stored;
    case 'I':  // Visual FoxPro integer: 32 bits, little-endian
      if (f.length != 4) return stored;
      if (blank) return {};
      buffer.assign(text, std::to_chars(text, text + sizeof text, ReadLE32(at)).ptr);
      return buffer;
    case 'B': {  // Visual FoxPro double (dBase's B of 10 bytes is a memo block number as text)
      if (f.length != 8) return stored;
      if (blank) return {};
      const double value = ReadLEDouble(at);
      if (!std::isfinite(value)) return {};
      static_assert(sizeof text >= platform::kMaxShortestChars);
      buffer.assign(text, platform::WriteShortestChars(text, value));
      return buffer;
    }
    case 'Y': {  // currency: a 64-bit integer of ten-thousandths, shown with its 4 decimals
      if (f.length != 8) return stored;
      if (blank) return {};
      const std::int64_t value = ReadLE64(at);
      const std::uint64_t magnitude =
          value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
      std::snprintf(text, sizeof text, "%s%llu.%04llu", value < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      buffer.assign(text);
      return buffer;
    }
    case 'T': {  // date and time: the Julian day and the milliseconds since midnight
      if (f.length != 8) return stored;
      if (blank) return {};
      const std::int32_t day = ReadLE32(at);
      const std::int32_t ms = ReadLE32(at + 4);
      if (day <= 0) return {};  // day 0 is the empty date and time
      std::int64_t year = 0;
      int month = 0, dayOfMonth = 0;
      CivilFromJulianDay(day, year, month, dayOfMonth);
      int length = std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month,
                                 dayOfMonth);
      // A time outside the day is no time: the date alone is shown.
      if (ms >= 0 && ms < kMillisecondsPerDay) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                "T%02d:%02d:%02d", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60);
        if (ms % 1000 != 0)
          length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03d",
                                  ms % 1000);
      }
      buffer.assign(text, static_cast<std::size_t>(length));
      return buffer;
    }
    default:
      return stored;
  }
}

}  // namespace lodrin
