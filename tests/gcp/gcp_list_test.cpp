// The point list: ownership and copying, index access, the Modified/OnChange rule and the
// GCP file writer (exact bytes and the failure path).
#include "gcp/GCPList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/io_hooks.h"
#include "platform/ui_hooks.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace {

using testing::ReadText;
using testing::TempDirTest;

// A point filled through its setters.
void Fill(TGCPoint& p, std::string_view name, bool enabled, double ix, double iy, double x, double y, double z) {
  // The mark is not set here: a point reused through Fill keeps the mark it had, and a test that
  // needs one calls SetMarked itself.
  p.SetName(name);
  p.SetEnabled(enabled);
  p.SetImageX(ix);
  p.SetImageY(iy);
  p.SetMapX(x);
  p.SetMapY(y);
  p.SetMapZ(z);
}

// Records the message boxes shown while it lives.
class MessageRecorder {
 public:
  struct Shown {
    platform::MessageKind kind;
    std::string text;
  };
  MessageRecorder() {
    // The hook holds this object's address, so the recorder must neither move nor be copied while
    // it is installed.
    platform::SetMessageBoxHook(
        [this](platform::MessageKind kind, const std::string& text) { shown.push_back({kind, text}); });
  }
  // This removes the hook instead of putting an earlier one back, so two recorders must not
  // overlap: the end of the inner one would leave the outer one deaf.
  ~MessageRecorder() { platform::SetMessageBoxHook(nullptr); }
  // A copy would share the one installed hook, and its destructor would take the hook away from
  // the original.
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  std::vector<Shown> shown;
};

TEST(GCPListTest, NewListHasItsStartValues) {
  TGCPList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Modified());
  EXPECT_FALSE(list.Indented);
  EXPECT_TRUE(list.HeaderS.empty() && list.HeaderD.empty() && list.HeaderP.empty());
  // The bounds start inside out, so the first point compared with them becomes both minimum and
  // maximum: a first MapX of 3 gives MinX 3 and MaxX 3.
  EXPECT_EQ(list.MinX, 1e308);
  EXPECT_EQ(list.MaxX, -1e308);
  EXPECT_EQ(list.MinY, 1e308);
  EXPECT_EQ(list.MaxY, -1e308);
  EXPECT_EQ(list.MinZ, 1e308);
  EXPECT_EQ(list.MaxZ, -1e308);
}

TEST(GCPListTest, AddStoresAnIndependentCopyWithoutMarked) {
  TGCPList list;
  TGCPoint source;
  Fill(source, "P7", true, 1, 2, 3, 4, 5);
  source.SetMarked(true);
  // Add returns the index of the new point. A null pointer is accepted and adds an empty point, so
  // the second call gives 1.
  EXPECT_EQ(list.Add(source), 0);
  EXPECT_EQ(list.Add(nullptr), 1);

  // The caller's point is reused: the list keeps what it had.
  Fill(source, "Q", false, 9, 9, 9, 9, 9);
  ASSERT_EQ(list.Count(), 2);
  const TGCPoint* copy = list.Items(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &source);
  EXPECT_EQ(copy->GetName(), "P7");
  EXPECT_TRUE(copy->GetEnabled());
  // The source was marked before the Add, so false here shows that the mark is left out of the
  // copy on purpose and not by chance.
  EXPECT_FALSE(copy->GetMarked());
  EXPECT_EQ(copy->GetImageX(), 1);
  EXPECT_EQ(copy->GetImageY(), 2);
  EXPECT_EQ(copy->GetMapX(), 3);
  EXPECT_EQ(copy->GetMapY(), 4);
  EXPECT_EQ(copy->GetMapZ(), 5);

  const TGCPoint* empty = list.Items(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetName(), "");
  EXPECT_FALSE(empty->GetEnabled());
  EXPECT_EQ(empty->GetMapX(), 0);

  EXPECT_TRUE(list.Modified());
  // Add does not touch the bounds.
  EXPECT_EQ(list.MinX, 1e308);
  EXPECT_EQ(list.MaxZ, -1e308);
}

// Across the small first block and two large ones: every point keeps its address and values.
TEST(GCPListTest, PointsKeepTheirAddressWhileTheListGrows) {
  TGCPList list;
  TGCPoint point;
  std::vector<const TGCPoint*> addresses;
  constexpr int kCount = 140000;
  for (int k = 0; k < kCount; ++k) {
    point.SetName(std::to_string(k));
    point.SetMapX(k);
    list.Add(point);
    // The address is noted right after each Add and compared after the last one, so storage that
    // moved older points while growing would be caught.
    addresses.push_back(list.Items(k));
  }
  for (int k = 0; k < kCount; ++k) {
    // ASSERT stops at the first bad index, which the message names, instead of reporting up to
    // 140000 failures.
    ASSERT_EQ(list.Items(k), addresses[static_cast<std::size_t>(k)]) << k;
    ASSERT_EQ(list.PointName(k), std::to_string(k));
    ASSERT_EQ(list.PointMapX(k), k);
  }
}

TEST(GCPListTest, AccessorsOutOfRangeGiveNothing) {
  TGCPList list;
  TGCPoint p;
  Fill(p, "A", true, 0, 0, 10, 20, 30);
  list.Add(p);
  // With one point the valid index is 0: -1 and 1 lie right beside it, and the two extremes catch
  // index arithmetic that overflows.
  for (const int index : {-1, 1, 1000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(list.Items(index), nullptr);
    // A miss reads like an empty point, with no name and zero coordinates. A caller that must tell
    // the two apart has to test Items for null.
    EXPECT_EQ(list.PointName(index), "");
    EXPECT_EQ(list.PointMapX(index), 0.0);
    EXPECT_EQ(list.PointMapY(index), 0.0);
  }
  EXPECT_EQ(list.PointName(0), "A");
  EXPECT_EQ(list.PointMapX(0), 10.0);
  EXPECT_EQ(list.PointMapY(0), 20.0);
}

TEST(GCPListTest, ClearFreesPointsAndKeepsTheRest) {
  TGCPList list;
  int calls = 0;
  list.OnChange = [&calls](TGCPList&) { ++calls; };
  list.HeaderS = "s";
  // The bounds are set by hand because Add does not change them. Clear must leave them, as later
  // loads widen from the bounds already there.
  list.MinX = 5;
  list.Indented = true;
  list.Add(nullptr);
  ASSERT_EQ(calls, 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // The count is still the one from Add: Clear does not call OnChange, and it leaves the Modified
  // state that Add raised.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(list.Modified());
  EXPECT_EQ(list.HeaderS, "s");
  EXPECT_EQ(list.MinX, 5);
  EXPECT_TRUE(list.Indented);
}

TEST(GCPListTest, PerIndexSettersChangeOnlyRealChanges) {
  TGCPList list;
  TGCPoint p;
  Fill(p, "A", false, 1, 2, 3, 4, 5);
  list.Add(p);
  list.SetModified(false);
  // The handler keeps the address it was given, not just a count, so the test can also check that
  // the list passes itself.
  std::vector<const TGCPList*> seen;
  list.OnChange = [&seen](TGCPList& l) { seen.push_back(&l); };

  struct Step {
    const char* what;
    std::function<void()> call;
    bool changes;
  };
  // The steps build on each other and must stay in this order. Each field first gets the value it
  // already has, then a new one: ImageX is 1 from Fill, so setting 1 changes nothing and 1.5
  // counts as a change. The last two steps aim just below and just above the only valid index, 0.
  const std::vector<Step> steps = {
      {"same name", [&] { list.SetPointName(0, "A"); }, false},
      {"new name", [&] { list.SetPointName(0, "B"); }, true},
      {"same flag", [&] { list.SetPointEnabled(0, false); }, false},
      {"new flag", [&] { list.SetPointEnabled(0, true); }, true},
      {"same ImageX", [&] { list.SetPointImageX(0, 1); }, false},
      {"new ImageX", [&] { list.SetPointImageX(0, 1.5); }, true},
      {"same ImageY", [&] { list.SetPointImageY(0, 2); }, false},
      {"new ImageY", [&] { list.SetPointImageY(0, 2.5); }, true},
      {"same MapX", [&] { list.SetPointMapX(0, 3); }, false},
      {"new MapX", [&] { list.SetPointMapX(0, 3.5); }, true},
      {"same MapY", [&] { list.SetPointMapY(0, 4); }, false},
      {"new MapY", [&] { list.SetPointMapY(0, 4.5); }, true},
      {"same MapZ", [&] { list.SetPointMapZ(0, 5); }, false},
      {"new MapZ", [&] { list.SetPointMapZ(0, 5.5); }, true},
      {"index -1", [&] { list.SetPointMapX(-1, 99); }, false},
      {"index Count", [&] { list.SetPointName(1, "X"); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Modified has to be lowered before every step, or a change made by an earlier step would hide
    // a setter that fails to raise it.
    list.SetModified(false);
    seen.clear();
    step.call();
    EXPECT_EQ(list.Modified(), step.changes);
    // A real change notifies exactly once, not once for the value and again for the flag.
    EXPECT_EQ(seen.size(), step.changes ? 1u : 0u);
    if (!seen.empty()) {
      EXPECT_EQ(seen[0], &list);
    }
  }
  // The point holds the value of each changing step, so neither the 99 nor the "X" sent to a bad
  // index reached it.
  const TGCPoint* q = list.Items(0);
  EXPECT_EQ(q->GetName(), "B");
  EXPECT_TRUE(q->GetEnabled());
  EXPECT_EQ(q->GetImageX(), 1.5);
  EXPECT_EQ(q->GetImageY(), 2.5);
  EXPECT_EQ(q->GetMapX(), 3.5);
  EXPECT_EQ(q->GetMapY(), 4.5);
  EXPECT_EQ(q->GetMapZ(), 5.5);
}

TEST(GCPListTest, SettingModifiedFalseDoesNotNotify) {
  TGCPList list;
  int calls = 0;
  list.OnChange = [&calls](TGCPList&) { ++calls; };
  list.SetModified(false);
  EXPECT_EQ(calls, 0);
  list.SetModified(true);
  // Raising the flag notifies even when it is already up, so two calls give two notifications. A
  // handler sees every change, not just the first after a save.
  list.SetModified(true);
  EXPECT_EQ(calls, 2);
}

// ---- Writing ----

class GCPSaveTest : public TempDirTest {};

TEST_F(GCPSaveTest, WritesTheExactLineLayout) {
  TGCPList list;
  TGCPoint p;
  Fill(p, "7", true, 0, 0, 512345.678, 6123456.789, 0);
  list.Add(p);
  // Rounding cases: 12.3456 becomes 12.346, -0.0004 keeps its sign as -0.000, and 99999.9995
  // carries into a new digit. 1.0005 gives 1.000 because the nearest double lies slightly below
  // the half.
  Fill(p, "", false, 12.3456, -1234567.5, -0.0004, 1.0005, 99999.9995);
  list.Add(p);
  // 0.0625 and 0.1875 are exact halves in binary and go to the even digit, 0.062 and 0.188. 1e10
  // needs more than the ten characters of a column.
  Fill(p, "", true, 0.0625, 0.1875, 1e10, -12.5, 123456789.0);
  list.Add(p);
  const std::string path = File("out.gcp");
  ASSERT_TRUE(list.SaveToFile(path));
  // Numbers are right-aligned to ten characters and never cut: 512345.678 just fits, and longer
  // ones push the line wider. The nameless second and third points get their zero-based positions,
  // 1 and 2.
  EXPECT_EQ(ReadText(path),
            "7\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t     0.000\r\n"
            "1\tNo\t    12.346\t-1234567.500\t    -0.000\t     1.000\t100000.000\r\n"
            "2\tYes\t     0.062\t     0.188\t10000000000.000\t   -12.500\t123456789.000\r\n");
  // A successful save lowers the flag that the Adds had raised.
  EXPECT_FALSE(list.Modified());
}

TEST_F(GCPSaveTest, EmptyNameIsWrittenAsThePosition) {
  TGCPList list;
  // Thirteen points take the positions to two digits, up to 12.
  for (int k = 0; k < 13; ++k) list.Add(nullptr);
  list.SetPointName(5, "five");
  const std::string path = File("pos.gcp");
  ASSERT_TRUE(list.SaveToFile(path));
  const std::string text = ReadText(path);
  EXPECT_EQ(text.substr(0, 2), "0\t");
  EXPECT_NE(text.find("\r\nfive\tNo\t"), std::string::npos);
  // The position counts named points too: with "five" at index 5 the last point is still 12, where
  // a count of nameless points alone would give 11.
  EXPECT_NE(text.find("\r\n12\tNo\t     0.000\t     0.000\t     0.000\t     0.000\t     0.000\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\n5\t"), std::string::npos);
}

TEST_F(GCPSaveTest, HeaderLinesOnlyWhenAllThreeAreSet) {
  struct Case {
    const char* s;
    const char* d;
    const char* p;
    bool indented;
    const char* expected;
  };
  const char* line = "A\tNo\t     0.000\t     0.000\t     1.000\t     2.000\t     3.000\r\n";
  // Indented puts three tabs before each point line; the header lines stay at the margin.
  const std::string indented = std::string("\t\t\t") + line;
  const Case cases[] = {
      {"", "", "", false, line},
      {"s", "d", "", false, line},
      {"", "d", "p", false, line},
      {"s", "", "p", false, line},
      {"s", "d", "p", false, nullptr},
      {"s", "d", "p", true, nullptr},
      {"", "", "", true, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    TGCPList list;
    TGCPoint p;
    Fill(p, "A", false, 0, 0, 1, 2, 3);
    // The point is added twice so that the indent and the line end are checked on a following line
    // as well as on the first.
    list.Add(p);
    list.Add(p);
    list.HeaderS = c.s;
    list.HeaderD = c.d;
    list.HeaderP = c.p;
    list.Indented = c.indented;
    const std::string path = File("h" + std::to_string(n++) + ".gcp");
    ASSERT_TRUE(list.SaveToFile(path));
    const std::string body = c.indented ? indented : line;
    std::string expected = body + body;
    // The headers come in the order S, D, P before the points. If one of the three is empty none
    // is written, and the save still succeeds.
    if (*c.s && *c.d && *c.p) expected = std::string(";S=") + c.s + "\r\n;D=" + c.d + "\r\n;P=" + c.p + "\r\n" + expected;
    EXPECT_EQ(ReadText(path), expected);
  }
}

TEST_F(GCPSaveTest, ReplacesAnExistingFile) {
  const std::string path = File("old.gcp");
  // The old content is far longer than the new line, so a tail left by writing over it without
  // cutting the file would show.
  testing::WriteText(path, std::string(5000, 'x'));
  TGCPList list;
  list.Add(nullptr);
  ASSERT_TRUE(list.SaveToFile(path));
  EXPECT_EQ(ReadText(path), "0\tNo\t     0.000\t     0.000\t     0.000\t     0.000\t     0.000\r\n");
}

TEST_F(GCPSaveTest, LargeListIsWrittenWhole) {
  TGCPList list;
  TGCPoint p;
  for (int k = 0; k < 5000; ++k) {
    Fill(p, "", k % 2 == 0, 0, 0, k * 0.5, -k, k / 1000.0);
    list.Add(p);
  }
  const std::string path = File("big.gcp");
  ASSERT_TRUE(list.SaveToFile(path));
  const std::string text = ReadText(path);
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 5000u);
  // For k = 4999 the values are 4999 * 0.5 = 2499.5, -4999 and 4.999. The index is odd, hence No,
  // and the empty name becomes the position.
  EXPECT_NE(text.find("\r\n4999\tNo\t     0.000\t     0.000\t  2499.500\t -4999.000\t     4.999\r\n"), std::string::npos);
}

TEST_F(GCPSaveTest, NothingToWriteGivesFalseWithoutAFile) {
  MessageRecorder messages;
  TGCPList empty;
  const std::string path = File("none.gcp");
  EXPECT_FALSE(empty.SaveToFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));

  TGCPList one;
  one.Add(nullptr);
  // An empty path is treated like an empty list: false without a message box, and the list stays
  // modified because nothing was saved.
  EXPECT_FALSE(one.SaveToFile(""));
  EXPECT_TRUE(one.Modified());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(GCPSaveTest, FailuresShowTheSystemMessageAndKeepModified) {
  // A full disk when the text goes out, and a folder we may not write to.
  const std::string full = File("full.gcp");
  // The fault matches by prefix, so a file whose name merely begins like the target fails too.
  // Other paths get 0, no fault, and meet the real errors of the system.
  platform::SetIoFaultHook([prefix = File("full")](platform::IoStep step, const std::string& path) {
    return step == platform::IoStep::kWrite && path.starts_with(prefix) ? ENOSPC : 0;
  });
  const std::string locked = File("locked");
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  // When the folder can be written after all, the save would succeed and the expected error would
  // never come, so that case is skipped.
  const bool canWriteLocked = ::access(locked.c_str(), W_OK) == 0;  // root ignores permissions

  struct Case {
    std::string path;
    std::string message;
    bool skip;
  };
  const Case cases[] = {
      {full, "Error in output file:\rNo space left on device", false},
      {locked + "/out.gcp", "Error in output file:\rPermission denied", canWriteLocked},
      {File("missing/out.gcp"), "Error in output file:\rNo such file or directory", false},
      {dir_.Path().string(), "Error in output file:\rIs a directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.skip) continue;
    MessageRecorder messages;
    TGCPList list;
    list.Add(nullptr);
    // Both states are tried because a failed save must neither lower a raised flag nor raise a
    // lowered one.
    for (const bool modified : {true, false}) {
      messages.shown.clear();
      // This stands before the handler is installed: raising the flag notifies, and that call
      // would be counted against the save.
      list.SetModified(modified);
      int calls = 0;
      list.OnChange = [&calls](TGCPList&) { ++calls; };
      EXPECT_FALSE(list.SaveToFile(c.path));
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].kind, platform::MessageKind::kError);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(list.Modified(), modified);
      EXPECT_EQ(calls, 0);
      EXPECT_EQ(list.Count(), 1);
      // The handler refers to calls, which ends with this pass, so it must not stay in the list.
      list.OnChange = nullptr;
    }
  }
  // The hook is shared by the whole process and would make later tests fail if it stayed.
  platform::SetIoFaultHook(nullptr);
  // Nothing was left behind: the file appears only when it was written whole.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    EXPECT_EQ(entry.path().filename(), "locked");
}

// A converter streams points through the writer in lists or one by one; the file must be byte for byte the
// one SaveToFile writes from a single list of all the points, whatever the batch sizes: names
// of every short length, names longer than the writer formats in place, nameless points
// (named by their position in the whole file), more text than one write block.
TEST_F(GCPSaveTest, WriterInBatchesWritesWhatSaveToFileWrites) {
  std::vector<std::string> names;
  for (int n = 0; n <= 20; ++n) names.push_back(std::string(static_cast<std::size_t>(n), static_cast<char>('a' + n)));
  const std::string longName(5000, 'L');
  const std::string veryLongName(70000, 'M');
  struct Case {
    int decimals;
    bool indented;
    bool headers;
  };
  for (const Case c : {Case{3, false, false}, Case{5, true, true}, Case{0, false, true}}) {
    SCOPED_TRACE(c.decimals);
    TGCPList whole;
    GcpFormat format;
    format.decimals = c.decimals;
    whole.Indented = c.indented;
    if (c.headers) {
      whole.HeaderS = "s";
      whole.HeaderD = "d";
      whole.HeaderP = "p";
    }
    TGCPoint p;
    for (int k = 0; k < 40000; ++k) {
      // The names repeat every 21 points and the first of them is empty, so points 0, 21, 42 and
      // so on are named by position.
      const std::string& name =
          k == 3 ? longName : k == 20000 ? veryLongName : names[static_cast<std::size_t>(k) % names.size()];
      Fill(p, name, k % 3 != 0, k == 7 ? -0.0 : 0.0, k % 5, 512345.678 + k * 0.001, -6123456.789 - k, k * 1e-4);
      whole.Add(p);
    }
    const std::string expectedPath = File("whole.gcp");
    ASSERT_TRUE(whole.SaveToFile(expectedPath, format));

    TGCPWriter writer;
    // The list passed here supplies the headers and the indent. Its points are not written by
    // Create, or the file would hold them twice.
    ASSERT_TRUE(writer.Create(File("streamed.gcp"), whole, format));
    TGCPList batch;
    int k = 0;
    // Lists of any size, and single points (a negative size: that many of them).
    for (const int size : {1, 7, 0, -22, 1000, -3, 38967}) {
      if (size < 0) {
        for (int i = 0; i < -size; ++i) ASSERT_TRUE(writer.Append(*whole.Items(k++)));
        continue;
      }
      batch.Clear();
      for (int i = 0; i < size; ++i) batch.Add(whole.Items(k++));
      // The batch of size 0 must succeed too, although SaveToFile refuses an empty list.
      ASSERT_TRUE(writer.Append(batch));
    }
    ASSERT_EQ(k, whole.Count());
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(writer.Append(batch));  // a closed writer takes nothing more
    EXPECT_EQ(testing::ReadBytes(File("streamed.gcp")), testing::ReadBytes(expectedPath));
  }
}

// The first failure is shown once; after it every step of that writer says false quietly. A
// failure shows at the step that hands the bytes to the system: Close for a few points, Append
// for a few megabytes.
TEST_F(GCPSaveTest, WriterShowsItsFirstFailureOnce) {
  // A full disk: every write of the text fails.
  const std::string full = File("full.gcp");
  platform::SetIoFaultHook([](platform::IoStep step, const std::string&) {
    return step == platform::IoStep::kWrite ? ENOSPC : 0;
  });
  TGCPList few;
  few.Add(nullptr);
  TGCPList many;
  TGCPoint p;
  Fill(p, "point", true, 0, 0, 1, 2, 3);
  // Each line takes 66 bytes: 10 for the name, the flag and their tabs, 50 for five columns, 4
  // tabs between them and the line end.
  for (int k = 0; k < 60000; ++k) many.Add(p);  // about 4 MB
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large);
    MessageRecorder messages;
    TGCPWriter writer(platform::ShowMessage);
    ASSERT_TRUE(writer.Create(full, few));
    // The single line waits in the writer's buffer, so Append still succeeds; the large list
    // overflows it and meets the fault at once.
    EXPECT_EQ(writer.Append(large ? many : few), !large);
    EXPECT_FALSE(writer.Close());
    // This call comes after the failure was shown, so the count of one below also proves that it
    // stayed quiet.
    EXPECT_FALSE(writer.Append(few));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Error in output file:\rNo space left on device");
  }
  platform::SetIoFaultHook(nullptr);
  EXPECT_FALSE(std::filesystem::exists(full));
  MessageRecorder messages;
  TGCPWriter unnamed(platform::ShowMessage);
  EXPECT_FALSE(unnamed.Create("", few));
  EXPECT_FALSE(unnamed.Append(few));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace lodrin
