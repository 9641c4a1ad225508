// GS_dBase_DB: writes dBase III tables (.DBF). It creates a table from field descriptors,
// reopens it, writes records from one record buffer and, on closing, brings the header's date
// and record count up to date and ends the file with the end mark 0x1A. It can also take up an
// existing table (version byte 3, or 131 with a memo file) to append records to it.
//
// Failures are stored: LastResult() holds the result code of the last file step (0 for
// success) and Success() whether it is 0. EInOutError is raised only by the strict steps:
// closing the table file in the constructor and in CreateTable, opening the memo file in
// OpenTable, and the closing in CloseTable when the table has a memo file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfLayout.h"
#include "platform/byte_file.h"
#include "support/TObject.h"

namespace lodrin {

// One field descriptor in its disk layout (dbf_layout). The table reads only the length byte;
// every other byte reaches the file as built.
struct FieldDescriptor {
  std::array<std::byte, dbf_layout::kDescriptorSize> Bytes{};

  // A descriptor with the name (cut to 10 characters), the type letter, the field position
  // within the record, the length and the decimal count; all other bytes 0.
  static FieldDescriptor Make(std::string_view name, char type, std::int32_t position,
                              std::uint8_t length, std::uint8_t decimals = 0);

  std::uint8_t Length() const noexcept { return std::to_integer<std::uint8_t>(Bytes[dbf_layout::kLengthAt]); }
};
static_assert(sizeof(FieldDescriptor) == dbf_layout::kDescriptorSize);

namespace dbase_result {
inline constexpr int kSuccess = 0;
inline constexpr int kFileNotFound = 2;       // the system's code for a missing file
inline constexpr int kNotOpen = platform::kNotOpen;  // 103: a step on a file that is not open
inline constexpr int kNotATable = 157;        // the version byte is neither 3 nor 131
// An existing table whose header describes no layout that can be written safely: header
// length below 33, record length below 1 or unlike the descriptors' lengths, a negative
// record count, or a file shorter than its header and records. Such a table is refused.
inline constexpr int kBadHeader = 158;
// A CreateTable definition whose header or record length does not fit 16 signed bits; no
// file is created and the table is left without a layout (OpenTable then refuses too).
inline constexpr int kBadDefinition = 159;
// An append to a table that already holds the largest 32-bit record count.
inline constexpr int kTableFull = 160;
}  // namespace dbase_result

class GS_dBase_DB : public TObject {
 public:
  // State() values.
  static constexpr std::uint8_t kClosed = 0;
  static constexpr std::uint8_t kOpen = 1;
  static constexpr std::uint8_t kModified = 2;

  // An empty path leaves the object unbound (LastResult 2, nothing touched). Any other path
  // takes up the existing table at that path with the extension ".DBF"; the file is only read
  // and is closed again. Raises EInOutError when closing it fails.
  explicit GS_dBase_DB(const std::string& path);
  ~GS_dBase_DB() override;

  // Creates (or replaces) the table file path with the extension ".DBF", writes its header,
  // the descriptors, the terminator and the end mark, and closes it again. The table takes
  // over the descriptors; only the first fieldCount (clamped to 0..descriptors.size()) count.
  // Raises EInOutError when closing the new file fails.
  void CreateTable(const std::string& path, std::vector<FieldDescriptor> descriptors,
                   std::int16_t fieldCount);
  void CreateTable(const std::string& path, std::vector<FieldDescriptor> descriptors);
  // CreateTable with the table file named fileName exactly (a temporary name of a writer that
  // puts the table in place itself).
  void CreateTableNamed(const std::string& fileName, std::vector<FieldDescriptor> descriptors,
                        std::int16_t fieldCount);

  // Opens the table file for writing records (and the memo file when HasMemo; a memo file
  // that cannot be opened raises EInOutError). Does nothing unless the table is closed.
  void OpenTable();
  // Writes RecordBuffer as a new record after the last one.
  void AppendRecord();
  // Marks RecordBuffer as a live record (byte 0 := space) and writes it at CurrentRecord;
  // with CurrentRecord 0 it appends.
  void WriteRecord();
  // Appends whole records after the last one with one positioning and one write: records
  // holds a whole number of RecordLength-byte records, each with its deletion flag, and the
  // file gets the bytes that an AppendRecord and WriteRecord for each would have given it. Like
  // an append, it raises NumRecs before positioning.
  void AppendRecords(std::span<const std::byte> records);
  // After records were written: the date, the record count and the end mark; then closes.
  void CloseTable();

  const std::string& FileName() const noexcept { return file_name_; }
  std::span<const std::byte, dbf_layout::kHeaderSize> TableHeader() const noexcept { return table_header_; }
  std::uint8_t State() const noexcept { return state_; }
  bool HasMemo() const noexcept { return has_memo_; }
  std::int32_t NumRecs() const noexcept { return num_recs_; }
  std::int16_t HeaderLength() const noexcept { return header_length_; }
  std::int16_t RecordLength() const noexcept { return record_length_; }
  std::int16_t FieldCount() const noexcept { return field_count_; }
  // The table's descriptors; field accessors are built over them.
  std::span<const FieldDescriptor> Fields() const noexcept { return fields_; }
  std::int32_t CurrentRecord() const noexcept { return current_record_; }
  // The record the next write stores, RecordLength bytes (empty while the table has no
  // layout). Field accessors point into it; it is reallocated only by CreateTable.
  std::span<std::byte> RecordBuffer() noexcept { return record_buffer_; }
  std::span<const std::byte> RecordBuffer() const noexcept { return record_buffer_; }
  int LastResult() const noexcept { return last_result_; }
  bool Success() const noexcept { return success_; }

 private:
  void ReadHeader();
  void DropLayout();
  void WriteHeader(std::span<const FieldDescriptor> descriptors, std::int16_t fieldCount);
  void PutRecord(std::int32_t n);
  void UpdateHeader();
  void StampDate();

  std::string file_name_;
  platform::ByteFile table_file_;
  platform::ByteFile memo_file_;  // a memo file of 512-byte blocks, only opened and closed
  std::string memo_name_;
  std::array<std::byte, dbf_layout::kHeaderSize> table_header_{};
  std::uint8_t state_ = kClosed;
  bool has_memo_ = false;
  std::int32_t num_recs_ = 0;
  std::int16_t header_length_ = 0;
  std::int16_t record_length_ = 0;
  std::int16_t field_count_ = 0;
  std::vector<FieldDescriptor> fields_;
  std::int32_t current_record_ = 0;
  std::vector<std::byte> record_buffer_;
  int last_result_ = 0;
  bool success_ = false;
  // Why there is no layout to write (RecordBuffer empty): the code OpenTable then stores.
  int no_layout_result_ = 0;
};

}  // namespace lodrin
