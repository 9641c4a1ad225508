// The layout of a dBase table file, shared by the table writer and the reader of existing
// tables. All multi-byte numbers are little-endian. The file is the 32-byte header, one 32-byte
// descriptor per field, the terminator 0x0D, the records back to back from the header length
// on, and the end mark 0x1A.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lodrin::dbf_layout {

// The header.
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kVersionAt = 0;        // 1 byte: 3, or 131 with a memo file (dBase III)
inline constexpr std::size_t kDateAt = 1;           // 3 bytes: year - 1900, month, day of the last update
inline constexpr std::size_t kRecordCountAt = 4;    // 32 bits
inline constexpr std::size_t kHeaderLengthAt = 8;   // 16 bits: the offset of the first record
inline constexpr std::size_t kRecordLengthAt = 10;  // 16 bits: the deletion flag and the fields
// The part of the header that closing a table brings up to date: version, date and count.
inline constexpr std::size_t kUpdatedBytes = 8;

inline constexpr std::uint8_t kVersionPlain = 3;
inline constexpr std::uint8_t kVersionWithMemo = 131;

// A field descriptor: the name in 11 zero-filled bytes, the type letter, the field's position
// in the record (32 bits; many writers leave it 0), its length and its decimal count (a byte
// each), and zeros.
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kNameAt = 0;
inline constexpr std::size_t kNameBytes = 11;
inline constexpr std::size_t kTypeAt = 11;
inline constexpr std::size_t kPositionAt = 12;
inline constexpr std::size_t kLengthAt = 16;
inline constexpr std::size_t kDecimalsAt = 17;

// The byte after the last descriptor, and the byte after the last record.
inline constexpr std::byte kTerminator{0x0D};
inline constexpr std::byte kEndMark{0x1A};
// The shortest header length: the header and its terminator, no field.
inline constexpr std::size_t kMinHeaderLength = kHeaderSize + 1;

// The header length of a table of fieldCount fields.
constexpr std::size_t HeaderLengthFor(std::size_t fieldCount) {
  return kHeaderSize + kDescriptorSize * fieldCount + 1;
}

// Byte 0 of a record: a space for a live record, '*' for a deleted one.
inline constexpr std::byte kLiveMark{' '};
inline constexpr std::byte kDeletedMark{'*'};

}  // namespace lodrin::dbf_layout
