// One contract for every file format: the same cases run over every row of the format table,
// through the sources and sinks a conversion uses and through the driver, so that a new row is
// covered without a word of this file changed. Each format's own rules are tested beside it;
// here only what holds for all of them: names, inputs without points, encodings, numbers,
// image lines, and inputs that are no files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/point_stream_support.h"
#include "tests/common/temp_dir.h"
#include "tests/contract/format_rows.h"
#include "support/NameChanges.h"
#include "text/NumberText.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "tests/common/as_user.h"
#endif

namespace lodrin::testing {
namespace {

// Options every row can work with: an OpenDroneMap list needs its image and coordinate system,
// a point set keeps what it can (names, Z, flag, image coordinates) and reads its names back.
ConvertOptions RowOptions() {
  ConvertOptions options;
  options.image = "IMG_0001.JPG";
  options.crs = "EPSG:32633";
  options.shape.keepNames = true;
  options.shape.z = true;
  options.shape.allColumns = true;
  options.gcp.nameField = "NAME";
  options.gcp.tableColumns = true;
  options.gcp.decimals = 3;
  options.report = true;
  return options;
}

// Three ordinary points, with a name of letters outside ASCII.
std::vector<OwnedPoint> SamplePoints() {
  return {{"P1", true, 10, 20, 512345.5, 6123456.25, 100.5},
          {"Kirchturm S\xC3\xBC" "d", true, 30, 40, 512400.5, 6123500.75, 101.5},
          {"P3", true, 50, 60, 512450.5, 6123550.5, 102.5}};
}

class FormatContract : public TempDirTest, public ::testing::WithParamInterface<ContractRow> {
 protected:
  const ContractRow& Row() const { return GetParam(); }
  std::string Input(std::string_view stem = "in") const { return File(std::string(stem) + Row().extension); }

  // A file of the row holding points: written by its own sink where it has one, else its
  // fixture. False (with a test failure) when the row has neither.
  bool Sample(const std::string& path, const std::vector<OwnedPoint>& points) {
    if (Row().makeSink) {
      const auto sink = Row().makeSink(path, RowOptions());
      const Written written = WriteSink(*sink, {}, points);
      EXPECT_TRUE(written.ok) << written.failure.status;
      return written.ok;
    }
    if (Row().fixture) {
      WriteText(path, Row().fixture(points));
      return true;
    }
    ADD_FAILURE() << "the row " << Row().name << " has neither a sink nor a fixture";
    return false;
  }

  Read ReadBack(const std::string& path) {
    const auto source = Row().makeSource(path, RowOptions());
    return ReadSource(*source, {true, true});
  }

  // The row's input converted to another format (a .gcp, or a point set from a .gcp).
  ConvertResult ConvertFrom(const std::string& input, const std::string& output) {
    return ConvertRow(Row(), input, output, RowOptions());
  }
  std::string OutputOf(std::string_view stem = "out") const {
    return File(std::string(stem) + std::string(TargetExtension(Row())));
  }
};

std::string ReportOf(const std::vector<ReportItem>& items) { return ReportText(items); }

// The count N of an "N names changed" item; 0 when there is none.
std::uint64_t NamesChanged(const std::vector<ReportItem>& items) {
  for (const ReportItem& item : items) {
    const std::size_t at = item.text.find(" changed (first: ");
    if (at != std::string::npos && (item.text.find(" names ") != std::string::npos || item.text.find(" name ") != std::string::npos))
      return std::stoull(item.text);
    const std::size_t cut = item.text.find(" cut to ");
    if (cut != std::string::npos) return std::stoull(item.text);
  }
  return 0;
}

bool Mentions(const std::vector<ReportItem>& items, std::string_view text) {
  return std::any_of(items.begin(), items.end(), [&](const ReportItem& item) { return item.text.find(text) != std::string::npos; });
}

// ---- names ----

// Every name a user may type or a program may write. A sink writes each so that its reader
// gives it back, or changes it by its one rule and says how many it changed; no name moves a
// value into another column or loses its point. An empty name may come back as the point's
// number.
TEST_P(FormatContract, NamesComeBackOrAreReportedAndNeverShiftAColumn) {
  if (!Row().makeSink) GTEST_SKIP() << "a " << Row().name << " file is not written";
  const std::vector<std::string> names = {
      "BM 12 (church)", "tab\there", "cr\rhere", "lf\nhere", ";P2",   "quote\"d", "com,ma", "semi;colon",
      "Kirche Nord \xC3\x84\xC3\x96\xC3\x9C", "", std::string(300, 'n'), "gcp1 extra1"};
  std::vector<OwnedPoint> points;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double k = static_cast<double>(i);
    points.push_back({names[i], true, 10 + k, 20 + k, 512000.5 + k, 6123000.5 + k, 100 + k});
  }
  const auto sink = Row().makeSink(Input(), RowOptions());
  const Written written = WriteSink(*sink, {}, points);
  ASSERT_TRUE(written.ok) << written.failure.status;
  const Read read = ReadBack(Input());
  ASSERT_TRUE(read.ok) << read.failure.status;
  ASSERT_EQ(read.points.size(), points.size()) << "a name lost or added a point";
  std::uint64_t differing = 0;
  std::string changes;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(PrintableName(names[i]));
    EXPECT_EQ(read.points[i].mapX, points[i].mapX) << "a name shifted a column";
    EXPECT_EQ(read.points[i].mapY, points[i].mapY) << "a name shifted a column";
    if (!names[i].empty() && read.points[i].name != names[i]) {
      ++differing;
      changes += PrintableName(names[i]) + " came back as " + PrintableName(read.points[i].name) + "\n";
    }
  }
  if (Mentions(written.report, "names") && Mentions(written.report, "not kept")) return;  // holds no names
  EXPECT_EQ(NamesChanged(written.report), differing) << ReportOf(written.report) << changes;
}

// ---- inputs without points ----

// A file of the format without a point (its header alone, where it has one) fails, and an
// earlier output of that name stays as it was.
TEST_P(FormatContract, NoPointsFailsAndKeepsTheEarlierOutput) {
  if (!Sample(Input(), {})) return;
  WriteText(OutputOf(), "earlier output");
  const ConvertResult result = ConvertFrom(Input(), OutputOf());
  EXPECT_FALSE(result.Succeeded());
  if (std::filesystem::file_size(Input()) > 0) {
    EXPECT_EQ(result.failure, ConvertFailure::kNoPoints) << result.status;
    EXPECT_TRUE(result.status.starts_with("No points in the ")) << result.status;
  }
  EXPECT_EQ(ReadText(OutputOf()), "earlier output");
}

// ---- encodings ----

std::string Utf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  const auto unit = [&](std::uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = c;
    std::size_t n = 1;
    if (c >= 0xF0) code = c & 0x07, n = 4;
    else if (c >= 0xE0) code = c & 0x0F, n = 3;
    else if (c >= 0xC0) code = c & 0x1F, n = 2;
    for (std::size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

// UTF-8 with and without its mark and UTF-16 of either byte order with its mark read the same;
// UTF-32 and UTF-16 without a mark fail with a message that names the encoding.
TEST_P(FormatContract, TextReadsTheSameInEveryEncodingWindowsSaves) {
  if (!Row().text) GTEST_SKIP() << "a " << Row().name << " file is no text";
  if (!Sample(Input("plain"), SamplePoints())) return;
  const Read plain = ReadBack(Input("plain"));
  ASSERT_TRUE(plain.ok) << plain.failure.status;
  const std::string text = ReadText(Input("plain"));
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
                        Case{"UTF-16 LE", "\xFF\xFE" + Utf16(text, false)},
                        Case{"UTF-16 BE", "\xFE\xFF" + Utf16(text, true)}}) {
    SCOPED_TRACE(c.name);
    WriteText(Input("coded"), c.bytes);
    const Read read = ReadBack(Input("coded"));
    ASSERT_TRUE(read.ok) << read.failure.status;
    EXPECT_TRUE(SamePoints(read.points, plain.points));
    EXPECT_EQ(read.coordinateSystem, plain.coordinateSystem);
  }
  std::string utf32 = "\xFF\xFE";
  utf32 += std::string(2, '\0');
  for (const char c : text) utf32 += std::string{c, '\0', '\0', '\0'};
  for (const Case& c : {Case{"UTF-32", utf32}, Case{"UTF-16 without its mark", Utf16(text, false)}}) {
    SCOPED_TRACE(c.name);
    WriteText(Input("coded"), c.bytes);
    const ConvertResult result = ConvertFrom(Input("coded"), OutputOf());
    EXPECT_FALSE(result.Succeeded());
    EXPECT_NE(result.status.find(c.name == std::string("UTF-32") ? "UTF-32" : "UTF-16"), std::string::npos)
        << result.status;
    EXPECT_FALSE(std::filesystem::exists(OutputOf()));
  }
}

// ---- numbers ----

// A number too large for a double is out of range, not "not a number": a reader that refuses
// bad numbers says so, and one that reads them as 0 (the .gcp) reports them.
TEST_P(FormatContract, NumberTooLargeIsOutOfRange) {
  if (!Row().text) GTEST_SKIP() << "a " << Row().name << " file is no text";
  if (!Sample(Input("plain"), SamplePoints())) return;
  std::string text = ReadText(Input("plain"));
  const std::size_t at = text.find("512400.5");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 8, "1e400");
  WriteText(Input(), text);
  const ConvertResult result = ConvertFrom(Input(), OutputOf());
  if (result.Succeeded()) {
    EXPECT_NE(result.ReportText().find("unreadable"), std::string::npos) << result.ReportText();
  } else {
    EXPECT_NE(result.status.find("is out of range: \"1e400\""), std::string::npos) << result.status;
  }
}

// What a target's fixed decimals change is said, with the largest change; degrees that lose
// more than 1e-7 are warned of without being asked. A target that writes the shortest text
// changes nothing.
TEST_P(FormatContract, RoundingIsNeverSilent) {
  if (!Row().makeSink) GTEST_SKIP() << "a " << Row().name << " file is not written";
  struct Case {
    const char* name;
    OwnedPoint point;
    bool warned;
  };
  for (const Case& c : {Case{"degrees", {"D", true, 1.25, 2.5, 13.4050123, 52.5200456, 34.5}, true},
                        Case{"metres", {"M", true, 1.25, 2.5, 512345.67891, 6123456.5, 100.5}, false}}) {
    SCOPED_TRACE(c.name);
    const auto sink = Row().makeSink(Input(), RowOptions());
    const Written written = WriteSink(*sink, {}, {c.point});
    ASSERT_TRUE(written.ok) << written.failure.status;
    const Read read = ReadBack(Input());
    ASSERT_TRUE(read.ok) << read.failure.status;
    ASSERT_EQ(read.points.size(), 1u);
    const bool changed = read.points[0].mapX != c.point.mapX || read.points[0].mapY != c.point.mapY;
    const auto item = std::find_if(written.report.begin(), written.report.end(),
                                   [](const ReportItem& i) { return i.text.find(" rounded to ") != std::string::npos; });
    EXPECT_EQ(item != written.report.end(), changed) << ReportOf(written.report);
    if (item == written.report.end()) continue;
    EXPECT_TRUE(item->refusedWhenStrict);
    EXPECT_NE(item->text.find("largest change"), std::string::npos) << item->text;
    EXPECT_EQ(!item->quiet, c.warned) << item->text;
  }
}

// A value that is no finite number (a shape file may hold a NaN) is written so that it reads
// back as itself, or the sink refuses the point naming the value, or says what it wrote: never
// a silent 0.
TEST_P(FormatContract, ValuesThatAreNoNumbersAreNeverLostSilently) {
  if (!Row().makeSink) GTEST_SKIP() << "a " << Row().name << " file is not written";
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    const auto sink = Row().makeSink(Input(), RowOptions());
    const Written written = WriteSink(*sink, {}, {{"N", true, 1, 2, 512345.5, 6123456.5, bad}});
    if (!written.ok) {
      EXPECT_EQ(written.failure.kind, ConvertFailure::kOutput);
      EXPECT_NE(written.failure.status.find(ShortestText(bad)), std::string::npos) << written.failure.status;
      continue;
    }
    if (Mentions(written.report, "Z not kept")) continue;  // the format holds no Z
    const Read read = ReadBack(Input());
    ASSERT_TRUE(read.ok) << read.failure.status;
    ASSERT_EQ(read.points.size(), 1u);
    if (SameBits(read.points[0].mapZ, bad) || read.points[0].mapZ == 0) {
      if (!SameBits(read.points[0].mapZ, bad)) {
        EXPECT_TRUE(Mentions(written.report, "no finite number")) << ReportOf(written.report);
      }
      continue;
    }
    ADD_FAILURE() << "Z came back as " << read.points[0].mapZ;
  }
}

// ---- image lines ----

// Images have no negative lines: a file whose lines all read negative is named with its
// format's convention.
TEST_P(FormatContract, AllNegativeImageLinesAreWarnedOf) {
  std::vector<OwnedPoint> points = SamplePoints();
  for (OwnedPoint& p : points) p.imageY = -p.imageY;
  if (!Sample(Input(), points)) return;
  if (ReadBack(Input()).points.at(0).imageY == 0) GTEST_SKIP() << "a " << Row().name << " file holds no image lines";
  const ConvertResult result = ConvertFrom(Input(), OutputOf());
  ASSERT_TRUE(result.Succeeded()) << result.status;
  EXPECT_NE(result.warning.find("QGIS stores minus the line"), std::string::npos) << result.ReportText();
  if (!Sample(Input(), SamplePoints())) return;
  const ConvertResult plain = ConvertFrom(Input(), OutputOf("plain"));
  EXPECT_EQ(plain.ReportText().find("QGIS stores minus the line"), std::string::npos) << plain.ReportText();
}

// ---- inputs that are no files ----

TEST_P(FormatContract, AFolderOrFifoAsInputIsNamedAsSuch) {
  std::filesystem::create_directory(Input("folder"));
  ConvertResult result = ConvertFrom(Input("folder"), OutputOf());
  EXPECT_FALSE(result.Succeeded());
  EXPECT_NE(result.status.find(Input("folder") + " is a folder, not a file"), std::string::npos) << result.status;
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(Input("fifo").c_str(), 0600), 0);
  result = ConvertFrom(Input("fifo"), OutputOf());
  EXPECT_FALSE(result.Succeeded());
  EXPECT_NE(result.status.find(Input("fifo") + " is a FIFO, not a regular file"), std::string::npos) << result.status;
#endif
  EXPECT_FALSE(std::filesystem::exists(OutputOf()));
}

#ifndef _WIN32
// A file its user may not read fails with the system's reason.
TEST_P(FormatContract, AnUnreadableInputGivesTheSystemsReason) {
  if (!Sample(Input(), SamplePoints())) return;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) ::chmod(entry.path().c_str(), 0);
  const std::optional<std::string> status =
      RunAsOrdinaryUser([&] { return ConvertFrom(Input(), OutputOf()).status; });
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Permission denied"), std::string::npos) << *status;
}
#endif

std::string RowName(const ::testing::TestParamInfo<ContractRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatContract, ::testing::ValuesIn(ContractRows()), RowName);

// A format that is not among the program's: the same cases run over it as they are, which is
// all a new row takes.
INSTANTIATE_TEST_SUITE_P(ANewRow, FormatContract, ::testing::Values(NewRowForTheTest()), RowName);

}  // namespace
}  // namespace lodrin::testing
