// The result value of both conversions over real files: the kind of a failure, the file it
// concerns and the system's code, the points converted and the input's shape type.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/convert.h"
#include "platform/clock.h"
#include "platform/ui_hooks.h"
#include "shape/Projection.h"
#include "shape/ShapeSetSource.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin {
namespace {

using testing::NullContent;
using testing::PolyContent;
using testing::ShapeSetBuilder;
using testing::WriteText;

// Fixture that fixes the date and listens at the process-wide message box, so that tests can show
// that the conversions with options leave that box alone.
class ConvertResultTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    platform::SetClockHook([] {
      return platform::LocalDate{testing::kTableYear, testing::kTableMonth, testing::kTableDay};
    });
    // The ...With forms show nothing through the process-wide box, only through their sink.
    platform::SetMessageBoxHook(
        [this](platform::MessageKind, const std::string& text) { boxes_.push_back(text); });
  }
  void TearDown() override {
    // Both hooks are process-wide, and the message box hook holds a pointer to this fixture, so
    // they are cleared before it goes away.
    platform::SetClockHook(nullptr);
    platform::SetMessageBoxHook(nullptr);
  }

  // Texts that reached the process-wide box; expected to stay empty except after the two-argument
  // form.
  std::vector<std::string> boxes_;
};

// Runs a table of successes and failures in both directions and checks every part of the result,
// not just the status text, because callers can act on the kind, file and code without reading the
// text.
TEST_F(ConvertResultTest, SaysWhatFailedWhereAndHow) {
  ShapeSetBuilder(testing::HeaderFields{.shapeType = 3})
      .Record(PolyContent(3, {0}, {{1, 2}, {3, 4}, {5, 6}}))
      .Write(File("lines"));
  // A null record has no vertices, so this set opens properly and its type 5 is known although it
  // gives no point.
  ShapeSetBuilder(testing::HeaderFields{.shapeType = 5}).Record(NullContent()).Write(File("empty"));
  ShapeSetBuilder(testing::HeaderFields{.shapeType = 3})
      .Record(PolyContent(3, {0}, {{1, 2}}))
      .Write(File("noindex"));
  std::filesystem::remove(File("noindex.shx"));
  // Nine bytes are far less than the 100-byte header of a shape file or index: the files exist but
  // cannot be read, which must be told apart from missing ones.
  WriteText(File("short.shp"), "too short");
  WriteText(File("short.shx"), "too short");
  WriteText(File("in.gcp"), "A Yes 0 0 1 2 0\r\nB No 0 0 3 4 0\r\n");
  WriteText(File("zero.gcp"), "");
  // The x stands in the third value, the map X, which the strict case must refuse.
  WriteText(File("bad.gcp"), "A Yes 0 0 x 2 0\r\n");
  WriteText(File("set.shx"), "A Yes 0 0 1 2 0\r\n");  // a GCP file under the name of an output

  ConvertOptions keepNames;
  // Keeps the point names in the table of named.shp, which gives the cases that name points by the
  // field NAME a table to work with.
  keepNames.shape.keepNames = true;
  ASSERT_TRUE(ConvertGcpToShapeWith(File("in.gcp"), File("named.shp"), keepNames).Succeeded());
  WriteText(File("named.prj"), "GEOGCS[\"x\"]");

  ConvertOptions plain;
  ConvertOptions strict;
  strict.strict = true;
  ConvertOptions named;
  named.gcp.nameField = "NAME";
  ConvertOptions badPrj;
  badPrj.shape.prjPath = File("none.prj");

  struct Case {
    const char* name;
    bool toGcp;  // shape to GCP, else GCP to shape
    std::string input, output;
    // A reference, so the option objects above must stay alive as long as the table; they are
    // locals of the same test.
    const ConvertOptions& options;
    ConvertFailure failure;
    std::uint64_t points;
    // Stays -1 where no type was learned: in every GCP case, and for shape input that was refused
    // or could not be opened. Failures after opening keep the type, such as 5 for the set without
    // points.
    std::int32_t shapeType;
    std::string failedFile;
    bool systemCode;  // whether the failure carries the system's code
  };
  // This folder is never created, so any output below it fails with a code from the system.
  const std::string nowhere = File("missing-folder");
  // The cases share their inputs and run in this order. The refused output lines.shx, for
  // instance, is the index that the later case with the missing folder still needs, so a refusal
  // that damaged it would show there as well.
  const Case cases[] = {
      {"shape: completed", true, File("lines.shp"), File("lines.gcp"), plain, ConvertFailure::kNone, 3, 3, "",
       false},
      {"shape: no main file", true, File("none.shp"), File("none.gcp"), plain, ConvertFailure::kInputMissing,
       0, -1, File("none.shp"), false},
      {"shape: no index", true, File("noindex.shp"), File("noindex.gcp"), plain,
       ConvertFailure::kInputMissing, 0, -1, File("noindex.shx"), false},
      {"shape: headers cut short", true, File("short.shp"), File("short.gcp"), plain,
       ConvertFailure::kInputUnreadable, 0, -1, File("short.shp"), false},
      {"shape: no points, type known", true, File("empty.shp"), File("empty.gcp"), plain,
       ConvertFailure::kNoPoints, 0, 5, File("empty.shp"), false},
      {"shape: no table to name by", true, File("lines.shp"), File("named.gcp"), named,
       ConvertFailure::kInputMissing, 0, 3, File("lines.DBF"), false},
      {"shape: output is the input", true, File("lines.shp"), File("lines.shx"), plain,
       ConvertFailure::kRefused, 0, -1, File("lines.shx"), false},
      {"shape: output is the table it names by", true, File("named.shp"), File("named.DBF"), named,
       ConvertFailure::kRefused, 0, -1, File("named.DBF"), false},
      {"shape: output is its projection file", true, File("named.shp"), File("named.prj"), plain,
       ConvertFailure::kRefused, 0, -1, File("named.prj"), false},
      {"shape: named by its table", true, File("named.shp"), File("named.gcp"), named, ConvertFailure::kNone,
       2, 1, "", false},
      {"shape: output folder missing", true, File("lines.shp"), nowhere + "/x.gcp", plain,
       ConvertFailure::kOutput, 0, 3, nowhere + "/x.gcp", true},
      {"GCP: completed", false, File("in.gcp"), File("in.shp"), plain, ConvertFailure::kNone, 2, -1, "",
       false},
      {"GCP: missing", false, File("none.gcp"), File("none.shp"), plain, ConvertFailure::kInputMissing, 0, -1,
       File("none.gcp"), false},
      {"GCP: empty file", false, File("zero.gcp"), File("zero.shp"), plain, ConvertFailure::kInputUnreadable,
       0, -1, File("zero.gcp"), false},
      {"GCP: unreadable number under --strict", false, File("bad.gcp"), File("bad.shp"), strict,
       ConvertFailure::kRefused, 0, -1, File("bad.gcp"), false},
      {"GCP: output is the input", false, File("set.shx"), File("set.shp"), plain, ConvertFailure::kRefused,
       0, -1, File("set.shx"), false},
      {"GCP: projection file missing", false, File("in.gcp"), File("prj.shp"), badPrj,
       ConvertFailure::kInputMissing, 0, -1, File("none.prj"), true},
      {"GCP: output folder missing", false, File("in.gcp"), nowhere + "/x.shp", plain,
       ConvertFailure::kOutput, 0, -1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertResult result = c.toGcp ? ConvertShapeToGcpWith(c.input, c.output, c.options)
                                         : ConvertGcpToShapeWith(c.input, c.output, c.options);
    EXPECT_EQ(result.failure, c.failure) << result.status;
    // Ties the two ways of asking for success together, so neither can say yes while the other
    // says no.
    EXPECT_EQ(result.Succeeded(), result.status == kSuccessfulFinish);
    EXPECT_EQ(result.points, c.points);
    EXPECT_EQ(result.shapeType, c.shapeType);
    // The set's writer names the file of the set that failed; it lies in the missing folder.
    if (!c.failedFile.empty() || c.failure != ConvertFailure::kOutput) {
      // Successful cases come through here too and must name no file.
      EXPECT_EQ(result.failedFile, c.failedFile);
    } else {
      EXPECT_TRUE(result.failedFile.starts_with(nowhere + "/x.")) << result.failedFile;
    }
    // Only whether there is a code is compared, since its value depends on the platform.
    EXPECT_EQ(result.systemCode != 0, c.systemCode) << result.systemCode;
  }
  EXPECT_TRUE(boxes_.empty());
}

// The GCP writer's "Error in output file:" goes to the sink given with the call, once; with
// none, nothing is shown. The window's two-argument form shows it in the message box.
TEST_F(ConvertResultTest, WriteFailureMessageGoesToTheGivenSink) {
  ShapeSetBuilder().Record(PolyContent(3, {0}, {{1, 2}})).Write(File("lines"));
  const std::string output = File("missing-folder") + "/x.gcp";
  std::vector<std::string> sent;
  ConvertOptions options;
  // Counts as well as collects: the size check below would notice a message sent twice.
  options.messages = [&](platform::MessageKind kind, const std::string& text) {
    EXPECT_EQ(kind, platform::MessageKind::kError);
    sent.push_back(text);
  };
  EXPECT_EQ(ConvertShapeToGcpWith(File("lines.shp"), output, options).failure, ConvertFailure::kOutput);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].starts_with("Error in output file:\r")) << sent[0];
  // Something must follow the fixed prefix, so the message also says what went wrong.
  EXPECT_GT(sent[0].size(), std::string("Error in output file:\r").size());

  // Without a sink the failure is still in the result, but no text may fall back to the
  // process-wide box.
  EXPECT_EQ(ConvertShapeToGcpWith(File("lines.shp"), output, ConvertOptions{}).failure,
            ConvertFailure::kOutput);
  EXPECT_TRUE(boxes_.empty());

  EXPECT_NE(ConvertShapeToGcp(File("lines.shp"), output), kSuccessfulFinish);
  // The box must receive the same single message as the sink did, which shows that the two forms
  // differ only in where it goes.
  EXPECT_EQ(boxes_, sent);
}

// What a shape set states of all its points: its type, and its projection file's text when it
// has one.
TEST_F(ConvertResultTest, ShapeSetSourceStatesTypeAndCoordinateSystem) {
  ShapeSetBuilder().Record(PolyContent(3, {0}, {{1, 2}})).Write(File("lines"));
  // The order matters: the projection file is written in the second pass and is not removed, so
  // the pass without it has to come first.
  for (const bool withPrj : {false, true}) {
    SCOPED_TRACE(withPrj);
    if (withPrj) WriteText(File("lines.prj"), "PROJCS[\"UTM 33N\"]\r\n");
    ShapeSetSource source(File("lines.shp"), {});
    ASSERT_TRUE(source.Open({}));
    EXPECT_EQ(source.Info().shapeType, 3);
    // The text is passed on unchanged, including its line end, and is empty when there is no file.
    EXPECT_EQ(source.Info().coordinateSystem, withPrj ? "PROJCS[\"UTM 33N\"]\r\n" : "");
  }
}

// A projection file read once for a call (ReadProjectionOnce) is what every target that takes
// one uses, its text or its failure, without reading the file again; a read of another file is
// not taken for it.
TEST_F(ConvertResultTest, TargetsTakeTheCallsReadOfTheProjectionFile) {
  WriteText(File("in.gcp"), "A Yes 0 0 1 2 0\r\n");
  WriteText(File("utm.prj"), "PROJCS[\"shared\"]");
  // Both reads happen before the files are changed below, so they hold the old text and the old
  // failure. A target that read the path again would find different content.
  const auto shared = ReadProjectionOnce(File("utm.prj"));
  ASSERT_EQ(shared->error.text, "");
  const auto missing = ReadProjectionOnce(File("none.prj"));
  ASSERT_NE(missing->error.text, "");
  // The word "since" marks text that came from a second read; the last check of the loop looks for
  // it.
  WriteText(File("utm.prj"), "PROJCS[\"changed since\"]");
  // The file exists from here on, so the expected failure can only come from the earlier read.
  WriteText(File("none.prj"), "PROJCS[\"made since\"]");
  WriteText(File("own.prj"), "PROJCS[\"own\"]");

  struct Case {
    const char* name;
    std::string prjPath;
    std::shared_ptr<const ProjectionRead> read;
    std::string status;  // a failure's; empty: converted, the output naming the word below
    std::string word;
  };
  // In the last case the path and the read belong to different files: own.prj must then be read
  // itself, and the word "shared" would point to the wrong source.
  const Case cases[] = {
      {"the shared text", File("utm.prj"), shared, "", "shared"},
      {"the shared failure", File("none.prj"), missing, missing->error.text, ""},
      {"another file's read", File("own.prj"), shared, "", "own"},
  };
  // The targets take the projection in different ways, so each has to be shown to honour the
  // shared read.
  const struct {
    PointFormat to;
    const char* output;
  } targets[] = {{PointFormat::kShp, "out.shp"}, {PointFormat::kPoints, "out.points"}, {PointFormat::kGdal, "out.txt"}};
  for (const Case& c : cases) {
    for (const auto& target : targets) {
      SCOPED_TRACE(std::string(c.name) + " -> " + target.output);
      ConvertOptions options;
      options.shape.prjPath = c.prjPath;
      options.shape.prjRead = c.read;
      const ConvertResult result =
          ConvertFormats(PointFormat::kGcp, target.to, File("in.gcp"), File(target.output), options);
      // The stored failure must come back with its exact text and kind, whatever the target, and
      // there is no output to inspect.
      if (!c.status.empty()) {
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.failure, ConvertFailure::kInputMissing);
        continue;
      }
      ASSERT_TRUE(result.Succeeded()) << result.status;
      // A shape set puts the coordinate system into a .prj of its own, while the two text formats
      // carry it inside the output file.
      const std::string written =
          testing::ReadText(File(target.to == PointFormat::kShp ? "out.prj" : target.output));
      EXPECT_NE(written.find("PROJCS["), std::string::npos) << written;
      // The output names repeat from case to case, so this also shows that the last case replaced
      // the text written by the first.
      EXPECT_NE(written.find(c.word), std::string::npos) << written;
      EXPECT_EQ(written.find("since"), std::string::npos) << written;
    }
  }
}

}  // namespace
}  // namespace lodrin
