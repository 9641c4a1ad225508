#include "dbase/GS_DBASE.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "support/helpers.h"

namespace lodrin {

namespace {

using namespace dbase_result;

using namespace dbf_layout;

constexpr std::byte kSpace{0x20};

// The lengths are signed 16-bit numbers in this class: a header length or record length above
// 32767 is beyond what it handles.
constexpr std::int64_t kMaxLength = std::numeric_limits<std::int16_t>::max();

std::string ResultMessage(int code) {
  switch (code) {
    case kNotOpen: return "File not open";
    case kNotATable: return "Not a dBase III table";
    case kBadHeader: return "Damaged dBase table header";
    default: return platform::SystemMessage(code);
  }
}

[[noreturn]] void Raise(int code) { throw EInOutError(code, ResultMessage(code)); }

// 1 + the sum of the length bytes of the descriptors: the record length they describe.
int SumRecordLength(std::span<const FieldDescriptor> descriptors) {
  int length = 1;
  for (const FieldDescriptor& d : descriptors) length += d.Length();
  return length;
}

}  // namespace

FieldDescriptor FieldDescriptor::Make(std::string_view name, char type, std::int32_t position,
                                      std::uint8_t length, std::uint8_t decimals) {
  FieldDescriptor d;
  const std::size_t n = std::min<std::size_t>(name.size(), kNameBytes - 1);  // the last byte stays 0
  std::memcpy(d.Bytes.data() + kNameAt, name.data(), n);
  d.Bytes[kTypeAt] = static_cast<std::byte>(type);
  WriteLE32(d.Bytes.data() + kPositionAt, position);
  d.Bytes[kLengthAt] = std::byte{length};
  d.Bytes[kDecimalsAt] = std::byte{decimals};
  return d;
}

GS_dBase_DB::GS_dBase_DB(const std::string& path) {
  if (path.empty()) {
    // Unbound: nothing is opened or read.
    last_result_ = kFileNotFound;
    no_layout_result_ = kFileNotFound;
    return;
  }
  file_name_ = ReplaceExtension(path, ".DBF");
  last_result_ = table_file_.OpenExisting(file_name_);
  if (last_result_ == 0) {
    ReadHeader();
    if (const int rc = table_file_.Close(); rc != 0) Raise(rc);
    if (last_result_ == 0) record_buffer_.assign(static_cast<std::size_t>(record_length_), kSpace);
  }
  if (record_buffer_.empty()) no_layout_result_ = last_result_;
  state_ = kClosed;
  success_ = last_result_ == 0;
  if (has_memo_) memo_name_ = ReplaceExtension(path, ".DBT");
}

GS_dBase_DB::~GS_dBase_DB() = default;

void GS_dBase_DB::DropLayout() {
  has_memo_ = false;
  num_recs_ = 0;
  header_length_ = 0;
  record_length_ = 0;
  field_count_ = 0;
  fields_.clear();
  current_record_ = 0;
  record_buffer_.clear();
}

// Reads the header of an existing table. Beyond the version byte, the header is checked before
// it is trusted: every later write lands at HeaderLength + k * RecordLength, so a table is
// refused (kBadHeader, nothing taken over, the file untouched) when
//  - the header length is below 33 (no room for the header and its terminator),
//  - the record length is below 1 (no deletion flag) or differs from 1 + the descriptors'
//    lengths (a record buffer that does not fit the fields),
//  - the record count is negative,
//  - the file is shorter than the header length plus the records it counts, so that an append
//    would leave a gap or land in the header.
// A header length that is not 32 * n + 33 is accepted: the spare bytes stay part of the header.
void GS_dBase_DB::ReadHeader() {
  const auto refuse = [this](int code) {
    last_result_ = code;
    DropLayout();
  };
  table_header_.fill(std::byte{0});
  std::size_t got = 0;
  last_result_ = table_file_.Read(table_header_, got);  // a short file leaves zeros
  if (last_result_ != 0) return refuse(last_result_);

  const auto version = std::to_integer<std::uint8_t>(table_header_[kVersionAt]);
  if (version == kVersionPlain) {
    has_memo_ = false;
  } else if (version == kVersionWithMemo) {
    has_memo_ = true;
  } else {
    return refuse(kNotATable);
  }
  num_recs_ = ReadLE32(table_header_.data() + kRecordCountAt);
  const std::uint16_t header_length = ReadLE16(table_header_.data() + kHeaderLengthAt);
  const std::uint16_t record_length = ReadLE16(table_header_.data() + kRecordLengthAt);
  current_record_ = 0;
  if (header_length < kMinHeaderLength || header_length > kMaxLength || record_length < 1 ||
      record_length > kMaxLength || num_recs_ < 0) {
    return refuse(kBadHeader);
  }
  header_length_ = static_cast<std::int16_t>(header_length);
  record_length_ = static_cast<std::int16_t>(record_length);

  field_count_ = static_cast<std::int16_t>((header_length - kMinHeaderLength) / kDescriptorSize);
  fields_.assign(static_cast<std::size_t>(field_count_), FieldDescriptor{});
  const std::span<std::byte> descriptor_bytes = std::as_writable_bytes(std::span(fields_));
  if (const int rc = table_file_.Read(descriptor_bytes, got); rc != 0) return refuse(rc);
  if (got != descriptor_bytes.size()) return refuse(kBadHeader);
  if (SumRecordLength(fields_) != record_length_) return refuse(kBadHeader);

  // The last byte of the header and counted records must exist.
  const std::uint64_t end = static_cast<std::uint64_t>(header_length_) +
                            static_cast<std::uint64_t>(num_recs_) * static_cast<std::uint64_t>(record_length_);
  std::byte last{};
  if (const int rc = table_file_.Seek(end - 1); rc != 0) return refuse(rc);
  if (const int rc = table_file_.Read(std::span(&last, 1), got); rc != 0) return refuse(rc);
  if (got != 1) return refuse(kBadHeader);
}

void GS_dBase_DB::StampDate() {
  const platform::LocalDate today = platform::Today();
  table_header_[kDateAt] = static_cast<std::byte>(((today.year - 1900) % 256 + 256) % 256);
  table_header_[kDateAt + 1] = static_cast<std::byte>(today.month);
  table_header_[kDateAt + 2] = static_cast<std::byte>(today.day);
}

void GS_dBase_DB::CreateTable(const std::string& path, std::vector<FieldDescriptor> descriptors) {
  const std::size_t count = std::min<std::size_t>(descriptors.size(), std::numeric_limits<std::int16_t>::max());
  CreateTable(path, std::move(descriptors), static_cast<std::int16_t>(count));
}

void GS_dBase_DB::CreateTable(const std::string& path, std::vector<FieldDescriptor> descriptors,
                              std::int16_t fieldCount) {
  CreateTableNamed(ReplaceExtension(path, ".DBF"), std::move(descriptors), fieldCount);
}

void GS_dBase_DB::CreateTableNamed(const std::string& fileName, std::vector<FieldDescriptor> descriptors,
                                   std::int16_t fieldCount) {
  file_name_ = fileName;
  // Only the descriptors present can be written, however large the count.
  const auto count = static_cast<std::size_t>(
      std::clamp<std::int64_t>(fieldCount, 0, static_cast<std::int64_t>(descriptors.size())));
  descriptors.resize(count);
  // Both lengths are 16-bit signed numbers in the header and in memory; a definition beyond
  // them would wrap and describe records that do not match the buffer, so it is refused before
  // any file is touched. The old layout is dropped too, so that OpenTable cannot write records
  // of the old layout into whatever file the new name may already name.
  if (static_cast<std::int64_t>(HeaderLengthFor(count)) > kMaxLength || SumRecordLength(descriptors) > kMaxLength) {
    DropLayout();
    memo_name_.clear();
    no_layout_result_ = kBadDefinition;
    last_result_ = kBadDefinition;
    success_ = false;
    state_ = kClosed;
    return;
  }

  last_result_ = table_file_.Create(file_name_);
  success_ = last_result_ == 0;
  if (!success_) {
    state_ = kClosed;
    return;
  }
  WriteHeader(descriptors, static_cast<std::int16_t>(count));
  fields_ = std::move(descriptors);
  // A new table has no memo file, whatever table this object held before.
  has_memo_ = false;
  memo_name_.clear();
  // The buffer is sized before the strict close so that it always matches RecordLength.
  record_buffer_.assign(static_cast<std::size_t>(record_length_), kSpace);
  no_layout_result_ = 0;
  state_ = kClosed;
  if (const int rc = table_file_.Close(); rc != 0) Raise(rc);
}

void GS_dBase_DB::WriteHeader(std::span<const FieldDescriptor> descriptors, std::int16_t fieldCount) {
  const int count = std::max<int>(fieldCount, 0);
  const auto header_length = static_cast<std::int16_t>(HeaderLengthFor(static_cast<std::size_t>(count)));
  const auto record_length = static_cast<std::int16_t>(SumRecordLength(descriptors.first(static_cast<std::size_t>(count))));

  table_header_.fill(std::byte{0});
  table_header_[kVersionAt] = std::byte{kVersionPlain};
  StampDate();
  WriteLE32(table_header_.data() + kRecordCountAt, 0);
  WriteLE16(table_header_.data() + kHeaderLengthAt, static_cast<std::uint16_t>(header_length));
  WriteLE16(table_header_.data() + kRecordLengthAt, static_cast<std::uint16_t>(record_length));

  int rc = table_file_.Write(table_header_);
  if (rc == 0) rc = table_file_.Write(std::as_bytes(descriptors.first(static_cast<std::size_t>(count))));
  if (rc == 0) rc = table_file_.Write(&kTerminator, 1);
  if (rc == 0) rc = table_file_.Write(&kEndMark, 1);
  last_result_ = rc;
  success_ = rc == 0;

  num_recs_ = 0;
  header_length_ = header_length;
  record_length_ = record_length;
  current_record_ = 0;
  field_count_ = static_cast<std::int16_t>(count);
}

void GS_dBase_DB::OpenTable() {
  if (state_ != kClosed) return;
  state_ = kOpen;
  current_record_ = 0;
  if (record_buffer_.empty()) {
    // No layout (unbound, or the file was missing or refused as a table): the file is not
    // opened, so no later step can write records or a header into it. Every write then fails
    // with 103, as after an open that failed.
    last_result_ = no_layout_result_ != 0 ? no_layout_result_ : kNotATable;
    success_ = false;
    return;
  }
  last_result_ = table_file_.OpenExisting(file_name_);
  success_ = last_result_ == 0;
  if (has_memo_ && success_) {
    // The memo file (512-byte blocks) is only opened and closed with its table.
    if (const int rc = memo_file_.OpenExisting(memo_name_); rc != 0) Raise(rc);
  }
}

void GS_dBase_DB::PutRecord(std::int32_t n) {
  if (n > num_recs_ || n < 1) {
    if (num_recs_ == std::numeric_limits<std::int32_t>::max()) {
      last_result_ = kTableFull;
      success_ = false;
      return;
    }
    ++num_recs_;
    n = num_recs_;
  }
  const std::uint64_t offset = static_cast<std::uint64_t>(header_length_) +
                               static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(record_length_);
  last_result_ = table_file_.Seek(offset);
  if (last_result_ == 0) {
    last_result_ = table_file_.Write(record_buffer_);
    current_record_ = n;
    state_ = kModified;
  }
  success_ = last_result_ == 0;
}

void GS_dBase_DB::AppendRecord() { PutRecord(0); }

void GS_dBase_DB::AppendRecords(std::span<const std::byte> records) {
  const auto length = static_cast<std::size_t>(record_length_ > 0 ? record_length_ : 0);
  const std::size_t count = length == 0 ? 0 : records.size() / length;
  if (count == 0) return;
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - num_recs_)) {
    last_result_ = kTableFull;
    success_ = false;
    return;
  }
  const std::uint64_t offset = static_cast<std::uint64_t>(header_length_) +
                               static_cast<std::uint64_t>(num_recs_) * static_cast<std::uint64_t>(record_length_);
  num_recs_ += static_cast<std::int32_t>(count);
  last_result_ = table_file_.Seek(offset);
  if (last_result_ == 0) {
    last_result_ = table_file_.Write(records.first(count * length));
    current_record_ = num_recs_;
    state_ = kModified;
  }
  success_ = last_result_ == 0;
}

void GS_dBase_DB::WriteRecord() {
  if (!record_buffer_.empty()) record_buffer_[0] = kLiveMark;
  PutRecord(current_record_);
}

void GS_dBase_DB::UpdateHeader() {
  StampDate();
  WriteLE32(table_header_.data() + kRecordCountAt, num_recs_);
  last_result_ = table_file_.Seek(0);
  if (last_result_ == 0) last_result_ = table_file_.Write(std::span(table_header_).first(kUpdatedBytes));
  if (last_result_ != 0) return;
  const std::uint64_t end = static_cast<std::uint64_t>(header_length_) +
                            static_cast<std::uint64_t>(num_recs_) * static_cast<std::uint64_t>(record_length_);
  last_result_ = table_file_.Seek(end);
  if (last_result_ == 0) last_result_ = table_file_.Write(&kEndMark, 1);
}

void GS_dBase_DB::CloseTable() {
  last_result_ = 0;
  if (state_ == kClosed) return;
  if (state_ == kModified) UpdateHeader();
  if (last_result_ == 0) {
    last_result_ = table_file_.Close();
    // A memo file that never opened (its table file did not) has nothing to close.
    const int memo_result = has_memo_ && memo_file_.IsOpen() ? memo_file_.Close() : 0;
    state_ = kClosed;
    success_ = last_result_ == 0;
    if (has_memo_) {
      if (last_result_ != 0) Raise(last_result_);
      if (memo_result != 0) Raise(memo_result);
    }
  }
  success_ = last_result_ == 0;
}

}  // namespace lodrin
