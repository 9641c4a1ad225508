/*
 * Checks the dBase table writer GS_dBase_DB and its field accessor GS_dBase_FL_C by comparing the
 * files they leave, byte for byte, with images put together by hand. TableHead and NameRecord
 * build those images without the table class, so a change in its file layout shows up as a
 * difference. A typical test creates or takes up a table, opens it, fills the record buffer
 * through an accessor, appends, writes and closes, looking at result code, state and counters on
 * the way. A clock hook fixes the date for the header and a fault hook makes a chosen file step
 * fail; the fixture takes both back after a test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/io_hooks.h"
#include "tests/common/temp_dir.h"

#include <unistd.h>

#include <cerrno>

namespace lodrin {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;
namespace result = dbase_result;

// The one-field table of the point shape writer: NAME, C, position 1, length 9.
FieldDescriptor NameField() { return FieldDescriptor::Make("NAME", 'C', 1, 9); }

// Copies one by one because std::byte does not convert to std::uint8_t implicitly. The bytes come
// from FieldDescriptor itself, so images built with them cannot reveal a wrong descriptor;
// DescriptorLayout checks those 32 bytes on their own.
std::vector<std::uint8_t> DescriptorBytes(const FieldDescriptor& d) {
  std::vector<std::uint8_t> out;
  for (std::byte b : d.Bytes) out.push_back(std::to_integer<std::uint8_t>(b));
  return out;
}

// Header + descriptors + terminator, as a new table with `records` records would have it.
Bytes TableHead(std::uint8_t version, std::uint8_t yy, std::uint8_t mm, std::uint8_t dd, std::int32_t records,
                const std::vector<FieldDescriptor>& fields) {
  // Starts at 1 for the deletion flag in front of the fields: NAME with length 9 gives records of
  // 10 bytes.
  int record_length = 1;
  for (const auto& f : fields) record_length += f.Length();
  Bytes b;
  b.U8(version).U8(yy).U8(mm).U8(dd).LE32(records);
  // 32 bytes of fixed header, 32 per descriptor and 1 terminator: one field gives 32 + 32 + 1 =
  // 65, which is also the offset of the first record. Both lengths are cut to 16 bits, so the
  // field list must be small enough for them.
  b.LE16(static_cast<std::uint16_t>(32 * fields.size() + 33)).LE16(static_cast<std::uint16_t>(record_length));
  // 12 bytes are written so far; 20 zeros fill the fixed header up to 32, where the first
  // descriptor begins.
  b.Zeros(20);
  for (const auto& f : fields) b.Append(DescriptorBytes(f));
  b.U8(0x0D);
  return b;
}

// One live record of the NAME layout: the flag, the name, then blanks up to the field's 9 bytes,
// 10 bytes together. A longer name is not cut here and would make the record too long.
Bytes NameRecord(std::string_view name) {
  Bytes b;
  b.U8(' ').Text(name).Zeros(0);
  for (std::size_t i = name.size(); i < 9; ++i) b.U8(' ');
  return b;
}

// Gives a test a temporary folder and a date it controls. The hook reads today_ at each call, so
// assigning today_ between two steps changes the date the writer sees from then on.
class ClockFixture : public testing::TempDirTest {
 protected:
  void SetUp() override {
    platform::SetClockHook([this] { return today_; });
  }
  // The clock hook points to this fixture object, so it must be gone before the object is.
  // Clearing the fault hook here lets a test end with a fault still set, even through a failed
  // ASSERT.
  void TearDown() override {
    platform::SetClockHook({});
    platform::SetIoFaultHook({});
  }
  // The header stores this date as 124, 5, 3, since its year byte counts from 1900.
  platform::LocalDate today_{2024, 5, 3};
};

using TableTest = ClockFixture;

// Writes the names through the calling order of the point shape writer.
void WriteNames(const std::string& path, const std::vector<std::string>& names) {
  // The empty path takes up no table; CreateTable supplies file and layout. A failed ASSERT
  // returns from this helper only, so the calling test runs on and reports its own differences as
  // well.
  GS_dBase_DB table("");
  table.CreateTable(path, {NameField()}, 1);
  ASSERT_TRUE(table.Success());
  table.OpenTable();
  ASSERT_TRUE(table.Success());
  // The accessor writes straight into the table's record buffer, starting behind the deletion flag
  // at byte 0.
  GS_dBase_FL_C name(table.Fields()[0], table.RecordBuffer().subspan(1));
  name.SetFieldNo(1);
  for (const auto& n : names) {
    // The field is filled before AppendRecord, which puts the buffer into the file as a new
    // record. WriteRecord then writes that same record again as the current one, so a name still
    // ends up in the file once.
    name.PutString(n);
    table.AppendRecord();
    ASSERT_TRUE(table.Success());
    table.WriteRecord();
    ASSERT_TRUE(table.Success());
  }
  table.CloseTable();
  ASSERT_TRUE(table.Success());
  EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
}

// 65 bytes of head and the end mark 0x1A make 66. The extension is replaced by an upper-case .DBF,
// so nothing may exist under the name as passed; that last check needs a file system that tells
// letter case apart.
TEST_F(TableTest, EmptyTableIsTheExact66Bytes) {
  WriteNames(File("pts.dbf"), {});
  const std::vector<std::uint8_t> expected = Bytes(TableHead(3, 124, 5, 3, 0, {NameField()})).U8(0x1A);
  ASSERT_EQ(expected.size(), 66u);
  EXPECT_EQ(ReadBytes(File("pts.DBF")), expected);
  EXPECT_FALSE(std::filesystem::exists(File("pts.dbf")));
}

// 65 bytes of head, three records of 10 and the end mark make 96. A .shp path leads to pts.DBF as
// well, so a caller can pass the name of the shape file.
TEST_F(TableTest, ThreeNamesAreTheExact96Bytes) {
  WriteNames(File("pts.shp"), {"1", "2", "3"});
  const std::vector<std::uint8_t> expected = Bytes(TableHead(3, 124, 5, 3, 3, {NameField()}))
                                                 .Append(NameRecord("1"))
                                                 .Append(NameRecord("2"))
                                                 .Append(NameRecord("3"))
                                                 .U8(0x1A);
  ASSERT_EQ(expected.size(), 96u);
  EXPECT_EQ(ReadBytes(File("pts.DBF")), expected);
}


TEST_F(TableTest, HeaderDateIsTheClosingDate) {
  // The year byte is the year minus 1900, modulo 256: 2155 gives 255, the last one that fits, and
  // 2156 gives 256, stored as 0. Month and day are stored as they are.
  struct Case {
    platform::LocalDate date;
    std::uint8_t yy, mm, dd;
  };
  const Case cases[] = {
      {{2024, 5, 3}, 124, 5, 3},
      {{1999, 12, 31}, 99, 12, 31},
      {{2155, 1, 1}, 255, 1, 1},
      {{2156, 2, 29}, 0, 2, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.year);
    today_ = {2001, 1, 1};  // creation date, replaced when records are written
    GS_dBase_DB table("");
    table.CreateTable(File("t"), {NameField()});
    table.OpenTable();
    // The append marks the table as modified; without it CloseTable would leave the header and its
    // creation date alone. WriteRecord is not needed for the record to reach the file: 65 + 10 + 1
    // = 76 bytes.
    table.AppendRecord();
    // Set after the append, so the test tells a date taken at the close from one taken when the
    // record went out.
    today_ = c.date;
    table.CloseTable();
    ASSERT_TRUE(table.Success());
    const auto bytes = ReadBytes(File("t.DBF"));
    ASSERT_EQ(bytes.size(), 76u);
    EXPECT_EQ(bytes[1], c.yy);
    EXPECT_EQ(bytes[2], c.mm);
    EXPECT_EQ(bytes[3], c.dd);
  }
}

// AppendRecord raises the count and makes the new record the current one. WriteRecord then
// overwrites that record and leaves both numbers as they are.
TEST_F(TableTest, AppendThenWriteAddsOneLiveRecord) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  table.OpenTable();
  auto buffer = table.RecordBuffer();
  buffer[0] = std::byte{'*'};  // a deleted record, until WriteRecord marks it live
  table.AppendRecord();
  EXPECT_EQ(table.NumRecs(), 1);
  EXPECT_EQ(table.CurrentRecord(), 1);
  EXPECT_EQ(table.State(), GS_dBase_DB::kModified);
  table.WriteRecord();
  EXPECT_EQ(table.NumRecs(), 1);
  EXPECT_EQ(table.CurrentRecord(), 1);
  table.AppendRecord();
  table.WriteRecord();
  EXPECT_EQ(table.NumRecs(), 2);
  table.CloseTable();
  const auto bytes = ReadBytes(File("t.DBF"));
  ASSERT_EQ(bytes.size(), 86u);
  // Byte 4 is the low byte of the record count. The two deletion flags sit at 65 and 75 and the
  // end mark at 85; the star put into the buffer must be in neither record once the table is
  // closed.
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[65], ' ');
  EXPECT_EQ(bytes[75], ' ');
  EXPECT_EQ(bytes[85], 0x1A);
}

// Right after opening, the current record is 0, so WriteRecord has nothing to overwrite and
// appends instead, raising count and position to 1. The buffer was never filled, so the record has
// to be all blanks, flag included.
TEST_F(TableTest, WriteRecordRightAfterOpenAppends) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  table.OpenTable();
  EXPECT_EQ(table.CurrentRecord(), 0);
  table.WriteRecord();
  EXPECT_TRUE(table.Success());
  EXPECT_EQ(table.NumRecs(), 1);
  EXPECT_EQ(table.CurrentRecord(), 1);
  table.CloseTable();
  const std::vector<std::uint8_t> expected =
      Bytes(TableHead(3, 124, 5, 3, 1, {NameField()})).Append(NameRecord("")).U8(0x1A);
  EXPECT_EQ(ReadBytes(File("t.DBF")), expected);
}

// Short texts are padded with blanks and long ones cut, with no NUL added. Field A takes bytes 1
// to 3, between the flag at 0 and field B at 4 to 7, and the '#' filling reveals a write past
// either side.
TEST(FieldTest, PutStringFillsAndCutsByteForByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string field_a;  // what field A (length 3) holds afterwards
  };
  const Case cases[] = {
      {"shorter", "x", "x  "},
      {"exact", "abc", "abc"},
      {"longer", "abcdef", "abc"},
      {"empty", "", "   "},
      {"bytes kept as they are", std::string("\xE9\0\t", 3), std::string("\xE9\0\t", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // flag | A(3) | B(4)
    std::vector<std::byte> record(8, std::byte{'#'});
    const FieldDescriptor a = FieldDescriptor::Make("A", 'C', 1, 3);
    // The span begins at the field's own first byte, not at the record's. The accessor writes from
    // the start of the span; adding the descriptor's position 1 once more would shift the text.
    GS_dBase_FL_C field(a, std::span(record).subspan(1));
    field.PutString(c.text);
    EXPECT_EQ(record[0], std::byte{'#'});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 1, 3), c.field_a);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 4, 4), "####");
  }
}

TEST(FieldTest, PutStringStopsAtTheEndOfTheRecord) {
  // A descriptor longer than what is left of the record buffer (a damaged definition).
  std::vector<std::byte> record(10, std::byte{'#'});
  // The descriptor claims 200 bytes, but after offset 5 just 5 are left, so the smaller of field
  // length and span size has to win. Copying and blank filling are both tried, as either could run
  // past the end by itself.
  const FieldDescriptor wide = FieldDescriptor::Make("WIDE", 'C', 1, 200);
  GS_dBase_FL_C field(wide, std::span(record).subspan(5));
  field.PutString(std::string(300, 'z'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 10), "#####zzzzz");
  field.PutString("");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 10), "#####     ");
}

// The 13-letter name is cut to 10 so that byte 10 stays NUL. The type follows at 11, the position
// at 12 with its low byte first (04 03 02 01), the length at 16, the decimals at 17, and 14 zeros
// complete the 32 bytes.
TEST(FieldTest, DescriptorLayout) {
  const FieldDescriptor d = FieldDescriptor::Make("ABCDEFGHIJKLM", 'C', 0x01020304, 9, 2);
  const std::vector<std::uint8_t> expected =
      Bytes().Text("ABCDEFGHIJ").U8(0).U8('C').LE32(0x01020304).U8(9).U8(2).Zeros(14);
  EXPECT_EQ(DescriptorBytes(d), expected);
  EXPECT_EQ(d.Length(), 9);
}

TEST_F(TableTest, FieldCountLimitsTheDescriptorsWritten) {
  const FieldDescriptor a = FieldDescriptor::Make("A", 'C', 1, 3);
  const FieldDescriptor b = FieldDescriptor::Make("B", 'C', 4, 4);
  struct Case {
    std::int16_t count;
    std::vector<FieldDescriptor> written;
  };
  // The count is clamped to between 0 and the number of descriptors given: -5 becomes 0 and 7
  // becomes 2. With count 1 the layout is field A alone, so a record has 1 + 3 = 4 bytes and B
  // leaves no trace in the file.
  const Case cases[] = {{2, {a, b}}, {1, {a}}, {0, {}}, {-5, {}}, {7, {a, b}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    GS_dBase_DB table("");
    table.CreateTable(File("t"), {a, b}, c.count);
    ASSERT_TRUE(table.Success());
    EXPECT_EQ(table.FieldCount(), static_cast<std::int16_t>(c.written.size()));
    EXPECT_EQ(table.Fields().size(), c.written.size());
    // Must hold without fields too, where the one byte for the deletion flag remains.
    EXPECT_EQ(table.RecordBuffer().size(), static_cast<std::size_t>(table.RecordLength()));
    EXPECT_EQ(ReadBytes(File("t.DBF")), Bytes(TableHead(3, 124, 5, 3, 0, c.written)).U8(0x1A).Data());
  }
}

TEST_F(TableTest, DefinitionBeyond16BitsIsRefusedBeforeAnyFile) {
  // 1100 descriptors need a header of 32 * 1100 + 33 = 35233 bytes; 200 fields of 255 need a
  // record of 1 + 51000 = 51001. Both exceed 32767, the largest signed 16-bit number, so the two
  // lists try the header length and the record length separately.
  const std::vector<FieldDescriptor> many_fields(1100, FieldDescriptor::Make("F", 'C', 1, 1));
  const std::vector<FieldDescriptor> long_records(200, FieldDescriptor::Make("F", 'C', 1, 255));
  for (const auto* fields : {&many_fields, &long_records}) {
    GS_dBase_DB table("");
    table.CreateTable(File("big"), *fields);
    EXPECT_EQ(table.LastResult(), result::kBadDefinition);
    EXPECT_FALSE(table.Success());
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_TRUE(table.RecordBuffer().empty());
    EXPECT_FALSE(std::filesystem::exists(File("big.DBF")));
  }
  // Over an existing table: its layout is dropped, and nothing reaches the file the new name
  // names.
  WriteNames(File("t"), {"1"});
  const std::vector<std::uint8_t> other{1, 2, 3};
  WriteBytes(File("big.DBF"), other);
  // Sound when taken up, so the refused CreateTable has a layout to drop. OpenTable then repeats
  // the refusal instead of opening big.DBF, and the append and close after it must leave that
  // file's three bytes alone.
  GS_dBase_DB table(File("t"));
  ASSERT_TRUE(table.Success());
  table.CreateTable(File("big"), many_fields);
  EXPECT_EQ(table.LastResult(), result::kBadDefinition);
  EXPECT_TRUE(table.RecordBuffer().empty());
  table.OpenTable();
  EXPECT_EQ(table.LastResult(), result::kBadDefinition);
  table.AppendRecord();
  table.CloseTable();
  EXPECT_EQ(ReadBytes(File("big.DBF")), other);
}

TEST_F(TableTest, NewTableOverATakenUpMemoTableHasNoMemo) {
  Bytes old = TableHead(131, 101, 1, 1, 0, {NameField()});
  WriteBytes(File("old.DBF"), old.U8(0x1A));
  GS_dBase_DB table(File("old.DBF"));
  ASSERT_TRUE(table.HasMemo());
  // Version 131 stands for a table with a memo file, 3 for one without. CreateTable has to reset
  // the memo flag of the old table; if it stayed, OpenTable would miss the memo file and raise, as
  // MemoTableWithoutMemoFileRaisesOnOpen shows.
  table.CreateTable(File("new"), {NameField()});
  EXPECT_FALSE(table.HasMemo());
  table.OpenTable();  // no memo file is looked for
  EXPECT_TRUE(table.Success());
  table.CloseTable();
  EXPECT_TRUE(table.Success());
  EXPECT_EQ(ReadBytes(File("new.DBF"))[0], 3);
}

TEST_F(TableTest, CloseTableOnAClosedTableWritesNothing) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  const auto before = ReadBytes(File("t.DBF"));
  today_ = {2030, 1, 1};
  // CreateTable leaves the table closed, so this close has nothing to do and still counts as a
  // success.
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), 0);
  EXPECT_TRUE(table.Success());
  table.OpenTable();
  table.AppendRecord();
  table.CloseTable();
  const auto after = ReadBytes(File("t.DBF"));
  // Shows that a close after an append does change the file, which gives the unchanged bytes after
  // the next close their meaning.
  EXPECT_NE(after, before);
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), 0);
  EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
  EXPECT_EQ(ReadBytes(File("t.DBF")), after);
}

TEST_F(TableTest, OpenWithoutRecordsLeavesTheFileAsCreated) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  const auto before = ReadBytes(File("t.DBF"));
  // A header rewritten at the close would now show: its year byte would be 130 instead of 124.
  today_ = {2030, 1, 1};
  table.OpenTable();
  table.OpenTable();  // already open: nothing happens
  EXPECT_EQ(table.State(), GS_dBase_DB::kOpen);
  table.CloseTable();
  EXPECT_TRUE(table.Success());
  EXPECT_EQ(ReadBytes(File("t.DBF")), before);
}

TEST_F(TableTest, EmptyPathTouchesNoFile) {
  // A file named by the empty path's extension alone must stay untouched.
  const std::vector<std::uint8_t> bait = Bytes(TableHead(3, 100, 1, 1, 0, {NameField()})).U8(0x1A);
  WriteBytes(File(".DBF"), bait);
  WriteBytes(File(".DBT"), {});
  const auto cwd = std::filesystem::current_path();
  // The writer swaps the extension of its path, so an empty path could turn into the relative name
  // .DBF. Working inside the folder makes that name hit the bait file. The braces end the table's
  // life before the old folder is restored.
  std::filesystem::current_path(dir_.Path());
  {
    GS_dBase_DB table("");
    EXPECT_EQ(table.LastResult(), result::kFileNotFound);
    EXPECT_FALSE(table.Success());
    EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
    EXPECT_TRUE(table.FileName().empty());
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_FALSE(table.HasMemo());
    EXPECT_TRUE(table.RecordBuffer().empty());
    table.OpenTable();
    EXPECT_EQ(table.LastResult(), result::kFileNotFound);
    // The state becomes kOpen although no file was opened, so the state alone does not tell
    // whether records can be written; the result code does. CloseTable still brings the state back
    // to kClosed.
    EXPECT_EQ(table.State(), GS_dBase_DB::kOpen);
    table.AppendRecord();
    EXPECT_EQ(table.LastResult(), result::kNotOpen);
    table.WriteRecord();
    EXPECT_EQ(table.LastResult(), result::kNotOpen);
    EXPECT_EQ(table.State(), GS_dBase_DB::kOpen);
    table.CloseTable();
    EXPECT_EQ(table.LastResult(), result::kNotOpen);
    EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadBytes(File(".DBF")), bait);
  // Just the two bait files: no other file was created along the way.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

TEST_F(TableTest, CreateTableThatCannotCreateKeepsTheOldTable) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  const std::string missing = File("no/such/folder/t");
  // The missing folder makes the creation fail. The new name is kept, but the layout stays that of
  // the first table: 1 + 9 = 10 bytes per record, not the 1 + 2 = 3 of field X. A refused
  // definition, in contrast, drops the layout.
  table.CreateTable(missing, {FieldDescriptor::Make("X", 'C', 1, 2)});
  EXPECT_EQ(table.LastResult(), ENOENT);
  EXPECT_FALSE(table.Success());
  EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
  EXPECT_EQ(table.FileName(), File("no/such/folder/t.DBF"));
  EXPECT_EQ(table.RecordLength(), 10);
  ASSERT_EQ(table.Fields().size(), 1u);
  EXPECT_EQ(table.Fields()[0].Length(), 9);
  EXPECT_EQ(table.RecordBuffer().size(), 10u);
  // Works on the new name and so fails in the same way; the append after it has no file to go to.
  table.OpenTable();
  EXPECT_EQ(table.LastResult(), ENOENT);
  table.AppendRecord();
  EXPECT_EQ(table.LastResult(), result::kNotOpen);
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), result::kNotOpen);
}

// ---- Taking up an existing table ----

class ExistingTableTest : public ClockFixture {
 protected:
  // An old table of the NAME layout with the given names, dated 1 Jan 2001.
  std::vector<std::uint8_t> OldTable(std::uint8_t version, const std::vector<std::string>& names) {
    // Year byte 101 differs from the clock's 124, so a rewritten header can be told from an
    // untouched one.
    Bytes b = TableHead(version, 101, 1, 1, static_cast<std::int32_t>(names.size()), {NameField()});
    for (const auto& n : names) b.Append(NameRecord(n));
    return b.U8(0x1A);
  }
};

TEST_F(ExistingTableTest, AppendsAfterItsRecordsAndKeepsTheVersion) {
  // One version without a memo and one with. The memo file exists in both rounds, but HasMemo
  // follows the version byte, not the presence of the file, and the 512 zero bytes must come
  // through unchanged.
  for (std::uint8_t version : {std::uint8_t{3}, std::uint8_t{131}}) {
    SCOPED_TRACE(int{version});
    WriteBytes(File("old.DBF"), OldTable(version, {"a", "b"}));
    WriteBytes(File("old.DBT"), std::vector<std::uint8_t>(512, 0));
    GS_dBase_DB table(File("old.shp"));
    ASSERT_TRUE(table.Success()) << table.LastResult();
    EXPECT_EQ(table.HasMemo(), version == 131);
    EXPECT_EQ(table.NumRecs(), 2);
    EXPECT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.RecordBuffer().size(), 10u);
    EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
    table.OpenTable();
    ASSERT_TRUE(table.Success());
    GS_dBase_FL_C name(table.Fields()[0], table.RecordBuffer().subspan(1));
    // The two old records end at 65 + 20 = 85, so the third one goes over the old end mark and the
    // new mark lands at 95. In the header just the date and the count change.
    name.PutString("c");
    table.AppendRecord();
    table.WriteRecord();
    EXPECT_EQ(table.CurrentRecord(), 3);
    table.CloseTable();
    ASSERT_TRUE(table.Success());
    const std::vector<std::uint8_t> expected = Bytes(TableHead(version, 124, 5, 3, 3, {NameField()}))
                                                   .Append(NameRecord("a"))
                                                   .Append(NameRecord("b"))
                                                   .Append(NameRecord("c"))
                                                   .U8(0x1A);
    EXPECT_EQ(ReadBytes(File("old.DBF")), expected);
    EXPECT_EQ(ReadBytes(File("old.DBT")), std::vector<std::uint8_t>(512, 0));
  }
}

TEST_F(ExistingTableTest, BytesBeyondTheNewEndMarkStay) {
  // No end mark, then trailing bytes: the file is never shortened.
  Bytes old = TableHead(3, 101, 1, 1, 1, {NameField()});
  // The one record ends at 75, where the 16 characters follow. The blank record covers 75 to 84,
  // which are the ten digits, the end mark replaces the A at 85, and BCDEF stays.
  old.Append(NameRecord("a")).Text("0123456789ABCDEF");
  WriteBytes(File("old.DBF"), old);
  GS_dBase_DB table(File("old.DBF"));
  ASSERT_TRUE(table.Success());
  table.OpenTable();
  table.WriteRecord();
  table.CloseTable();
  const std::vector<std::uint8_t> expected = Bytes(TableHead(3, 124, 5, 3, 2, {NameField()}))
                                                 .Append(NameRecord("a"))
                                                 .Append(NameRecord(""))
                                                 .U8(0x1A)
                                                 .Text("BCDEF");
  EXPECT_EQ(ReadBytes(File("old.DBF")), expected);
}

TEST_F(ExistingTableTest, MemoTableWithoutMemoFileRaisesOnOpen) {
  const auto old = OldTable(131, {"a"});
  WriteBytes(File("old.DBF"), old);
  GS_dBase_DB table(File("old.dbf"));
  // Taking up the table reports no error for the absent memo file; the failure comes with
  // OpenTable.
  ASSERT_TRUE(table.Success());
  EXPECT_TRUE(table.HasMemo());
  // A memo failure arrives as an exception and not through LastResult, so callers of OpenTable
  // have to deal with both ways of reporting.
  try {
    table.OpenTable();
    FAIL() << "no EInOutError";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), ENOENT);
  }
  // The table file opened; closing it again raises no second error and writes nothing.
  EXPECT_EQ(table.State(), GS_dBase_DB::kOpen);
  EXPECT_NO_THROW(table.CloseTable());
  EXPECT_TRUE(table.Success());
  EXPECT_EQ(ReadBytes(File("old.DBF")), old);
}

TEST_F(ExistingTableTest, FailedMemoCloseRaises) {
  WriteBytes(File("old.DBF"), OldTable(131, {"a"}));
  WriteBytes(File("old.DBT"), {});
  GS_dBase_DB table(File("old.DBF"));
  table.OpenTable();
  table.AppendRecord();
  // Makes the memo's close fail and lets the table file's own close work. The hook returns the
  // error code for the step, and 0 lets the step go ahead.
  platform::SetIoFaultHook([](platform::IoStep step, const std::string& path) {
    return step == platform::IoStep::kClose && path.ends_with(".DBT") ? EIO : 0;
  });
  try {
    table.CloseTable();
    FAIL() << "no EInOutError";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), EIO);
  }
  // The exception does not cost the table its data: state kClosed, and 65 + 2 * 10 + 1 = 86 bytes
  // in the file.
  EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
  EXPECT_EQ(ReadBytes(File("old.DBF")).size(), 86u);
}

TEST_F(ExistingTableTest, NotATableIsRefusedAndLeftUnchanged) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Apart from the version byte these tables are sound, so that byte alone is the ground for
  // refusal. DbfTable reads some of the same versions, 0x30 and 0x8B among them; this class
  // refuses to append to them.
  auto with_version = [this](std::uint8_t v) { return OldTable(v, {"a"}); };
  const Case cases[] = {
      {"empty file", {}},
      {"one byte 3 is a short header, refused by its zero lengths", {}},  // replaced below
      {"version 0", with_version(0)},
      {"version 2", with_version(2)},
      {"version 0x30", with_version(0x30)},
      {"version 0x8B", with_version(0x8B)},
      {"version 0xF5", with_version(0xF5)},
      {"text file", Bytes().Text("hello, world\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The one-byte case gets its single 3 here. As 3 is an accepted version, the refusal comes
    // from the header check as kBadHeader, while the other cases fail earlier as kNotATable.
    const bool short_header = std::string_view(c.name).starts_with("one byte");
    const std::vector<std::uint8_t> bytes = short_header ? std::vector<std::uint8_t>{3} : c.bytes;
    WriteBytes(File("x.DBF"), bytes);
    GS_dBase_DB table(File("x.DBF"));
    EXPECT_EQ(table.LastResult(), short_header ? result::kBadHeader : result::kNotATable);
    EXPECT_FALSE(table.Success());
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_TRUE(table.Fields().empty());
    EXPECT_TRUE(table.RecordBuffer().empty());
    EXPECT_FALSE(table.HasMemo());
    EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
    // Nothing later may write into it.
    table.OpenTable();
    // OpenTable repeats the code of the refusal, and the calls after it answer kNotOpen. The byte
    // comparison at the end shows that none of them wrote to the file.
    EXPECT_EQ(table.LastResult(), short_header ? result::kBadHeader : result::kNotATable);
    table.AppendRecord();
    EXPECT_EQ(table.LastResult(), result::kNotOpen);
    table.WriteRecord();
    table.CloseTable();
    EXPECT_EQ(table.LastResult(), result::kNotOpen);
    EXPECT_EQ(ReadBytes(File("x.DBF")), bytes);
  }
}

// 2 is ENOENT on Linux. Neither taking up nor opening creates a missing file; a new table needs
// CreateTable.
TEST_F(ExistingTableTest, MissingFileGives2) {
  GS_dBase_DB table(File("none.shp"));
  EXPECT_EQ(table.LastResult(), ENOENT);
  EXPECT_EQ(table.FileName(), File("none.DBF"));
  EXPECT_FALSE(table.Success());
  table.OpenTable();
  EXPECT_EQ(table.LastResult(), ENOENT);
  table.AppendRecord();
  table.CloseTable();
  EXPECT_FALSE(std::filesystem::exists(File("none.DBF")));
}

// Malformed headers: refused with kBadHeader and left unchanged, or, where the header still
// describes a writable layout, accepted with the append landing where the header says.
TEST_F(ExistingTableTest, MalformedHeadersNeverReachOutside) {
  const FieldDescriptor name = NameField();
  // Stores the two lengths as given, whatever the number of descriptors, so that a case can make
  // them contradict each other. TableHead would compute matching ones.
  const auto head = [&](std::uint8_t version, std::int32_t records, std::uint16_t header_length,
                        std::uint16_t record_length, int descriptors) {
    Bytes b;
    b.U8(version).U8(101).U8(1).U8(1).LE32(records).LE16(header_length).LE16(record_length).Zeros(20);
    for (int i = 0; i < descriptors; ++i) b.Append(DescriptorBytes(name));
    return b;
  };
  const auto record = NameRecord("a");
  const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
    std::uint64_t append_at;  // where an accepted table's next record goes
  };
  // One NAME field needs header length 65 and record length 10; the refused cases depart from such
  // numbers or from the bytes present. Five records, for example, would need 65 + 50 = 115 bytes
  // where the file has 76. For accepted cases append_at is header length + count * record length,
  // as in 70 + 1 * 10 = 80.
  const Case cases[] = {
      {"header length 0", head(3, 0, 0, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"header length 32", head(3, 0, 32, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"header length 0xFFFF", head(3, 0, 0xFFFF, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"header length 0x8000", head(131, 0, 0x8000, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"record length 0", head(3, 0, 65, 0, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"record length 0x8000", head(3, 0, 65, 0x8000, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"record length 1 with a 9-byte field", head(3, 0, 65, 1, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"record length 11 for 1 + 9", head(3, 0, 65, 11, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"negative record count", head(3, -1, 65, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"more records counted than present", head(3, 5, 65, 10, 1).U8(0x0D).Append(record).U8(0x1A),
       result::kBadHeader, 0},
      {"largest record count", head(3, 0x7FFFFFFF, 65, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
      {"cut inside the descriptors", cut(head(3, 0, 97, 19, 2), 50), result::kBadHeader, 0},
      {"header only, no terminator", head(3, 0, 33, 1, 0), result::kBadHeader, 0},
      {"one field, no terminator byte", head(3, 0, 65, 10, 1), result::kBadHeader, 0},
      {"no fields", head(3, 0, 33, 1, 0).U8(0x0D).U8(0x1A), 0, 33},
      {"spare header bytes", head(3, 1, 70, 10, 1).U8(0x0D).Zeros(4).Append(record).U8(0x1A), 0, 80},
      {"no end mark", head(3, 1, 65, 10, 1).U8(0x0D).Append(record), 0, 75},
      {"version 131 with a bad header", head(131, 0, 20, 10, 1).U8(0x0D).U8(0x1A), result::kBadHeader, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(File("m.DBF"), c.bytes);
    WriteBytes(File("m.DBT"), {});
    GS_dBase_DB table(File("m.DBF"));
    EXPECT_EQ(table.LastResult(), c.expected);
    EXPECT_EQ(table.RecordBuffer().size(),
              table.Success() ? static_cast<std::size_t>(table.RecordLength()) : 0u);
    table.OpenTable();
    // A refused table has no fields, so nothing is filled in. Twenty letters are more than the 9
    // of NAME, so an accepted record holds z up to its last byte.
    for (const auto& field : table.Fields()) {
      GS_dBase_FL_C accessor(field, table.RecordBuffer().subspan(1));
      accessor.PutString("zzzzzzzzzzzzzzzzzzzz");
    }
    table.AppendRecord();
    table.WriteRecord();
    table.CloseTable();
    const auto after = ReadBytes(File("m.DBF"));
    if (c.expected != 0) {
      EXPECT_EQ(table.FieldCount(), 0);
      EXPECT_FALSE(table.HasMemo());
      EXPECT_EQ(after, c.bytes);
      continue;
    }
    EXPECT_TRUE(table.Success()) << table.LastResult();
    const std::size_t rl = static_cast<std::size_t>(table.RecordLength());
    // New record and end mark reach up to append_at + rl + 1, and a file that was longer keeps its
    // length. Without fields this is 33 + 1 + 1 = 35 bytes.
    ASSERT_EQ(after.size(), std::max<std::size_t>(c.append_at + rl + 1, c.bytes.size()));
    EXPECT_EQ(after[c.append_at], ' ');
    // The last byte belongs to the last field, or is the deletion flag itself when the record has
    // just that one byte.
    EXPECT_EQ(after[c.append_at + rl - 1], rl == 1 ? ' ' : 'z');
    EXPECT_EQ(after[c.append_at + rl], 0x1A);
    // Everything before the new record but the first 8 header bytes is unchanged.
    EXPECT_TRUE(std::equal(c.bytes.begin() + 8, c.bytes.begin() + static_cast<std::ptrdiff_t>(c.append_at),
                           after.begin() + 8));
  }
}

// ---- Failures of the file layer ----

int FailOn(platform::IoStep wanted, platform::IoStep step) { return step == wanted ? EIO : 0; }

TEST_F(TableTest, FailedStepsSurfaceAsResultCodes) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  table.OpenTable();

  // A hook stays in force until the next one replaces it, so the stages below follow one another
  // on the same table. A failed seek leaves the new record without a position: the current record
  // stays 0 and the state kOpen.
  platform::SetIoFaultHook([](platform::IoStep s, const std::string&) { return FailOn(platform::IoStep::kSeek, s); });
  table.AppendRecord();
  EXPECT_EQ(table.LastResult(), EIO);
  EXPECT_FALSE(table.Success());
  EXPECT_EQ(table.NumRecs(), 1);  // raised before positioning, and stays raised
  EXPECT_EQ(table.CurrentRecord(), 0);
  EXPECT_EQ(table.State(), GS_dBase_DB::kOpen);

  // The write comes after the positioning, so the current record and the state have already moved
  // on when it fails. The count of 2 includes the append that failed before.
  platform::SetIoFaultHook([](platform::IoStep s, const std::string&) { return FailOn(platform::IoStep::kWrite, s); });
  table.AppendRecord();
  EXPECT_EQ(table.LastResult(), EIO);
  EXPECT_EQ(table.NumRecs(), 2);
  EXPECT_EQ(table.CurrentRecord(), 2);
  EXPECT_EQ(table.State(), GS_dBase_DB::kModified);

  // The header update fails: the file stays open, state 2, and a later close tries again.
  platform::SetIoFaultHook([](platform::IoStep s, const std::string&) { return FailOn(platform::IoStep::kSeek, s); });
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), EIO);
  EXPECT_EQ(table.State(), GS_dBase_DB::kModified);

  // Now the header update succeeds and the closing of the file fails. This is final: the result is
  // EIO, but the state is kClosed, so there is no further try as after a failed header update.
  platform::SetIoFaultHook([](platform::IoStep s, const std::string&) { return FailOn(platform::IoStep::kClose, s); });
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), EIO);
  EXPECT_FALSE(table.Success());
  EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
}

TEST_F(TableTest, CloseRetriesAfterAFailedHeaderUpdate) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  table.OpenTable();
  GS_dBase_FL_C name(table.Fields()[0], table.RecordBuffer().subspan(1));
  name.PutString("1");
  table.AppendRecord();
  table.WriteRecord();
  // Hits the header update inside CloseTable, after the record was written. The state kModified is
  // what makes the second CloseTable do the work again; on a table in state kClosed it would write
  // nothing.
  platform::SetIoFaultHook([](platform::IoStep s, const std::string&) { return FailOn(platform::IoStep::kSeek, s); });
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), EIO);
  EXPECT_EQ(table.State(), GS_dBase_DB::kModified);
  platform::SetIoFaultHook({});
  table.CloseTable();
  EXPECT_TRUE(table.Success());
  const std::vector<std::uint8_t> expected =
      Bytes(TableHead(3, 124, 5, 3, 1, {NameField()})).Append(NameRecord("1")).U8(0x1A);
  EXPECT_EQ(ReadBytes(File("t.DBF")), expected);
}

TEST_F(TableTest, CreateTableFailures) {
  struct Case {
    platform::IoStep step;
    bool raises;
  };
  // Failures to create or to write come back as a result code, but a failure to close raises
  // EInOutError, so a caller of CreateTable needs both checks.
  const Case cases[] = {{platform::IoStep::kCreate, false}, {platform::IoStep::kWrite, false},
                        {platform::IoStep::kClose, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    GS_dBase_DB table("");
    platform::SetIoFaultHook([&](platform::IoStep s, const std::string&) { return FailOn(c.step, s); });
    if (c.raises) {
      EXPECT_THROW(table.CreateTable(File("t"), {NameField()}), EInOutError);
    } else {
      table.CreateTable(File("t"), {NameField()});
      EXPECT_EQ(table.LastResult(), EIO);
      EXPECT_FALSE(table.Success());
    }
    platform::SetIoFaultHook({});
    EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
    // Whichever step failed, buffer and record length must still belong together, since accessors
    // are built on the buffer by the field layout.
    EXPECT_EQ(table.RecordBuffer().size(), static_cast<std::size_t>(table.RecordLength()));
  }
}

TEST_F(TableTest, CloseFaultWhileTakingUpRaises) {
  WriteNames(File("t"), {"1"});
  platform::SetIoFaultHook([](platform::IoStep s, const std::string&) { return FailOn(platform::IoStep::kClose, s); });
  // The constructor closes the file once it has read the header, so the fault comes out of the
  // constructor itself and no table object exists afterwards.
  EXPECT_THROW(GS_dBase_DB table(File("t")), EInOutError);
}

// A full disk: the table file is a link to /dev/full.
class FullDiskTest : public TableTest {
 protected:
  // The base class sets the clock first. GTEST_SKIP inside SetUp keeps the test body from running
  // where the device is absent.
  void SetUp() override {
    TableTest::SetUp();
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  }
  // The writer opens its usual file name and reaches the device, which answers writes with ENOSPC.
  // The old file goes first because create_symlink fails on a name that exists.
  void LinkToFull(const std::string& name) {
    std::filesystem::remove(File(name));
    std::filesystem::create_symlink("/dev/full", File(name));
  }
};

TEST_F(FullDiskTest, CreateTableRaisesAtItsClose) {
  LinkToFull("t.DBF");
  GS_dBase_DB table("");
  // The full disk shows at the close and not at the write, so it raises, just as the close fault
  // in CreateTableFailures does, instead of setting a result code.
  try {
    table.CreateTable(File("t"), {NameField()});
    FAIL() << "no EInOutError";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), ENOSPC);
  }
  EXPECT_EQ(table.State(), GS_dBase_DB::kClosed);
}

TEST_F(FullDiskTest, RecordsThatCannotReachTheDiskFailTheClose) {
  GS_dBase_DB table("");
  table.CreateTable(File("t"), {NameField()});
  // The table is created as a real file first, since CreateTable would raise on the device.
  // Opening the link afterwards succeeds, because /dev/full fails on writing and not on opening.
  LinkToFull("t.DBF");
  table.OpenTable();
  ASSERT_TRUE(table.Success());
  table.AppendRecord();
  table.WriteRecord();
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), ENOSPC);
  EXPECT_FALSE(table.Success());
  // The data still cannot be written, so another close fails in the same way, and the state stays
  // kModified instead of claiming a finished table.
  table.CloseTable();
  EXPECT_EQ(table.LastResult(), ENOSPC);
  EXPECT_EQ(table.State(), GS_dBase_DB::kModified);
}

// Reading /dev/full yields zeros, so the version byte is 0 and the table is refused like the
// version 0 case above.
TEST_F(FullDiskTest, TakingUpReadsNoTable) {
  LinkToFull("t.DBF");
  GS_dBase_DB table(File("t"));
  EXPECT_EQ(table.LastResult(), result::kNotATable);
}

}  // namespace
}  // namespace lodrin
