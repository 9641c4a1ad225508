// The driver loop through a source and a sink defined here, in memory: it needs nothing of a
// file format, and it alone decides the order of the steps, the strict rule and the result.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/convert.h"
#include "app/convert_driver.h"
#include "support/PointStream.h"
#include "tests/common/point_stream_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace {

// Points that own their names, for the lists of the test; compared bit for bit.
using testing::OwnedPoint;

// A list of points as a source. It can fail after a given number of points or at the end.
class ListSource : public PointSource {
 public:
  explicit ListSource(std::vector<OwnedPoint> points) : points_(std::move(points)) {}

  std::vector<std::string> InputFiles() const override { return files; }
  bool Open(const ReadRequest& request) override {
    requested = request;
    steps.push_back("open");
    return true;
  }
  const PointSetInfo& Info() const override { return info; }
  bool Next(ControlPoint& point) override {
    if (next_ == failAfter) return Fail(ConvertFailure::kInputChanged, "list changed", "list", 5);
    if (next_ == points_.size()) return false;
    point = points_[next_++].View();
    return true;
  }
  bool Finish() override {
    steps.push_back("finish");
    return !failAtFinish || Fail(ConvertFailure::kInputChanged, "changed at the end", "list");
  }
  std::uint64_t Done() const override { return next_; }
  std::uint64_t Total() const override { return points_.size(); }
  void Report(std::vector<ReportItem>& items) const override {
    items.insert(items.end(), report.begin(), report.end());
  }

  std::vector<std::string> files;
  PointSetInfo info{"LOCAL_CS[\"site\"]", -1};
  std::size_t failAfter = SIZE_MAX;
  bool failAtFinish = false;
  std::vector<ReportItem> report;
  ReadRequest requested;
  std::vector<std::string> steps;  // the steps the driver took, in order

 private:
  std::vector<OwnedPoint> points_;
  std::size_t next_ = 0;
};

// Keeps every point it is given; only a commit makes them its output.
class ListSink : public PointSink {
 public:
  std::vector<std::string> OutputFiles() const override { return files; }
  bool KeepsAllFields() const override { return allFields; }
  bool Begin(const PointSetInfo& info) override {
    coordinateSystem = info.coordinateSystem;
    return true;
  }
  bool Put(const ControlPoint& point) override {
    if (pending.size() == failAfter) return Fail(ConvertFailure::kOutput, "list full", "out", 28);
    pending.push_back(OwnedPoint::Of(point));
    return true;
  }
  bool Commit() override {
    output = std::move(pending);
    committed = true;
    return true;
  }
  void Report(std::vector<ReportItem>& items) const override {
    items.insert(items.end(), report.begin(), report.end());
  }

  std::vector<std::string> files;
  bool allFields = true;
  std::size_t failAfter = SIZE_MAX;
  std::vector<ReportItem> report;
  std::string coordinateSystem;
  std::vector<OwnedPoint> pending;
  std::vector<OwnedPoint> output;
  bool committed = false;
};

const std::vector<OwnedPoint> kPoints = {
    {"A", true, 1.5, -2, 512345.678, 6123456.789, 12},
    {"", false, 0, 0, -1, -2, -3},
    {std::string(300, 'n'), true, 1e30, 0, 0.001, 0, 0},
};

TEST(DriverLoop, MovesEveryPointWithEveryFieldAndReportsProgress) {
  ListSource source(kPoints);
  ListSink sink;
  ConvertOptions options;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  options.progress = [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); };
  const ConvertResult result = ConvertPoints(source, sink, options);
  EXPECT_EQ(result.status, kSuccessfulFinish);
  EXPECT_EQ(result.failure, ConvertFailure::kNone);
  EXPECT_EQ(result.points, kPoints.size());
  EXPECT_EQ(result.shapeType, -1);
  EXPECT_EQ(sink.output, kPoints);
  EXPECT_EQ(sink.coordinateSystem, "LOCAL_CS[\"site\"]");
  EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {3, 3}}));
  EXPECT_EQ(source.steps, (std::vector<std::string>{"open", "finish"}));
}

// A sink that keeps MapX and MapY alone lets the source skip the rest; a report is read only
// when it is wanted, for the result or for --strict.
TEST(DriverLoop, AsksTheSourceForWhatTheSinkKeepsAndTheOptionsWant) {
  for (const bool allFields : {false, true}) {
    for (const bool report : {false, true}) {
      for (const bool strict : {false, true}) {
        ListSource source(kPoints);
        ListSink sink;
        sink.allFields = allFields;
        ConvertOptions options;
        options.report = report;
        options.strict = strict;
        ConvertPoints(source, sink, options);
        EXPECT_EQ(source.requested.allFields, allFields);
        EXPECT_EQ(source.requested.report, report || strict);
      }
    }
  }
}

// What either side noticed goes to the result in order; --strict refuses only for the items
// that say points were lost or changed, and then nothing is committed.
TEST(DriverLoop, ReportAndStrictRule) {
  struct Case {
    const char* name;
    std::vector<ReportItem> fromSource;
    std::vector<ReportItem> fromSink;
    bool strict;
    std::string status;
    std::vector<std::string> report;
  };
  const ReportItem remark{"the table's header counts 9 records", false};
  const ReportItem lost{"2 numbers unreadable (lines 4, 5)", true};
  const ReportItem cut{"1 name cut to 254 bytes (first: point 3)", true};
  const Case cases[] = {
      {"nothing noticed", {}, {}, true, std::string(kSuccessfulFinish), {}},
      {"a remark passes under --strict", {remark}, {}, true, std::string(kSuccessfulFinish), {remark.text}},
      {"losses without --strict",
       {remark, lost},
       {cut},
       false,
       std::string(kSuccessfulFinish),
       {remark.text, lost.text, cut.text}},
      {"losses under --strict",
       {remark, lost},
       {cut},
       true,
       "Not converted under --strict: " + lost.text + "; " + cut.text,
       {remark.text, lost.text, cut.text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListSource source(kPoints);
    source.files = {"in.list"};
    source.report = c.fromSource;
    ListSink sink;
    sink.report = c.fromSink;
    ConvertOptions options;
    options.report = true;
    options.strict = c.strict;
    const ConvertResult result = ConvertPoints(source, sink, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.report, c.report);
    const bool refused = c.status != kSuccessfulFinish;
    EXPECT_EQ(result.failure, refused ? ConvertFailure::kRefused : ConvertFailure::kNone);
    EXPECT_EQ(result.failedFile, refused ? "in.list" : "");
    EXPECT_EQ(sink.committed, !refused);
    // Without the option the result holds no report, whatever was noticed.
    options.report = false;
    ListSource again(kPoints);
    again.report = c.fromSource;
    EXPECT_TRUE(ConvertPoints(again, sink, options).report.empty());
  }
}

// A failure on either side stops the loop; the sink is not committed and the result says
// what failed, where and with which system code.
TEST(DriverLoop, FailuresStopBeforeTheCommit) {
  struct Case {
    const char* name;
    std::size_t sourceFailsAfter;
    bool sourceFailsAtFinish;
    std::size_t sinkFailsAfter;
    ConvertFailure failure;
    std::string status;
    std::string file;
    int code;
  };
  const Case cases[] = {
      {"source fails while read", 1, false, SIZE_MAX, ConvertFailure::kInputChanged, "list changed", "list",
       5},
      {"source fails at its end", SIZE_MAX, true, SIZE_MAX, ConvertFailure::kInputChanged,
       "changed at the end", "list", 0},
      {"sink fails", SIZE_MAX, false, 2, ConvertFailure::kOutput, "list full", "out", 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListSource source(kPoints);
    source.failAfter = c.sourceFailsAfter;
    source.failAtFinish = c.sourceFailsAtFinish;
    ListSink sink;
    sink.failAfter = c.sinkFailsAfter;
    const ConvertResult result = ConvertPoints(source, sink, ConvertOptions{});
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.failedFile, c.file);
    EXPECT_EQ(result.systemCode, c.code);
    EXPECT_EQ(result.points, 0u);
    EXPECT_FALSE(sink.committed);
  }
}

// The input guards need only the names of the files on either side: a temporary of ours, or
// an output that is an input (also under another name), is refused before the source is opened.
class DriverLoopFiles : public testing::TempDirTest {};

TEST_F(DriverLoopFiles, RefusesToWriteOverItsInput) {
  testing::WriteText(File("in.shx"), "index");
  std::filesystem::create_hard_link(File("in.shx"), File("link.gcp"));
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::string status;
  };
  const std::string temporary = File("l.lodrin-32511-0-7049c607.gcp");
  const Case cases[] = {
      {"a temporary of ours",
       {temporary},
       {File("l.shp")},
       "Nothing converted: " + temporary +
           " is a temporary file of Lodrin (left by an interrupted conversion)"},
      {"an output is a further input",
       {File("in.shp"), File("in.shx")},
       {File("out.gcp"), File("in.shx")},
       "Nothing converted: the output file " + File("in.shx") + " is the input file " + File("in.shx")},
      {"an output is an input under another name",
       {File("in.shp"), File("in.shx")},
       {File("link.gcp")},
       "Nothing converted: the output file " + File("link.gcp") + " is the input file " + File("in.shx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListSource source(kPoints);
    source.files = c.inputs;
    ListSink sink;
    sink.files = c.outputs;
    const ConvertResult result = ConvertPoints(source, sink, ConvertOptions{});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.failure, ConvertFailure::kRefused);
    EXPECT_TRUE(source.steps.empty());
    EXPECT_FALSE(sink.committed);
  }
}

}  // namespace
}  // namespace lodrin
