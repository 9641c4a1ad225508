// lodrin-convert's options for what the outputs hold, run as a process against real peers:
// point names from a table field (--name-field), names, Z and the GCP columns in the point set
// (--keep-names, --z, --all-columns) as GDAL and dbfread read them, the round trip through
// both, the read report (--verbose) and --strict, and --prj.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "dbase/DbfReader.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

bool Have(const std::string& check) {
  return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

class CliFields : public ConvertProcessTest {
 protected:
  // A shell command in the work folder; its stdout.
  std::string Shell(const std::string& command) {
    const ProcessResult r = RunProgram("/bin/sh", {"-c", command}, work_, scratch_);
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
    return r.out;
  }
  // A shape set written by GDAL from a CSV of WKT geometries and text fields.
  void GdalSet(const std::string& name, const std::string& csv, const std::string& type) {
    WriteText(Work(name + ".csv"), csv);
    Shell("ogr2ogr -f 'ESRI Shapefile' " + name + ".shp " + name + ".csv -nlt " + type +
          " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES");
  }
  // The names of the points of a GCP file, in order.
  std::vector<std::string> Names(const std::string& gcp) {
    std::istringstream lines(ReadText(Work(gcp)));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) names.push_back(line.substr(0, line.find('\t')));
    return names;
  }

  // Each line of a GCP file after its name.
  std::vector<std::string> Rests(const std::string& gcp) {
    std::istringstream lines(ReadText(Work(gcp)));
    std::vector<std::string> rests;
    std::string line;
    while (std::getline(lines, line)) rests.push_back(line.substr(line.find('\t')));
    return rests;
  }

  // A MultiPoint set (type 8) written byte by byte: one record per entry, with that many
  // points, the set's points numbered from 0 at (k, 2k).
  void MultiPointSet(const std::string& name, const std::vector<int>& pointsPerRecord) {
    const auto header = [](Bytes& b, std::int32_t words) {
      b.BE32(9994).Zeros(20).BE32(words).LE32(1000).LE32(8);
      for (int k = 0; k < 8; ++k) b.LEDouble(0);
    };
    Bytes records, index;
    std::int32_t offset = 50;  // in 16-bit words
    int k = 0;
    for (std::size_t r = 0; r < pointsPerRecord.size(); ++r) {
      const int count = pointsPerRecord[r];
      const auto words = static_cast<std::int32_t>((40 + 16 * count) / 2);
      records.BE32(static_cast<std::int32_t>(r + 1)).BE32(words).LE32(8);
      for (int c = 0; c < 4; ++c) records.LEDouble(0);
      records.LE32(count);
      for (int i = 0; i < count; ++i, ++k) records.LEDouble(k).LEDouble(2 * k);
      index.BE32(offset).BE32(words);
      offset += 4 + words;
    }
    Bytes shp, shx;
    header(shp, offset);
    header(shx, static_cast<std::int32_t>(50 + 4 * pointsPerRecord.size()));
    WriteBytes(Work(name + ".shp"), shp.Append(records));
    WriteBytes(Work(name + ".shx"), shx.Append(index));
  }

  struct Field {
    std::string_view name;  // written as given, padded with NULs to 11 bytes
    char type;
    std::uint8_t length;
  };
  // A dBase table: each record's bytes as given (deletion flag included); the version byte
  // and the header's record count as given, the count by default that of the records.
  void Table(const std::string& path, const std::vector<Field>& fields,
             const std::vector<std::string>& records, std::uint8_t version = 0x03, std::int64_t count = -1) {
    int recordLength = 1;
    for (const Field& f : fields) recordLength += f.length;
    Bytes b;
    b.U8(version).U8(126).U8(1).U8(1).LE32(
        static_cast<std::int32_t>(count < 0 ? std::int64_t(records.size()) : count));
    b.LE16(static_cast<std::uint16_t>(32 * fields.size() + 33))
        .LE16(static_cast<std::uint16_t>(recordLength));
    b.Zeros(20);
    for (const Field& f : fields)
      b.Text(f.name)
          .Zeros(11 - f.name.size())
          .U8(static_cast<std::uint8_t>(f.type))
          .Zeros(4)
          .U8(f.length)
          .Zeros(15);
    b.U8(0x0D);
    for (const std::string& r : records) {
      EXPECT_EQ(r.size(), static_cast<std::size_t>(recordLength)) << r;
      b.Text(r);
    }
    WriteBytes(Work(path), b.U8(0x1A));
  }
};

// What the GCP file's name rule says after "N names changed (first: "...")".
constexpr const char* kRule = ": blanks, control characters and a leading ';' became _";

// The naming rules on a set and table made byte by byte (no peer needed): text as stored up to
// its trailing blanks, blanks and a leading ';' made '_', empty values and deleted records
// falling back to the running number, the vertices of a record numbered within it; FoxPro's
// integer as its number (42 is not "asterisks"), null dates empty; a field name stored with
// trailing blanks found without them.
TEST_F(CliFields, NameFieldRulesOnAHandMadeTable) {
  using namespace std::string_literals;
  MultiPointSet("m", {1, 1, 1, 1, 1, 3, 2});
  Table("m.dbf", {{"ID  ", 'C', 4}, {"NUM", 'I', 4}, {"DAY", 'D', 8}},
        {" P17 *\0\0\0"s + "20240517", " A 1 \xF9\xFF\xFF\xFF"s + "00000000", "     \0\0\0\0        "s,
         " ;x      19991231"s, "*Del \x05\0\0\0"s + "20000101", " R7  \x09\0\0\0"s + "00000000",
         "     \x01\0\0\0"s + "20200202"});
  ProcessResult r = Run({"-v", "--name-field", "id", "m.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("m.gcp"),
            (std::vector<std::string>{"P17", "A_1", "2", "_x", "4", "R7-1", "R7-2", "R7-3", "8", "9"}));
  EXPECT_EQ(r.out, "m.shp -> m.gcp: 10 points; 2 names changed (first: \"A 1\")" + std::string(kRule) + "\n");
  r = Run({"--name-field", "NUM", "m.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("m.gcp"),
            (std::vector<std::string>{"42", "-7", "0", "3", "4", "9-1", "9-2", "9-3", "1-1", "1-2"}));
  r = Run({"--name-field", "day", "m.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("m.gcp"), (std::vector<std::string>{"20240517", "1", "2", "19991231", "4", "5", "6", "7",
                                                      "20200202-1", "20200202-2"}));
}

// "names changed" counts the points whose names the GCP file's rule changed: each vertex of a
// record names a point of its own.
TEST_F(CliFields, ChangedNamesAreCountedPerPoint) {
  MultiPointSet("m", {3, 1});
  Table("m.dbf", {{"NAME", 'C', 7}}, {" Main St", " B      "});
  const ProcessResult r = Run({"-v", "--name-field", "NAME", "m.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("m.gcp"), (std::vector<std::string>{"Main_St-1", "Main_St-2", "Main_St-3", "B"}));
  EXPECT_EQ(r.out, "m.shp -> m.gcp: 4 points; 3 names changed (first: \"Main St-1\")" + std::string(kRule) + "\n");
}

// Names that occur more than once: equal values, and a value equal to a running number.
// --verbose counts them, --strict refuses the file and writes nothing.
TEST_F(CliFields, RepeatedNamesAreReportedAndRefusedUnderStrict) {
  MultiPointSet("m", {3, 3, 1, 1});
  Table("m.dbf", {{"NAME", 'C', 7}}, {" Main St", " Main St", "        ", " 6      "});
  ProcessResult r = Run({"-v", "--name-field", "NAME", "m.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("m.gcp"), (std::vector<std::string>{"Main_St-1", "Main_St-2", "Main_St-3", "Main_St-1",
                                                      "Main_St-2", "Main_St-3", "6", "6"}));
  EXPECT_EQ(r.out, "m.shp -> m.gcp: 8 points; 4 names repeat (first: Main St-1); 6 names changed (first: \"Main St-1\")" +
                       std::string(kRule) + "\n");
  fs::remove(Work("m.gcp"));
  r = Run({"--strict", "--name-field", "NAME", "m.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "lodrin-convert: m.shp: Not converted under --strict: 4 names repeat (first: Main St-1); 6 names changed "
            "(first: \"Main St-1\")" + std::string(kRule) + "\n");
  EXPECT_FALSE(fs::exists(Work("m.gcp")));

  // One repeat: the second record falls back to "1", which the third holds.
  MultiPointSet("one", {1, 1, 1});
  Table("one.dbf", {{"NAME", 'C', 2}}, {" A ", "   ", " 1 "});
  r = Run({"-v", "--name-field", "NAME", "one.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "one.shp -> one.gcp: 3 points; 1 name repeats (first: 1)\n");

  // Unique names pass --strict; without --name-field the names are numbers and never repeat.
  Table("one.dbf", {{"NAME", 'C', 2}}, {" A ", "   ", " B "});
  r = Run({"-v", "--strict", "--name-field", "NAME", "one.shp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "one.shp -> one.gcp (replaced): 3 points\n");
}

// A header count of 2^31 or more is a count like any other: the records the file holds name
// their points, and -v says what the table lacks. A version byte outside the known ones is
// read when its header is consistent.
TEST_F(CliFields, TableCountsAreBoundedByTheFile) {
  MultiPointSet("m", {1, 1, 1, 1});
  Table("m.dbf", {{"NAME", 'C', 1}}, {" a", " b", " c"}, 0x03, std::int64_t{1} << 31);
  ProcessResult r = Run({"-v", "--name-field", "NAME", "m.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("m.gcp"), (std::vector<std::string>{"a", "b", "c", "3"}));
  EXPECT_EQ(r.out,
            "m.shp -> m.gcp: 4 points; the table's header counts 2147483648 records but the file holds 3; 1 "
            "shape has "
            "no record in the table (named by number)\n");
  for (const std::uint8_t version : {0x02, 0x43, 0xFB}) {
    Table("m.dbf", {{"NAME", 'C', 1}}, {" a", " b", " c", " d"}, version);
    r = Run({"--name-field", "NAME", "m.shp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Names("m.gcp"), (std::vector<std::string>{"a", "b", "c", "d"}));
  }
}

// A folder or a FIFO where the table should be is named for what it is.
TEST_F(CliFields, WhatStandsWhereTheTableShouldBeIsSaid) {
  MultiPointSet("m", {1});
  fs::create_directory(Work("m.dbf"));
  ProcessResult r = Run({"--name-field", "NAME", "m.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: m.shp: Cannot name the points: m.dbf is a folder, not a file\n");
  fs::remove(Work("m.dbf"));
  ASSERT_EQ(::mkfifo(Work("m.dbf").c_str(), 0600), 0);
  r = Run({"--name-field", "NAME", "m.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: m.shp: Cannot name the points: m.dbf is a FIFO, not a regular file\n");
  EXPECT_FALSE(fs::exists(Work("m.gcp")));
}

// A table another program shortens while the names are read: the conversion fails and writes
// nothing (the reads beyond the new end would give empty names).
TEST_F(CliFields, TableShortenedWhileReadFails) {
  std::string gcp;
  for (int k = 0; k < 3000; ++k)
    gcp += "name" + std::to_string(k) + " Yes 0 0 " + std::to_string(k) + " 1 0\n";
  WriteText(Work("t.gcp"), gcp);
  ConvertOptions keep;
  keep.shape.keepNames = true;
  ASSERT_EQ(ConvertGcpToShapeWith(Work("t.gcp"), Work("t.shp"), keep).status, kSuccessfulFinish);
  fs::remove(Work("t.gcp"));
  ConvertOptions options;
  options.gcp.nameField = "NAME";
  bool cut = false;
  options.progress = [&](std::uint64_t, std::uint64_t) {
    if (!cut) fs::resize_file(Work("t.DBF"), 100);
    cut = true;
  };
  EXPECT_EQ(ConvertShapeToGcpWith(Work("t.shp"), Work("t.gcp"), options).status,
            "Cannot convert: the dBase table " + Work("t.DBF") + " changed while it was read");
  EXPECT_TRUE(cut);
  EXPECT_FALSE(fs::exists(Work("t.gcp")));
}

// What the point set cannot keep: image coordinates too wide for N(24,3) and names longer than
// 254 bytes. --verbose says so, --strict refuses the file; a cut keeps UTF-8 characters whole.
TEST_F(CliFields, RoundTripLimitsAreReportedAndRefusedUnderStrict) {
  std::string utf8 = "a";
  for (int k = 0; k < 150; ++k) utf8 += "\xC3\xA9";  // 301 bytes, é after an odd byte
  const std::string latin1(300, '\xE9');             // no UTF-8: cut at the byte
  WriteText(Work("in.gcp"),
            "P1 Yes 1e20 -1e19 1 2 3\n" + utf8 + " Yes 0 0 4 5 6\n" + latin1 +
                " Yes 0 0 7 8 9\nok Yes 12345678901234567890.5 -1234567890123456789.5 1 1 1\n");
  ProcessResult r = Run({"--strict", "--keep-names", "--all-columns", "in.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "lodrin-convert: in.gcp: Not converted under --strict: 2 names cut to 254 bytes (first: point "
            "2); 2 image "
            "coordinates too wide for N(24,3), stored as asterisks (first: point 1)\n");
  for (const char* ext : {".shp", ".shx", ".DBF"})
    EXPECT_FALSE(fs::exists(Work(std::string("in") + ext))) << ext;

  r = Run({"-v", "--keep-names", "--all-columns", "in.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "in.gcp -> in.shp: 4 points; 2 names cut to 254 bytes (first: point 2); 2 image coordinates too "
            "wide for "
            "N(24,3), stored as asterisks (first: point 1)\n");
  DbfTable table;
  ASSERT_EQ(table.Open(Work("in.DBF")), 0) << table.Error();
  EXPECT_EQ(table.Value(1, 0), utf8.substr(0, 253));
  EXPECT_EQ(table.Value(2, 0), latin1.substr(0, 254));
  EXPECT_EQ(table.Value(0, 2), "************************");
  EXPECT_EQ(table.Value(0, 3), "************************");
  EXPECT_EQ(table.Value(3, 2), "12345678901234567168.000") << "24 bytes fit";
  EXPECT_EQ(table.Value(3, 3), "-1234567890123456768.000");
  table.Close();

  // Each limit counts only where its option writes the field.
  r = Run({"-v", "--keep-names", "in.gcp"});
  EXPECT_EQ(r.out, "in.gcp -> in.shp (replaced): 4 points; 2 names cut to 254 bytes (first: point 2)\n");
  r = Run({"-v", "--strict", "--all-columns", "--z", "in.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  r = Run({"-v", "--strict", "--z", "in.gcp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "in.gcp -> in.shp (replaced): 4 points\n");
}

// Names from a table GDAL wrote: text fields without trailing blanks, numbers trimmed, the
// field found in any letter case; blanks and a leading ';' become '_', and an empty value
// falls back to the running number. The vertices of a line are numbered within their record.
TEST_F(CliFields, NameFieldNamesPointsAndLineVerticesFromAGdalTable) {
  if (!Have("ogr2ogr --version")) GTEST_SKIP() << "gdal-bin is missing";
  GdalSet("pts",
          "WKT,ID,NUM\n"
          "\"POINT (1 2)\",P17,17\n"
          "\"POINT (3 4)\",A 1,25\n"
          "\"POINT (5 6)\",,-3\n"
          "\"POINT (7 8)\",;x,4\n",
          "POINT");
  ProcessResult r = Run({"-v", "--name-field", "id", "pts.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("pts.gcp"), (std::vector<std::string>{"P17", "A_1", "2", "_x"}));
  EXPECT_EQ(r.out,
            "pts.shp -> pts.gcp: 4 points; 2 names changed (first: \"A 1\")" + std::string(kRule) + "\n");
  r = Run({"--name-field=Num", "pts.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("pts.gcp"), (std::vector<std::string>{"17", "25", "-3", "4"}));
  // The rest of each line is that of the plain conversion.
  const std::vector<std::string> named = Rests("pts.gcp");
  ASSERT_EQ(Run({"pts.shp"}).exitCode, 0);
  EXPECT_EQ(named, Rests("pts.gcp"));

  GdalSet("lines",
          "WKT,ID\n"
          "\"LINESTRING (0 0,1 1,2 2)\",R7\n"
          "\"LINESTRING (5 5,6 6)\",\n"
          "\"LINESTRING (8 8,9 9)\",R9\n",
          "LINESTRING");
  r = Run({"--name-field", "ID", "lines.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names("lines.gcp"), (std::vector<std::string>{"R7-1", "R7-2", "R7-3", "3", "4", "R9-1", "R9-2"}));
}

TEST_F(CliFields, NameFieldFailuresNameTheTableAndItsFields) {
  if (!Have("ogr2ogr --version")) GTEST_SKIP() << "gdal-bin is missing";
  GdalSet("pts", "WKT,ID,KIND\n\"POINT (1 2)\",P1,a\n", "POINT");
  ProcessResult r = Run({"--name-field", "IDX", "pts.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "lodrin-convert: pts.shp: Cannot name the points: the table pts.dbf has no field 'IDX' (its "
            "fields: ID, "
            "KIND)\n");
  EXPECT_FALSE(fs::exists(Work("pts.gcp")));

  fs::remove(Work("pts.dbf"));
  r = Run({"--name-field", "ID", "pts.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.err,
      "lodrin-convert: pts.shp: Cannot name the points: the shape file set has no dBase table (pts.dbf)\n");
  EXPECT_FALSE(fs::exists(Work("pts.gcp")));
  // The columns alone need no table: the defaults stand.
  r = Run({"--all-columns", "pts.shp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;

  WriteText(Work("pts.dbf"), "not a table at all, but long enough to hold a header");
  r = Run({"--all-columns", "pts.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Cannot read the dBase table"), std::string::npos) << r.err;
}

// A GCP file as GDAL and dbfread see its point set: each name, flag, image coordinate and Z.
const char* const kSurvey =
    "P1\tYes\t    12.500\t   -40.250\t512345.678\t6123456.789\t   101.125\r\n"
    "BM-2\tNo\t     0.000\t     0.000\t512400.000\t6123500.000\t    -2.500\r\n"
    "tri_station_with_a_long_name\tYes\t1234567.891\t     7.000\t     1.000\t     2.000\t     0.000\r\n";

TEST_F(CliFields, KeepNamesZAndColumnsAsGdalAndDbfreadReadThem) {
  if (!Have("ogrinfo --version") || !Have("/usr/bin/python3 -c 'import dbfread'"))
    GTEST_SKIP() << "gdal-bin or python3-dbfread is missing";
  WriteText(Work("survey.gcp"), kSurvey);
  const ProcessResult r = Run({"--keep-names", "--z", "--all-columns", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string info = Shell("ogrinfo -ro -al survey.shp");
  EXPECT_NE(info.find("Geometry: 3D Point"), std::string::npos) << info;
  EXPECT_NE(info.find("NAME: String (28.0)"), std::string::npos) << info;
  EXPECT_NE(info.find("POINT Z (512345.678 6123456.789 101.125)"), std::string::npos) << info;
  EXPECT_NE(info.find("POINT Z (512400 6123500 -2.5)"), std::string::npos) << info;
  EXPECT_NE(info.find("POINT Z (1 2 0)"), std::string::npos) << info;
  EXPECT_NE(info.find("Extent: (1.000000, 2.000000) - (512400.000000, 6123500.000000)"), std::string::npos)
      << info;

  const std::string rows = Shell(
      "/usr/bin/python3 -c \"import dbfread\nfor r in dbfread.DBF('survey.DBF'): "
      "print(r['NAME'], r['USED'], repr(r['IMAGE_X']), repr(r['IMAGE_Y']))\"");
  EXPECT_EQ(rows,
            "P1 Yes 12.5 -40.25\n"
            "BM-2 No 0.0 0.0\n"
            "tri_station_with_a_long_name Yes 1234567.891 7.0\n");
}

// GCP -> shape -> GCP with the options of both sides gives back every line of the file.
TEST_F(CliFields, RoundTripGivesBackTheGcpLines) {
  WriteText(Work("survey.gcp"), kSurvey);
  ASSERT_EQ(Run({"--keep-names", "--z", "--all-columns", "survey.gcp"}).exitCode, 0);
  fs::rename(Work("survey.gcp"), Work("original.gcp"));
  const ProcessResult r = Run({"--name-field", "NAME", "--all-columns", "survey.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(Work("survey.gcp")), kSurvey);
}

// A number field's value is its stored text; asterisks (a number its writer could not fit, or
// none) name no point, which keeps its running number.
TEST_F(CliFields, NumberFieldsNameByTheirTextAndAsterisksByNumber) {
  WriteText(Work("s.gcp"), "a Yes 12.5 0 1 2 3\nb Yes 1e30 0 4 5 6\nc No -0.25 0 7 8 9\n");
  ASSERT_EQ(Run({"--all-columns", "s.gcp"}).exitCode, 0);
  const ProcessResult r = Run({"--name-field", "image_x", "--all-columns", "s.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(Work("s.gcp")),
            "12.500\tYes\t    12.500\t     0.000\t     1.000\t     2.000\t     0.000\r\n"
            "1\tYes\t     0.000\t     0.000\t     4.000\t     5.000\t     0.000\r\n"
            "-0.250\tNo\t    -0.250\t     0.000\t     7.000\t     8.000\t     0.000\r\n");
}

// Options of the other direction leave an output as the plain conversion writes it.
TEST_F(CliFields, OptionsOfTheOtherDirectionChangeNothing) {
  WriteText(Work("survey.gcp"), kSurvey);
  ASSERT_EQ(Run({"survey.gcp"}).exitCode, 0);
  ASSERT_EQ(Run({"survey.shp"}).exitCode, 0);
  const std::string plainGcp = ReadText(Work("survey.gcp"));
  std::vector<std::string> plainSet;
  for (const char* ext : {".shp", ".shx", ".DBF"})
    plainSet.push_back(ReadText(Work(std::string("survey") + ext)));

  ASSERT_EQ(Run({"--keep-names", "--z", "--strict", "survey.shp"}).exitCode, 0);
  EXPECT_EQ(ReadText(Work("survey.gcp")), plainGcp);
  ASSERT_EQ(Run({"--name-field", "NAME", "--decimals", "6", "survey.gcp"}).exitCode, 0);
  for (int k = 0; const char* ext : {".shp", ".shx", ".DBF"})
    EXPECT_EQ(ReadText(Work(std::string("survey") + ext)), plainSet[static_cast<std::size_t>(k++)]) << ext;
}

// What --verbose reports of a GCP file, and --strict refusing the same files without writing.
TEST_F(CliFields, StrictRefusesWhatVerboseReports) {
  struct Case {
    const char* name;
    std::string text;
    const char* report;  // after "N points"
  };
  std::string binary(600, '\0');
  binary.insert(0,
                "\x7f"
                "ELF\x02\x01\x01 garbage\n\x01\x02\x03\n");
  const Case cases[] = {
      {"binary", binary, "3 points; 6 numbers unreadable (lines 1, 2, 3); 1 line with NUL bytes (line 3)"},
      {"unreadable number", "P1 Yes 0 0 1 2 3\nP2 Yes 0 0 1.2.3 2 3\n",
       "2 points; 1 number unreadable (line 2)"},
      {"comment", "; measured 2026\nP1 Yes 0 0 1 2 3\n", "1 point; 1 line skipped (line 1)"},
      {"end mark", "P1 Yes 0 0 1 2 3\n\x1aP2 Yes 0 0 1 2 3\n",
       "1 point; text after an end mark on line 2 not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* ext : {".shp", ".shx", ".DBF"}) fs::remove(Work(std::string("in") + ext));
    WriteText(Work("in.gcp"), c.text);
    ProcessResult r = Run({"--strict", "in.gcp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "lodrin-convert: in.gcp: Not converted under --strict: " +
                         std::string(c.report).substr(std::string(c.report).find("; ") + 2) + "\n");
    for (const char* ext : {".shp", ".shx", ".DBF"})
      EXPECT_FALSE(fs::exists(Work(std::string("in") + ext))) << ext;

    // Without it the file converts as it always did, and --verbose says what was not read.
    r = Run({"--verbose", "in.gcp"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("in.gcp -> in.shp: ") + c.report + "\n");
    ASSERT_EQ(ConvertGcpToShape(Work("in.gcp"), Work("ref.shp")), kSuccessfulFinish);
    EXPECT_EQ(ReadText(Work("in.shp")), ReadText(Work("ref.shp")));
  }
  WriteText(Work("clean.gcp"), kSurvey);
  const ProcessResult clean = Run({"--strict", "-v", "clean.gcp"});
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(clean.out, "clean.gcp -> clean.shp: 3 points\n");
}

TEST_F(CliFields, PrjIsCopiedBesideTheSet) {
  const std::string wkt =
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  WriteText(Work("wgs84.prj"), wkt);
  WriteText(Work("survey.gcp"), kSurvey);
  ProcessResult r = Run({"--prj", "wgs84.prj", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(Work("survey.prj")), wkt);
  if (Have("ogrinfo --version")) {
    EXPECT_NE(Shell("ogrinfo -ro -so -al survey.shp").find("WGS 84"), std::string::npos);
  }

  // The set's own .prj as the source stays as it is, and is no existing output for -n.
  for (const char* ext : {".shp", ".shx", ".DBF"}) fs::remove(Work(std::string("survey") + ext));
  r = Run({"-n", "--prj", "survey.prj", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(Work("survey.prj")), wkt);
  EXPECT_TRUE(fs::exists(Work("survey.shp")));

  // A projection file that cannot be read fails the file before anything is written.
  fs::remove(Work("survey.shp"));
  r = Run({"--prj", "missing.prj", "survey.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.err,
      "lodrin-convert: survey.gcp: Cannot read the projection file missing.prj: No such file or directory\n");
  EXPECT_FALSE(fs::exists(Work("survey.shp")));
  // No other output of the call replaces the projection file.
  WriteText(Work("other.shx"), wkt);
  WriteText(Work("other.gcp"), kSurvey);
  r = Run({"--prj", "other.shx", "other.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("would overwrite the projection file other.shx"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(Work("other.shx")), wkt);
}

}  // namespace
}  // namespace lodrin::testing
