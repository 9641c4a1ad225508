// DbfTable: reads an existing dBase table (.dbf) in place, through a read-only mapping of the
// whole file: its field list, and the stored text of any field of any record.
//
// Tables of dBase III (version byte 0x03, or 0x83 with a memo file) and of the later writers
// that keep the same header, descriptor and record layout (0x04, 0x8B, 0x8E, 0xF5, and Visual
// FoxPro's 0x30, 0x31, 0x32) are read, and so is a table of any other version byte whose header
// is consistent in every respect; memo files are not. Value gives the field's bytes as stored,
// without code-page conversion; Text gives what a value means (FoxPro's binary numbers and
// dates decoded, null dates and numbers empty).
//
// Failures: Open returns 0, the system's error code when the file cannot be opened or mapped,
// or one of the codes below for a file that is refused; Error() then says why in a short text.
// Nothing is thrown. No header value, however damaged, makes a read leave the mapped file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "platform/mapped_file.h"
#include "support/TObject.h"

namespace lodrin {

// Open's codes for refused files, shared with the table writer.
namespace dbf_result {
// Empty, or of a version byte outside the known ones with a header that is not consistent.
inline constexpr int kNotATable = dbase_result::kNotATable;
inline constexpr int kDamaged = dbase_result::kBadHeader;  // a header that describes no usable layout
}  // namespace dbf_result

// One field of a table, from its 32-byte descriptor.
struct DbfField {
  std::string name;          // up to the first NUL of the 11 name bytes, without trailing blanks
  char type = 'C';           // the type letter as stored: C, N, F, D, L, ...
  std::uint32_t offset = 0;  // of the field's first byte within a record; the first field is at 1
  std::uint16_t length = 0;  // in bytes
  std::uint8_t decimals = 0;
};

class DbfTable : public TObject {
 public:
  DbfTable() = default;
  ~DbfTable() override = default;

  // Maps the table at path and checks its header; a table open before is closed first.
  // Returns 0, a system error code, or a dbf_result code. After a failure the table is closed.
  int Open(const std::string& path);
  // Releases the mapping; every view handed out before becomes invalid.
  void Close() noexcept;
  bool IsOpen() const noexcept { return !fields_.empty(); }

  // Why the last Open failed: "not a dBase table", "the table's header is damaged: ...", or
  // the system's message for the open failure. Empty after a successful Open.
  const std::string& Error() const noexcept { return error_; }

  // The records the file holds whole: the header's count (unsigned), but no more than fit
  // between the header's end and the file's end.
  std::int64_t RecordCount() const noexcept { return record_count_; }
  // The header's count as stored, which may claim more records than the file holds.
  std::uint32_t StatedCount() const noexcept { return stated_count_; }
  std::span<const DbfField> Fields() const noexcept { return fields_; }
  // The index of the field whose name equals name, ASCII letters compared without case; -1
  // when there is none.
  int FindField(std::string_view name) const noexcept;
  // The field names in table order, joined by ", ".
  std::string FieldNames() const;

  // Whether the record carries the deletion mark '*'. False outside the table.
  bool Deleted(std::int64_t record) const noexcept;
  // The field's stored text: a character field ('C') without its trailing blanks and NULs,
  // any other type without blanks and NULs on either side. Empty for a record or field outside
  // the table. The view points into the mapping and stays valid until Close or the next Open.
  std::string_view Value(std::int64_t record, int field) const noexcept;
  // What the field's value means, as text; empty for no value:
  // - N and F: the stored number; empty when it is asterisks (a number its writer could not
  //   fit, or none at all);
  // - D: the stored date; empty for a null date (zeros or blanks);
  // - FoxPro's binary fields (a field of blanks alone is empty; another length than the one
  //   given here is taken as text): I(4) a 32-bit little-endian integer ("-7"); B(8) a
  //   64-bit float, shortest form that reads back exactly ("0.1", "1e+20"; not a number is
  //   empty); Y(8) currency, a 64-bit integer of ten-thousandths with 4 decimals
  //   ("12345.6789"); T(8) date and time, the Julian day and the milliseconds since midnight,
  //   as "2024-05-17T13:05:09" with ".250" when there are milliseconds (day 0 is empty; a time
  //   outside the day leaves the date alone);
  // - any other type: Value.
  // The view points into the mapping or into buffer.
  std::string_view Text(std::int64_t record, int field, std::string& buffer) const;

  // True once the file was found shorter than when it was opened: the bytes read since may be
  // zeros instead of the file's content (see platform::MappedFile::Changed).
  bool Changed() const noexcept { return file_.Changed(); }
  // The mapped file, header included; empty while closed.
  std::span<const std::byte> Bytes() const noexcept {
    return IsOpen() ? file_.Bytes() : std::span<const std::byte>();
  }

 private:
  int Refuse(int code, std::string reason);
  int ReadLayout();

  platform::MappedFile file_;
  std::vector<DbfField> fields_;
  const std::byte* records_ = nullptr;  // the first record inside the mapping
  std::size_t record_length_ = 0;
  std::int64_t record_count_ = 0;
  std::uint32_t stated_count_ = 0;
  std::string error_;
};

}  // namespace lodrin
