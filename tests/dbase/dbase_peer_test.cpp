// Our tables read back by independent readers: dbfread (Python) and GDAL's ogrinfo.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "platform/clock.h"
#include "tests/common/temp_dir.h"
#include "tests/dbase/run_command.h"

namespace lodrin {
namespace {

using testing::RunCommand;

// Asks the same interpreter the tests run, by its full path, so a module installed only for
// another Python doesn't count. A failed import ends Python with a nonzero status, and its
// traceback is thrown away.
bool HasDbfread() {
  int status = 0;
  RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", status);
  return status == 0;
}

// Writes a small table with our classes and gives its path to an outside reader. The clock is
// pinned because the table carries its date of writing, which the dbfread test compares as
// 2024-05-03.
class PeerTest : public testing::TempDirTest {
 protected:
  void SetUp() override { platform::SetClockHook([] { return platform::LocalDate{2024, 5, 3}; }); }
  void TearDown() override { platform::SetClockHook({}); }
  // Writes the NAME table in the calling order of the point shape writer.
  std::string WriteTable(const std::vector<std::string>& names) {
    GS_dBase_DB table("");
    table.CreateTable(File("pts.dbf"), {FieldDescriptor::Make("NAME", 'C', 1, 9)}, 1);
    table.OpenTable();
    // The field writes straight into the table's record buffer, from its second byte on: the first
    // byte of a dBase record is its deletion flag. PutString therefore has to come before the
    // record is appended and written.
    GS_dBase_FL_C field(table.Fields()[0], table.RecordBuffer().subspan(1));
    field.SetFieldNo(1);
    for (const auto& name : names) {
      field.PutString(name);
      table.AppendRecord();
      table.WriteRecord();
    }
    table.CloseTable();
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(table.Success());
    // The name differs in case from the one passed to CreateTable, so on a case-sensitive file
    // system the readers find the table only if it was written with the upper-case ending.
    return File("pts.DBF");
  }
  // The field is nine bytes wide: "ABCDEFGHI" fills it exactly, and "cut after nine" has to come
  // back as "cut after".
  const std::vector<std::string> names_{"1", "2", "3", "ABCDEFGHI", "cut after nine"};
};

TEST_F(PeerTest, DbfreadReadsTheRecords) {
  if (!HasDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string path = WriteTable(names_);
  int status = 0;
  // The script stands in single quotes for the shell, so its own strings use double quotes. Strict
  // decoding turns a byte that isn't valid text into a Python error and a nonzero status, and 2>&1
  // brings the traceback into the failure message. repr puts quotes round each name, so stray
  // padding would show.
  const std::string out = RunCommand(
      "/usr/bin/python3 -c 'import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], char_decode_errors=\"strict\")\n"
      "print(t.header.dbversion, t.date, len(t), [(f.name, f.type, f.length) for f in t.fields])\n"
      "for r in t: print(repr(r[\"NAME\"]))' '" + path + "' 2>&1",
      status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "3 2024-05-03 5 [('NAME', 'C', 9)]\n"
            "'1'\n'2'\n'3'\n'ABCDEFGHI'\n'cut after'\n");
}

// With no names the record loop never runs, leaving a table that is created, opened and closed.
// Both the length and the list of rows are asked for, so a stray record would show in either.
TEST_F(PeerTest, DbfreadReadsAnEmptyTable) {
  if (!HasDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string path = WriteTable({});
  int status = 0;
  const std::string out = RunCommand(
      "/usr/bin/python3 -c 'import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1])\n"
      "print(len(t), list(t))' '" + path + "' 2>&1",
      status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "0 []\n");
}

TEST_F(PeerTest, OgrinfoReadsTheRecords) {
  if (!std::filesystem::exists("/usr/bin/ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  const std::string path = WriteTable(names_);
  int status = 0;
  const std::string out = RunCommand("/usr/bin/ogrinfo -ro -al -q '" + path + "' 2>&1", status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> values;
  const std::string key = "NAME (String) = ";
  // Each record prints a line such as "NAME (String) = ABCDEFGHI"; the value is what follows the
  // key up to the line's end, and the next search starts just past the last match.
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    values.push_back(out.substr(from, out.find('\n', from) - from));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3", "ABCDEFGHI", "cut after"})) << out;
  // The field's definition as GDAL sees it.
  const std::string summary = RunCommand("/usr/bin/ogrinfo -ro -al -so '" + path + "' 2>&1", status);
  EXPECT_NE(summary.find("Feature Count: 5"), std::string::npos) << summary;
  // Width 9 with no decimals, as the table was created.
  EXPECT_NE(summary.find("NAME: String (9.0)"), std::string::npos) << summary;
}

}  // namespace
}  // namespace lodrin
