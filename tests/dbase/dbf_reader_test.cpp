// DbfTable: tables of our own writer and of independent writers read back, damaged headers
// refused or bounded to the bytes present, values trimmed by type, fields found by name.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfReader.h"
#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/fs.h"
#include "tests/common/temp_dir.h"
#include "tests/dbase/run_command.h"

namespace lodrin {
namespace {

using testing::Bytes;
using testing::WriteBytes;
using DbfBytes = std::vector<std::uint8_t>;

// One field of a handmade table. The name may fill all 11 bytes of its place but not exceed them:
// Table pads it with 11 - size, which would wrap around for a longer name.
struct FieldSpec {
  std::string_view name;
  char type;
  std::uint8_t length;
  std::uint8_t decimals = 0;
};

// A well-formed table: header, descriptors (stored positions left 0, as many writers leave
// them), terminator, the records as given (deletion flag included) and the end mark.
DbfBytes Table(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records) {
  // The 1 is the deletion flag: ID of 4 and NAME of 6 give 11 bytes. The record strings must have
  // this length already, as nothing here pads or cuts them.
  int recordLength = 1;
  for (const FieldSpec& f : fields) recordLength += f.length;
  Bytes b;
  b.U8(0x03).U8(124).U8(5).U8(3).LE32(static_cast<std::int32_t>(records.size()));
  b.LE16(static_cast<std::uint16_t>(32 * fields.size() + 33)).LE16(static_cast<std::uint16_t>(recordLength));
  b.Zeros(20);
  for (const FieldSpec& f : fields) {
    // Name, type and stored position take bytes 0 to 15 of the descriptor, which puts the length
    // at 16 and the decimals at 17. As the positions are 0, the reader has to add up the field
    // offsets itself.
    b.Text(f.name).Zeros(11 - f.name.size()).U8(static_cast<std::uint8_t>(f.type)).Zeros(4);
    b.U8(f.length).U8(f.decimals).Zeros(14);
  }
  b.U8(0x0D);
  for (const std::string& r : records) b.Text(r);
  return b.U8(0x1A);
}

// Takes the file by value, so kBase stays sound however many cases are made from it, and calls can
// be nested. at() throws for an offset outside the file.
DbfBytes WithByte(DbfBytes f, std::size_t at, std::uint8_t v) {
  f.at(at) = v;
  return f;
}
// Low byte first, as the table stores its numbers. The tests use it for the header length at 8 and
// the record length at 10.
DbfBytes With16(DbfBytes f, std::size_t at, std::uint16_t v) {
  f.at(at) = static_cast<std::uint8_t>(v);
  f.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
  return f;
}
// Takes the value by its bit pattern, so a negative argument stands for a large unsigned count: -1
// is stored as four bytes 0xFF.
DbfBytes With32(DbfBytes f, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t k = 0; k < 4; ++k) f.at(at + k) = static_cast<std::uint8_t>(u >> (8 * k));
  return f;
}
// Meant for shortening; a size beyond the file's would append zeros.
DbfBytes Cut(DbfBytes f, std::size_t size) {
  f.resize(size);
  return f;
}
// The terminator after the descriptors taken out, the header length ending at the last one.
DbfBytes WithoutTerminator(DbfBytes f) {
  // For kBase this reads 97, so byte 96, the 0x0D, is erased and 96 stored as the new length. The
  // records move down by one with it and still start where the header says.
  const std::size_t at = std::size_t{f.at(8)} | std::size_t{f.at(9)} << 8;
  f.erase(f.begin() + static_cast<std::ptrdiff_t>(at) - 1);
  return With16(f, 8, static_cast<std::uint16_t>(at - 1));
}

// Unsigned on purpose: a count written as -1 comes back as 4294967295, the number StatedCount is
// expected to give.
std::uint32_t ReadLE32Of(const DbfBytes& f, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= std::uint32_t{f.at(at + k)} << (8 * k);
  return v;
}

// ID N(4), NAME C(6): header length 97, record length 11, three records, end mark at 130.
const DbfBytes kBase =
    Table({{"ID", 'N', 4}, {"NAME", 'C', 6}}, {"    1Alpha ", "*   2Beta  ", "    3      "});

// Every value view of every record lies inside the mapped file.
void ExpectReadsInside(const DbfTable& table) {
  const auto bytes = table.Bytes();
  const auto* begin = reinterpret_cast<const char*>(bytes.data());
  for (std::int64_t r = 0; r < table.RecordCount(); ++r) {
    for (int f = 0; f < static_cast<int>(table.Fields().size()); ++f) {
      const std::string_view v = table.Value(r, f);
      // An empty view may point anywhere or nowhere, so its address proves nothing.
      if (v.empty()) continue;
      EXPECT_GE(v.data(), begin);
      EXPECT_LE(v.data() + v.size(), begin + bytes.size());
    }
  }
}

class DbfTableTest : public testing::TempDirTest {
 protected:
  // Writes the bytes to a file and opens it; returns Open's code.
  // The table is closed first: Windows lets no one rewrite a file that is mapped.
  int OpenBytes(const DbfBytes& bytes) {
    table_.Close();
    WriteBytes(File("t.dbf"), bytes);
    return table_.Open(File("t.dbf"));
  }
  DbfTable table_;
};

TEST_F(DbfTableTest, OurWriterTableReadsBack) {
  {
    GS_dBase_DB writer("");
    writer.CreateTable(File("pts"),
                       {FieldDescriptor::Make("NAME", 'C', 1, 9), FieldDescriptor::Make("H", 'N', 10, 8, 2)});
    writer.OpenTable();
    ASSERT_TRUE(writer.Success());
    // The accessors start where the descriptors say: NAME at byte 1 behind the flag, H at 1 + 9 =
    // 10. A record has 1 + 9 + 8 = 18 bytes.
    GS_dBase_FL_C name(writer.Fields()[0], writer.RecordBuffer().subspan(1));
    GS_dBase_FL_C height(writer.Fields()[1], writer.RecordBuffer().subspan(10));
    // The numbers come already right-aligned to 8 characters, because PutString copies text as it
    // is and fills up on the right. The reader takes the blanks off again, so 1.25 is expected
    // without them.
    const std::array<std::array<std::string_view, 2>, 3> rows{
        {{"1", "    1.25"}, {"P 22", "  -30.00"}, {"", ""}}};
    for (const auto& row : rows) {
      name.PutString(row[0]);
      height.PutString(row[1]);
      writer.AppendRecord();
      writer.WriteRecord();
    }
    writer.CloseTable();
    ASSERT_TRUE(writer.Success());
  }
  ASSERT_EQ(table_.Open(File("pts.DBF")), 0) << table_.Error();
  EXPECT_EQ(table_.Error(), "");
  ASSERT_EQ(table_.Fields().size(), 2u);
  const DbfField& n = table_.Fields()[0];
  const DbfField& h = table_.Fields()[1];
  EXPECT_EQ(n.name, "NAME");
  EXPECT_EQ(n.type, 'C');
  // Offsets count from the deletion flag, so the first field is at 1 and not at 0.
  EXPECT_EQ(n.offset, 1u);
  EXPECT_EQ(n.length, 9u);
  EXPECT_EQ(h.name, "H");
  EXPECT_EQ(h.type, 'N');
  EXPECT_EQ(h.offset, 10u);
  EXPECT_EQ(h.length, 8u);
  EXPECT_EQ(h.decimals, 2u);
  ASSERT_EQ(table_.RecordCount(), 3);
  const std::vector<std::array<std::string_view, 2>> expected{{"1", "1.25"}, {"P 22", "-30.00"}, {"", ""}};
  for (std::int64_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_FALSE(table_.Deleted(r));
    EXPECT_EQ(table_.Value(r, 0), expected[static_cast<std::size_t>(r)][0]);
    EXPECT_EQ(table_.Value(r, 1), expected[static_cast<std::size_t>(r)][1]);
  }
  EXPECT_FALSE(table_.Changed());

  // A table created and closed without records.
  GS_dBase_DB empty("");
  // CreateTable alone leaves a complete file, so it can be read without an OpenTable or CloseTable
  // in between.
  empty.CreateTable(File("none"), {FieldDescriptor::Make("NAME", 'C', 1, 9)});
  ASSERT_TRUE(empty.Success());
  ASSERT_EQ(table_.Open(File("none.DBF")), 0) << table_.Error();
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_EQ(table_.FieldNames(), "NAME");
}

// Each case is one fault in an otherwise sound table: refused with its code, or opened with
// no more records than the file holds whole.
TEST_F(DbfTableTest, DamagedHeadersAreRefusedOrBounded) {
  constexpr int kNotATable = dbf_result::kNotATable;
  constexpr int kDamaged = dbf_result::kDamaged;
  // The header length places the records and also bounds the descriptors. At 74 it ends inside the
  // second descriptor (64 to 95), so ID alone remains; at 131 both fields remain, but no byte is
  // left for a record.
  struct Case {
    const char* name;
    DbfBytes bytes;
    int code;
    std::int64_t records;
    std::size_t fields;
  };
  // Offsets in kBase: count at 4, header length at 8, record length at 10, second descriptor at 64
  // with its length at 80, terminator at 96. The count is bounded by the whole records that fit:
  // (131 - 97) / 11 gives 3, a file cut to 124 bytes has 27 / 11, so 2, and record length 22
  // leaves 34 / 22, so 1.
  const Case cases[] = {
      {"sound", kBase, 0, 3, 2},
      {"empty file", {}, kNotATable, 0, 0},
      {"another version, record length wider than the fields", WithByte(With16(kBase, 10, 12), 0, 0x02),
       kNotATable, 0, 0},
      {"truncated header", Cut(kBase, 20), kDamaged, 0, 0},
      {"header without descriptors", Cut(kBase, 32), kDamaged, 0, 0},
      {"header length below 33", With16(kBase, 8, 32), kDamaged, 0, 0},
      {"header length beyond the file", With16(kBase, 8, 200), kDamaged, 0, 0},
      {"header length at the file's end", With16(kBase, 8, 131), 0, 0, 2},
      {"header length inside the second descriptor", With16(kBase, 8, 74), 0, 3, 1},
      {"record length 0", With16(kBase, 10, 0), kDamaged, 0, 0},
      {"fields wider than the record", With16(kBase, 10, 8), kDamaged, 0, 0},
      {"one field longer than the record", WithByte(kBase, 80, 200), kDamaged, 0, 0},
      {"no field", Table({}, {}), kDamaged, 0, 0},
      {"terminator missing", WithByte(kBase, 96, ' '), 0, 3, 2},
      {"no terminator, header length at the last descriptor's end", WithoutTerminator(kBase), 0, 3, 2},
      {"fields one byte wider than the record", With16(kBase, 10, 10), kDamaged, 0, 0},
      {"terminator before the header length", WithByte(kBase, 64, 0x0D), 0, 3, 1},
      {"record count larger than the file", With32(kBase, 4, 1000), 0, 3, 2},
      {"largest signed record count", With32(kBase, 4, std::numeric_limits<std::int32_t>::max()), 0, 3, 2},
      // The count is unsigned: 2^31 and more are counts like others, bounded by the file.
      {"record count 2^31", With32(kBase, 4, std::numeric_limits<std::int32_t>::min()), 0, 3, 2},
      {"largest record count", With32(kBase, 4, -1), 0, 3, 2},
      {"record count 2^32 - 5", With32(kBase, 4, -5), 0, 3, 2},
      {"last record cut", Cut(kBase, 97 + 2 * 11 + 5), 0, 2, 2},
      {"end mark missing", Cut(kBase, 130), 0, 3, 2},
      {"records beyond the count", With32(kBase, 4, 1), 0, 1, 2},
      {"record length wider than the fields", With32(With16(kBase, 10, 22), 4, 9), 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenBytes(c.bytes), c.code);
    EXPECT_EQ(table_.RecordCount(), c.records);
    EXPECT_EQ(table_.Fields().size(), c.fields);
    // StatedCount keeps the header's number even where RecordCount is bounded: 1000 stored against
    // 3 records that can be read.
    if (c.code == 0) {
      EXPECT_EQ(table_.StatedCount(), ReadLE32Of(c.bytes, 4)) << "as stored";
    }
    switch (c.code) {
      case 0:
        EXPECT_EQ(table_.Error(), "");
        ExpectReadsInside(table_);
        break;
      case kNotATable:
        EXPECT_EQ(table_.Error(), "not a dBase table");
        break;
      default:
        // Compares just the common beginning; RefusalsSayWhy checks whole sentences.
        EXPECT_TRUE(table_.Error().starts_with("the table's header is damaged: ")) << table_.Error();
    }
    // After a refusal the object has to be as if closed. Nothing of the table from the case before
    // may show through, and asking for a value gives an empty one.
    if (c.code != 0) {
      EXPECT_FALSE(table_.IsOpen());
      EXPECT_TRUE(table_.Bytes().empty());
      EXPECT_EQ(table_.Value(0, 0), "");
      EXPECT_FALSE(table_.Deleted(0));
    }
  }
}

TEST_F(DbfTableTest, RefusalsSayWhy) {
  struct Case {
    const char* name;
    DbfBytes bytes;
    std::string error;
  };
  // The messages carry the numbers that disagree, and the short files show the order of the
  // checks: 31 bytes fail on the size of the fixed header, 32 bytes get past that and fail on the
  // header length 97. With version 0x02 the same 31 bytes count as no table at all, as that
  // version is not a known one.
  const Case cases[] = {
      {"fields wider than the record", With16(kBase, 10, 8),
       "the table's header is damaged: its fields need 11 bytes but a record holds 8"},
      {"header length beyond the file", With16(kBase, 8, 200),
       "the table's header is damaged: its header length 200 reaches past the file's end at 131"},
      {"no field", Table({}, {}), "the table's header is damaged: it has no field"},
      {"fields one byte wider than the record", With16(kBase, 10, 10),
       "the table's header is damaged: its fields need 11 bytes but a record holds 10"},
      {"31 bytes", Cut(kBase, 31), "the table's header is damaged: the file ends inside its 32-byte header"},
      {"32 bytes", Cut(kBase, 32),
       "the table's header is damaged: its header length 97 reaches past the file's end at 32"},
      {"another version, 31 bytes", WithByte(Cut(kBase, 31), 0, 0x02), "not a dBase table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBytes(c.bytes);
    EXPECT_EQ(table_.Error(), c.error);
  }
}

// Any version byte is read when the header is consistent (as GDAL and shapelib read them);
// only a known one makes an inconsistent header "damaged" rather than no table at all.
TEST_F(DbfTableTest, VersionBytesAreJudgedByTheHeader) {
  // For these versions a header may be wrong in part and still be read: the count of 1000 is cut
  // to the 3 records present. GS_dBase_DB is stricter and refuses 0x30, for example.
  for (const int version : {0x03, 0x83, 0x04, 0x8B, 0x8E, 0xF5, 0x30, 0x31, 0x32}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(OpenBytes(WithByte(kBase, 0, static_cast<std::uint8_t>(version))), 0);
    EXPECT_EQ(table_.Value(2, 0), "3");
    // Bounded to the file, as for any known version.
    EXPECT_EQ(OpenBytes(WithByte(With32(kBase, 4, 1000), 0, static_cast<std::uint8_t>(version))), 0);
    EXPECT_EQ(table_.RecordCount(), 3);
  }
  // These versions open when header and file agree. A missing end mark is still accepted, but a
  // missing terminator is not, although version 0x03 opens without one in
  // DamagedHeadersAreRefusedOrBounded.
  for (const int version : {0x02, 0x05, 0x43, 0x63, 0xCB, 0xE5, 0xFB, 0x00, 0x7B, 0xFF}) {
    SCOPED_TRACE(version);
    const auto v = static_cast<std::uint8_t>(version);
    EXPECT_EQ(OpenBytes(WithByte(kBase, 0, v)), 0) << table_.Error();
    EXPECT_EQ(table_.RecordCount(), 3);
    EXPECT_EQ(table_.Value(0, 1), "Alpha");
    EXPECT_EQ(OpenBytes(WithByte(Cut(kBase, 130), 0, v)), 0) << "without the end mark";
    EXPECT_EQ(OpenBytes(WithByte(WithoutTerminator(kBase), 0, v)), dbf_result::kNotATable) << "no terminator";
    // The descriptor of ID begins at 32, so its type is at 43 and its length at 48. Byte 64 is the
    // first of NAME's descriptor, and 96 is the terminator. Four records would need 97 + 44 = 141
    // bytes where the file has 131.
    const DbfBytes inconsistent[] = {
        WithByte(kBase, 96, ' '),   // no terminator
        With32(kBase, 4, 4),        // more records counted than the file holds
        With16(kBase, 10, 12),      // a record longer than its fields
        WithByte(kBase, 64, 0x0D),  // a terminator before the last field
        WithByte(kBase, 48, 0),     // a field of length 0
        WithByte(kBase, 43, 0x01),  // a type byte that is no letter
        With16(kBase, 8, 33),       // header length without room for a descriptor
        Cut(kBase, 20),             // shorter than a header
    };
    for (std::size_t k = 0; k < std::size(inconsistent); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(OpenBytes(WithByte(inconsistent[k], 0, v)), dbf_result::kNotATable);
      EXPECT_EQ(table_.Error(), "not a dBase table");
    }
  }
}

// Field names padded with blanks are found by the name without them.
TEST_F(DbfTableTest, TrailingBlanksOfFieldNamesDoNotCount) {
  // The stored names are trimmed, but the name asked for is not: FieldsAreFoundIgnoringLetterCase
  // expects a name with a blank at its end to be unknown.
  ASSERT_EQ(OpenBytes(Table({{"NAME ", 'C', 2}, {"ID  ", 'N', 2}}, {" ab 7"})), 0);
  EXPECT_EQ(table_.FieldNames(), "NAME, ID");
  EXPECT_EQ(table_.FindField("NAME"), 0);
  EXPECT_EQ(table_.FindField("id"), 1);
  EXPECT_EQ(table_.Value(0, 0), "ab");
}

// What values mean (Text): FoxPro's binary numbers and dates decoded, null dates and numbers
// empty, everything else as Value gives it.
TEST_F(DbfTableTest, TextDecodesBinaryFieldsAndNulls) {
  using namespace std::string_literals;
  // Gives the lowest bytes of v, low byte first: -7, written as 0xFFFFFFF9, becomes F9 FF FF FF.
  const auto le = [](std::uint64_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += static_cast<char>(v >> (8 * k));
    return out;
  };
  const auto dbl = [&le](double d) { return le(std::bit_cast<std::uint64_t>(d), 8); };
  // A date and time is a pair of 32-bit numbers: the Julian day, where 2440588 is 1 January 1970,
  // and the milliseconds since midnight.
  const auto time = [&le](std::uint32_t day, std::uint32_t ms) { return le(day, 4) + le(ms, 4); };
  struct Case {
    const char* name;
    char type;
    std::string stored;
    std::string_view text;
  };
  // Currency counts ten-thousandths: 123456789 is 12345.6789, and -5 is -0.0005, whose sign must
  // survive a whole part of 0. 13:05:09.250 is 47109 * 1000 + 250 milliseconds; 86400000 is the
  // first value past a day, so just the date is given. An 'I' of 5 bytes and a 'B' of 10 do not
  // have the binary size and are read as text. Literals with NULs need the s suffix, or they would
  // end at the first one.
  const Case cases[] = {
      {"integer 42 (its bytes are '*' and NULs)", 'I', "*\0\0\0"s, "42"},
      {"integer -7", 'I', le(0xFFFFFFF9u, 4), "-7"},
      {"integer 0", 'I', le(0, 4), "0"},
      {"integer 32 (a blank and NULs)", 'I', " \0\0\0"s, "32"},
      {"largest integer", 'I', le(0x7FFFFFFF, 4), "2147483647"},
      {"smallest integer", 'I', le(0x80000000u, 4), "-2147483648"},
      {"integer of blanks", 'I', "    ", ""},
      {"integer of another length: text", 'I', "  12 ", "12"},
      {"double", 'B', dbl(3.25), "3.25"},
      {"double -0.1", 'B', dbl(-0.1), "-0.1"},
      {"double 1e20", 'B', dbl(1e20), "1e+20"},
      {"double 0", 'B', dbl(0.0), "0"},
      {"double not a number", 'B', dbl(std::numeric_limits<double>::quiet_NaN()), ""},
      {"double of blanks", 'B', "        ", ""},
      {"dBase's binary memo block (10 bytes of text)", 'B', "        17", "17"},
      {"currency", 'Y', le(123456789, 8), "12345.6789"},
      {"currency -0.0005", 'Y', le(static_cast<std::uint64_t>(-5), 8), "-0.0005"},
      {"currency 0", 'Y', le(0, 8), "0.0000"},
      {"smallest currency", 'Y', le(std::uint64_t{1} << 63, 8), "-922337203685477.5808"},
      {"date and time", 'T', time(2460448, (13 * 3600 + 5 * 60 + 9) * 1000 + 250), "2024-05-17T13:05:09.250"},
      {"date and time at midnight", 'T', time(2451544, 0), "1999-12-31T00:00:00"},
      {"first day of 1970", 'T', time(2440588, 1000), "1970-01-01T00:00:01"},
      {"a leap day", 'T', time(2451604, 86399999), "2000-02-29T23:59:59.999"},
      {"empty date and time", 'T', time(0, 0), ""},
      {"a time outside the day", 'T', time(2460448, 86400000), "2024-05-17"},
      {"null date of zeros", 'D', "00000000", ""},
      {"null date of blanks", 'D', "        ", ""},
      {"date", 'D', "20240517", "20240517"},
      {"number", 'N', "    12.5", "12.5"},
      {"number of asterisks", 'N', "********", ""},
      {"float of asterisks", 'F', "********", ""},
      {"text of asterisks", 'C', "**      ", "**"},
      {"logical", 'L', "T", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto length = static_cast<std::uint8_t>(c.stored.size());
    // W stands directly behind the tested field, so a wrong field width would show in its value.
    ASSERT_EQ(OpenBytes(Table({{"V", c.type, length}, {"W", 'C', 1}}, {" " + c.stored + "w"})), 0);
    std::string buffer;
    EXPECT_EQ(table_.Text(0, 0, buffer), c.text);
    EXPECT_EQ(table_.Text(0, 1, buffer), "w");
    // Record 1 and field 2 do not exist. The answer must be empty whatever the calls before left
    // in the buffer.
    EXPECT_EQ(table_.Text(1, 0, buffer), "");
    EXPECT_EQ(table_.Text(0, 2, buffer), "");
  }
}

TEST_F(DbfTableTest, OpenFailuresGiveTheSystemsMessage) {
  // A sound table is open first, so the failing Open has something to clear: the count must become
  // 0 and not stay at 3.
  ASSERT_EQ(OpenBytes(kBase), 0);
  std::filesystem::create_directory(File("folder"));
  for (const std::string& path : {File("missing.dbf"), File("folder")}) {
    SCOPED_TRACE(path);
    // For a path that cannot be opened the code is the system's own error number, and Error gives
    // the system's text for it, unlike the dbf_result codes for files with unusable contents.
    const int rc = table_.Open(path);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(table_.Error(), platform::SystemMessage(rc));
    EXPECT_FALSE(table_.IsOpen());
    EXPECT_EQ(table_.RecordCount(), 0);
  }
}

TEST_F(DbfTableTest, ValuesAreTrimmedByType) {
  struct Case {
    const char* name;
    char type;
    std::string stored;
    std::string_view value;
  };
  using namespace std::string_literals;
  // Text loses blanks and NULs at its end, even mixed, but keeps leading blanks as part of the
  // value; numbers and logicals lose the padding on both sides. Value does not interpret, so six
  // asterisks stay, whereas Text makes an empty number of them. The stored strings are all 6 bytes
  // long to match the field.
  const Case cases[] = {
      {"text keeps leading blanks", 'C', "  ab  ", "  ab"},
      {"text keeps inner blanks", 'C', "a b   ", "a b"},
      {"text padded with NULs", 'C', "ab\0 \0\0"s, "ab"},
      {"text of blanks", 'C', "      ", ""},
      {"text of NULs", 'C', "\0\0\0\0\0\0"s, ""},
      {"text bytes as stored", 'C', "\xC3\xA9t\xE9  ", "\xC3\xA9t\xE9"},
      {"number right-aligned", 'N', "  12.5", "12.5"},
      {"number left-aligned", 'N', "-3    ", "-3"},
      {"number after NULs", 'N', "\0\0\0\0 7"s, "7"},
      {"number left empty", 'N', "      ", ""},
      {"number a writer could not fit", 'N', "******", "******"},
      {"float", 'F', "1.5e+3", "1.5e+3"},
      {"date", 'D', "2024-5", "2024-5"},
      {"logical", 'L', "    T ", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(OpenBytes(Table({{"V", c.type, 6}}, {" " + c.stored})), 0);
    EXPECT_EQ(table_.Value(0, 0), c.value);
  }
}

TEST_F(DbfTableTest, OnlyTheStarMarksADeletedRecord) {
  // The record with a NUL as its flag needs an explicit length, since a plain literal would end
  // before it. In the last record the first star is the flag and the second is the value of A.
  ASSERT_EQ(OpenBytes(Table({{"A", 'C', 1}}, {" a", "*b", std::string("\0c", 2), "xd", "**"})), 0);
  const bool expected[] = {false, true, false, false, true};
  for (std::int64_t r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(table_.Deleted(r), expected[r]);
  }
  // A deleted record still gives its values.
  EXPECT_EQ(table_.Value(1, 0), "b");
}

TEST_F(DbfTableTest, OutsideTheTableIsEmpty) {
  ASSERT_EQ(OpenBytes(kBase), 0);
  // Multiplied by the record length, the extreme record numbers would overflow, so the range check
  // has to come before the offset is computed.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const std::pair<std::int64_t, int> outside[] = {{-1, 0}, {3, 0}, {kMax, 0}, {kMin, 1},
                                                  {0, -1}, {0, 2}, {1, 1000}};
  for (const auto& [record, field] : outside) {
    SCOPED_TRACE(::testing::Message() << record << ", " << field);
    EXPECT_EQ(table_.Value(record, field), "");
    // The rows with field 0 name a record outside the table. Others name existing records, and
    // record 1 of kBase is deleted, so Deleted would rightly be true for it.
    if (field == 0) {
      EXPECT_FALSE(table_.Deleted(record));
    }
  }
  EXPECT_EQ(table_.Value(0, 1), "Alpha");
}

TEST_F(DbfTableTest, FieldsAreFoundIgnoringLetterCase) {
  ASSERT_EQ(OpenBytes(Table({{"ID", 'N', 4}, {"Name", 'C', 6}, {"\xC9T", 'C', 1}, {"NAME_2", 'C', 1}}, {})),
            0);
  // The name must match in full, so NAM finds nothing and a blank at the end counts. Letter case
  // is ignored for ASCII letters, but the bytes 0xC9 and 0xE9, one letter in two cases in Latin-1,
  // stay different.
  const std::pair<std::string_view, int> cases[] = {
      {"ID", 0},   {"id", 0},     {"NAME", 1}, {"name", 1},  {"nAmE", 1},   {"NAME_2", 3}, {"name_2", 3},
      {"NAM", -1}, {"NAME ", -1}, {"", -1},    {"\xC9T", 2}, {"\xE9t", -1}, {"\xE9T", -1},
  };
  for (const auto& [name, index] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table_.FindField(name), index);
  }
  EXPECT_EQ(table_.FieldNames(), "ID, Name, \xC9T, NAME_2");
}

TEST_F(DbfTableTest, NameStopsAtItsFirstNul) {
  // Name bytes "AB\0CD" followed by zeros; some writers leave garbage after the NUL.
  DbfBytes bytes = Table({{"AB", 'C', 2}, {"ELEVENCHARS", 'C', 2}}, {" xyzw"});
  // The first descriptor starts at 32: A and B at 32 and 33, the NUL at 34, the garbage at 35 and
  // 36. ELEVENCHARS is the opposite case, filling all 11 bytes without a NUL, so the reader must
  // stop at the end of the place and not run into the type byte.
  bytes[35] = 'C';
  bytes[36] = 'D';
  ASSERT_EQ(OpenBytes(bytes), 0);
  EXPECT_EQ(table_.Fields()[0].name, "AB");
  EXPECT_EQ(table_.Fields()[1].name, "ELEVENCHARS");
  EXPECT_EQ(table_.FindField("elevenchars"), 1);
  EXPECT_EQ(table_.Value(0, 1), "zw");
}

TEST_F(DbfTableTest, ReopeningReplacesTheTable) {
  ASSERT_EQ(OpenBytes(kBase), 0);
  WriteBytes(File("other.dbf"), Table({{"X", 'C', 3}}, {" abc"}));
  // Opened without a Close in between, so Open itself has to replace fields, count and values of
  // the first table.
  ASSERT_EQ(table_.Open(File("other.dbf")), 0);
  EXPECT_EQ(table_.FieldNames(), "X");
  EXPECT_EQ(table_.RecordCount(), 1);
  EXPECT_EQ(table_.Value(0, 0), "abc");
  table_.Close();
  EXPECT_FALSE(table_.IsOpen());
  EXPECT_EQ(table_.Value(0, 0), "");
  EXPECT_TRUE(table_.Fields().empty());
}

// A table cut short while open: its records beyond the new end read as zeros (so empty), and
// the table says that it changed.
TEST_F(DbfTableTest, ShortenedWhileOpenIsChanged) {
  // 2000 records of 5 bytes put the last one at 65 + 1999 * 5 = 10060, well past the first page of
  // 4096 bytes. Once the file is cut to 100 bytes, that page has no file behind it, and a plain
  // read through the mapping would end in SIGBUS on Linux.
  std::vector<std::string> records(2000, " name");
  ASSERT_EQ(OpenBytes(Table({{"N", 'C', 4}}, records)), 0);
  ASSERT_EQ(table_.RecordCount(), 2000);
  EXPECT_FALSE(table_.Changed());
  std::filesystem::resize_file(File("t.dbf"), 100);
  EXPECT_EQ(table_.Value(1999, 0), "");
  EXPECT_TRUE(table_.Changed());
}

// Tables of independent writers: pyshp writes C, N and F fields (and no end mark), GDAL marks a
// record deleted in place; ogr2ogr writes its own table from a CSV file.
using testing::RunCommand;

bool HasPyshp() {
  int status = 0;
  // The exit status tells whether the import worked. The error text is dropped, since a missing
  // module is no failure but a reason to skip.
  RunCommand("/usr/bin/python3 -c 'import shapefile' 2>/dev/null", status);
  return status == 0;
}

using DbfPeerTest = DbfTableTest;

TEST_F(DbfPeerTest, PyshpTableWithARecordDeletedByGdal) {
  if (!HasPyshp()) GTEST_SKIP() << "python3-pyshp is not installed";
  if (!std::filesystem::exists("/usr/bin/ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  const std::string base = File("pts");
  int status = 0;
  // The program stands in single quotes for the shell and so uses double quotes inside; the path
  // follows as an argument in quotes of its own. Standard error joins the output, so a failed
  // ASSERT can print the reason.
  std::string out = RunCommand(
      "/usr/bin/python3 -c 'import sys, shapefile\n"
      "w = shapefile.Writer(sys.argv[1], shapeType=shapefile.NULL)\n"
      "w.field(\"ID\", \"N\", 6, 0); w.field(\"Name\", \"C\", 12); w.field(\"Height\", \"F\", 12, 3)\n"
      "for r in [(1, \"Alpha\", 12.5), (2, \"Beta\", -3.25), (3, \"\", None), (4, \" Delta gamma\", 1e5)]:\n"
      "    w.null(); w.record(*r)\n"
      "w.close()' '" +
          base + "' 2>&1",
      status);
  ASSERT_EQ(status, 0) << out;
  // AUTO_REPACK=NO keeps GDAL from packing the file after the deletion. With packing the record
  // would be gone, and there would be no star left to read.
  out = RunCommand(
      "/usr/bin/ogrinfo -q -oo AUTO_REPACK=NO -dialect SQLite -sql 'DELETE FROM pts WHERE ID = 2' '" + base +
          ".dbf' 2>&1",
      status);
  ASSERT_EQ(status, 0) << out;

  ASSERT_EQ(table_.Open(base + ".dbf"), 0) << table_.Error();
  EXPECT_EQ(table_.FieldNames(), "ID, Name, Height");
  ASSERT_EQ(table_.Fields().size(), 3u);
  EXPECT_EQ(table_.Fields()[2].type, 'F');
  // The flag, ID of 6 and Name of 12 put Height at 1 + 6 + 12 = 19.
  EXPECT_EQ(table_.Fields()[2].offset, 19u);
  EXPECT_EQ(table_.Fields()[2].decimals, 3u);
  const int name = table_.FindField("NAME");
  ASSERT_EQ(name, 1);
  struct Row {
    bool deleted;
    std::string_view id, name, height;
  };
  // The deleted record still counts and still has its values. The last name fills its 12 bytes
  // exactly and keeps its leading blank; 1e5 appears with the 3 decimals of its field.
  const Row rows[] = {
      {false, "1", "Alpha", "12.500"},
      {true, "2", "Beta", "-3.250"},
      {false, "3", "", "************"},  // pyshp's empty number
      {false, "4", " Delta gamma", "100000.000"},
  };
  ASSERT_EQ(table_.RecordCount(), 4);
  for (std::int64_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    const Row& row = rows[r];
    EXPECT_EQ(table_.Deleted(r), row.deleted);
    EXPECT_EQ(table_.Value(r, 0), row.id);
    EXPECT_EQ(table_.Value(r, name), row.name);
    EXPECT_EQ(table_.Value(r, 2), row.height);
  }
}

TEST_F(DbfPeerTest, Ogr2ogrTableFromCsv) {
  if (!std::filesystem::exists("/usr/bin/ogr2ogr")) GTEST_SKIP() << "gdal-bin is not installed";
  // The literal is split because d is a hexadecimal digit and would otherwise be taken into the
  // escape before it.
  testing::WriteText(File("p.csv"),
                     "id,name,x\n1,Nord 1,12.75\n2,s\xC3\xBC"
                     "d,-0.5\n3,,\n");
  // The .csvt file beside the CSV gives GDAL the column types, so id and x become number fields
  // instead of text.
  testing::WriteText(File("p.csvt"), "\"Integer\",\"String\",\"Real\"\n");
  int status = 0;
  // The UTF-8 encoding keeps the two bytes of the non-ASCII letter as they are in the CSV file,
  // and the reader is expected to hand them back unconverted.
  const std::string out = RunCommand("/usr/bin/ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" +
                                         File("out") + "' '" + File("p.csv") + "' 2>&1",
                                     status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(table_.Open(File("out/p.dbf")), 0) << table_.Error();
  EXPECT_EQ(table_.FieldNames(), "id, name, x");
  ASSERT_EQ(table_.RecordCount(), 3);
  // Asks in another letter case than the stored names, as a caller without knowledge of the
  // writing program would.
  const int name = table_.FindField("Name");
  const int x = table_.FindField("X");
  ASSERT_EQ(name, 1);
  ASSERT_EQ(x, 2);
  EXPECT_EQ(table_.Value(0, name), "Nord 1");
  EXPECT_EQ(table_.Value(1, name),
            "s\xC3\xBC"
            "d");
  EXPECT_EQ(table_.Value(2, name), "");
  EXPECT_EQ(table_.Value(0, 0), "1");
  // ogr2ogr wrote 15 decimals here. Value gives the digits as stored and does not shorten them to
  // 12.75.
  EXPECT_EQ(table_.Value(0, x), "12.750000000000000");
  EXPECT_EQ(table_.Value(1, x), "-0.500000000000000");
  for (std::int64_t r = 0; r < 3; ++r) EXPECT_FALSE(table_.Deleted(r));
}

}  // namespace
}  // namespace lodrin
