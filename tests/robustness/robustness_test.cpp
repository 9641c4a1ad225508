// Robustness of the two conversions: every way an output can fail gives a failure status and
// leaves the input as it was; no output may ever name an input; damaged or hostile inputs
// stay within what their files hold.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"
#include "app/command_line.h"
#include "app/convert.h"
#include "gcp/GCPList.h"
#include "platform/io_hooks.h"
#include "platform/ui_hooks.h"
#include "shape/Shape.h"
#include "support/RLMap.h"
#include "tests/common/as_user.h"
#include "tests/common/temp_dir.h"

extern char** environ;

namespace lodrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadBytes;
using testing::ReadText;
using testing::RunAsOrdinaryUser;
using testing::WriteBytes;
using testing::WriteText;

constexpr std::string_view kSuccess = kSuccessfulFinish;

// Whether a step's path is the file with this extension, or its temporary (the final name
// followed by ".lodrin-...").
bool IsFileOf(const std::string& path, const std::string& ext) {
  return path.ends_with(ext) || path.find(ext + ".lodrin-") != std::string::npos;
}

// A GCP file of n points.
std::string GcpText(int n) {
  std::string text = ";S=scale\r\n;D=datum\r\n;P=projection\r\n";
  for (int i = 0; i < n; ++i)
    text += "P" + std::to_string(i) + "\tYes\t0.000\t0.000\t" + std::to_string(1000 + i) + ".250\t" +
            std::to_string(2000 + i) + ".500\t3.000\r\n";
  return text;
}

// The 100-byte header of a .shp or .shx file.
Bytes ShapeHeader(std::int32_t type, std::int32_t lengthWords) {
  Bytes b;
  b.BE32(9994).Zeros(20).BE32(lengthWords).LE32(1000).LE32(type);
  b.LEDouble(0).LEDouble(0).LEDouble(1000).LEDouble(1000).Zeros(32);
  return b;
}

// A Point shape set of n points at base.shp/base.shx.
void WritePointSet(const std::string& base, int n) {
  Bytes shp = ShapeHeader(shape_type::kPoint, (100 + 28 * n) / 2);
  Bytes shx = ShapeHeader(shape_type::kPoint, (100 + 8 * n) / 2);
  for (int i = 0; i < n; ++i) {
    shp.BE32(i + 1).BE32(10).LE32(shape_type::kPoint).LEDouble(i).LEDouble(2.0 * i);
    shx.BE32((100 + 28 * i) / 2).BE32(10);
  }
  WriteBytes(base + ".shp", shp);
  WriteBytes(base + ".shx", shx);
}

// Every file of a folder: for links where they point, for files their size, a hash of their
// bytes and their link count.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const fs::path& dir) {
  Snapshot snap;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      snap[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      const std::string bytes = ReadText(entry.path().string());
      snap[name] = "size " + std::to_string(bytes.size()) + " hash " + std::to_string(std::hash<std::string>{}(bytes)) +
                   " links " + std::to_string(fs::hard_link_count(entry.path()));
    }
  }
  return snap;
}

// Every file of `before` is still there, unchanged (outputs may have been added).
void ExpectKept(const Snapshot& before, const fs::path& dir) {
  const Snapshot after = TakeSnapshot(dir);
  for (const auto& [name, state] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << name << " is gone";
    } else {
      EXPECT_EQ(it->second, state) << name << " changed";
    }
  }
}

// The status text of the window's conversion of input; nothing for Direction::kNone.
std::optional<std::string> WindowStatus(Direction direction, const std::string& input) {
  const std::optional<ConvertResult> result = RunConversion(direction, input, DefaultDrivers());
  return result ? std::optional<std::string>(result->status) : std::nullopt;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir);

// Installs a recording message box and clears the fault hook after each test.
class RobustnessTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHook([this](platform::MessageKind, const std::string& text) { messages_.push_back(text); });
  }
  void TearDown() override {
    platform::SetIoFaultHook(nullptr);
    platform::SetMessageBoxHook(nullptr);
  }
  std::vector<std::string> messages_;
};

// ---- output failures ----

struct FaultCase {
  const char* label;
  Direction direction;
  platform::IoStep step;
  const char* outputExt;  // the hook fails this step on paths ending so
  int occurrence = 1;     // ... the n-th time it is taken
};

// The input of a conversion in the given direction, of n points: base.shp (with base.shx) or
// base.gcp. Returns its path.
std::string WriteInput(const std::string& base, Direction direction, int n) {
  if (direction == Direction::kShapeToGcp) {
    WritePointSet(base, n);
    return base + ".shp";
  }
  WriteText(base + ".gcp", GcpText(n));
  return base + ".gcp";
}

class OutputFaultTest : public RobustnessTest, public ::testing::WithParamInterface<FaultCase> {};

// A failure at any step of any output file fails the conversion, leaves no file of it behind
// (no temporary either) and keeps the outputs of an earlier conversion byte for byte.
TEST_P(OutputFaultTest, FailedStepLeavesNoOutputAndKeepsTheEarlierOne) {
  const FaultCase& c = GetParam();
  // The earlier outputs come from a smaller input, so they differ from what the failed
  // conversion would have written.
  const std::string input = WriteInput(File("in"), c.direction, 3);
  ASSERT_EQ(WindowStatus(c.direction, input), std::string(kSuccess));
  WriteInput(File("in"), c.direction, 50);
  const Snapshot before = TakeSnapshot(dir_.Path());
  int hits = 0;
  const std::string ext = c.outputExt;
  platform::SetIoFaultHook([&](platform::IoStep step, const std::string& path) {
    if (step != c.step || !IsFileOf(path, ext)) return 0;
    return ++hits == c.occurrence ? ENOSPC : 0;
  });
  const std::optional<std::string> status = WindowStatus(c.direction, input);
  platform::SetIoFaultHook(nullptr);
  ASSERT_TRUE(status.has_value());
  EXPECT_GE(hits, c.occurrence) << "the step was never taken";
  EXPECT_NE(*status, kSuccess);
  // The status names the file that failed and the system's reason.
  EXPECT_NE(status->find(ext), std::string::npos) << *status;
  EXPECT_NE(status->find("No space left on device"), std::string::npos) << *status;
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    BothDirections, OutputFaultTest,
    ::testing::Values(FaultCase{"GcpCreate", Direction::kShapeToGcp, platform::IoStep::kCreate, ".gcp"},
                      FaultCase{"GcpWrite", Direction::kShapeToGcp, platform::IoStep::kWrite, ".gcp"},
                      FaultCase{"GcpClose", Direction::kShapeToGcp, platform::IoStep::kClose, ".gcp"},
                      FaultCase{"GcpRename", Direction::kShapeToGcp, platform::IoStep::kRename, ".gcp"},
                      FaultCase{"ShpCreate", Direction::kGcpToShape, platform::IoStep::kCreate, ".shp"},
                      FaultCase{"ShpWrite", Direction::kGcpToShape, platform::IoStep::kWrite, ".shp"},
                      FaultCase{"ShpLaterWrite", Direction::kGcpToShape, platform::IoStep::kWrite, ".shp", 2},
                      FaultCase{"ShpClose", Direction::kGcpToShape, platform::IoStep::kClose, ".shp"},
                      FaultCase{"ShpRename", Direction::kGcpToShape, platform::IoStep::kRename, ".shp"},
                      FaultCase{"ShxCreate", Direction::kGcpToShape, platform::IoStep::kCreate, ".shx"},
                      FaultCase{"ShxWrite", Direction::kGcpToShape, platform::IoStep::kWrite, ".shx"},
                      FaultCase{"ShxLaterWrite", Direction::kGcpToShape, platform::IoStep::kWrite, ".shx", 2},
                      FaultCase{"ShxClose", Direction::kGcpToShape, platform::IoStep::kClose, ".shx"},
                      FaultCase{"ShxRename", Direction::kGcpToShape, platform::IoStep::kRename, ".shx"},
                      FaultCase{"DbfCreate", Direction::kGcpToShape, platform::IoStep::kCreate, ".DBF"},
                      FaultCase{"DbfOpen", Direction::kGcpToShape, platform::IoStep::kOpen, ".DBF"},
                      FaultCase{"DbfWrite", Direction::kGcpToShape, platform::IoStep::kWrite, ".DBF"},
                      FaultCase{"DbfLaterWrite", Direction::kGcpToShape, platform::IoStep::kWrite, ".DBF", 5},
                      FaultCase{"DbfSeek", Direction::kGcpToShape, platform::IoStep::kSeek, ".DBF"},
                      FaultCase{"DbfClose", Direction::kGcpToShape, platform::IoStep::kClose, ".DBF"},
                      FaultCase{"DbfRename", Direction::kGcpToShape, platform::IoStep::kRename, ".DBF"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.label); });

// /dev/full through a link at an output name: a device is never replaced by a file, so the
// conversion is refused before anything is written, and the link stays.
struct FullCase {
  const char* label;
  Direction direction;
  const char* linkExt;
};

class DevFullTest : public RobustnessTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(DevFullTest, DeviceAtAnOutputNameIsAFailedConversionAndEverythingStays) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const FullCase& c = GetParam();
  const std::string input = WriteInput(File("in"), c.direction, 200);
  fs::create_symlink("/dev/full", File(std::string("in") + c.linkExt));
  const Snapshot before = TakeSnapshot(dir_.Path());
  const std::optional<std::string> status = WindowStatus(c.direction, input);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, kSuccess);
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, DevFullTest,
                         ::testing::Values(FullCase{"Gcp", Direction::kShapeToGcp, ".gcp"},
                                           FullCase{"Shp", Direction::kGcpToShape, ".shp"},
                                           FullCase{"Shx", Direction::kGcpToShape, ".shx"},
                                           FullCase{"Dbf", Direction::kGcpToShape, ".DBF"}),
                         [](const ::testing::TestParamInfo<FullCase>& param) { return std::string(param.param.label); });

// A file size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so that writes beyond it fail with
// EFBIG. The conversion runs in a child process so the limit stays there; the child's exit
// code says whether it reported success (1) or a failure (0).
int ConvertUnderFileSizeLimit(Direction direction, const std::string& input, rlim_t limit, bool ignoreSignal = true) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ignoreSignal) ::signal(SIGXFSZ, SIG_IGN);
    else ::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(3);
    platform::SetMessageBoxHook([](platform::MessageKind, const std::string&) {});
    const std::optional<std::string> status = WindowStatus(direction, input);
    ::_exit(!status ? 2 : *status == kSuccess ? 1 : 0);
  }
  int wstatus = 0;
  if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 100 + WTERMSIG(wstatus);
}

TEST_F(RobustnessTest, FileSizeLimitFailsShapeToGcp) {
  WritePointSet(File("in"), 500);  // about 30 KB of GCP text
  const Snapshot before = TakeSnapshot(dir_.Path());
  EXPECT_EQ(ConvertUnderFileSizeLimit(Direction::kShapeToGcp, File("in.shp"), 4096), 0);
  ExpectKept(before, dir_.Path());
}

TEST_F(RobustnessTest, FileSizeLimitFailsGcpToShape) {
  for (const rlim_t limit : {rlim_t{50}, rlim_t{4096}}) {  // within the header, and mid-records
    SCOPED_TRACE(limit);
    WriteText(File("in.gcp"), GcpText(500));  // a .shp of 14 KB
    const auto before = ReadBytes(File("in.gcp"));
    EXPECT_EQ(ConvertUnderFileSizeLimit(Direction::kGcpToShape, File("in.gcp"), limit), 0);
    EXPECT_EQ(ReadBytes(File("in.gcp")), before);
  }
}

// The conversions themselves ignore SIGXFSZ: with the signal's default action (which ends the
// process without a word and leaves its temporaries), a file-size limit is still a reported
// write failure, and nothing of the conversion is left.
TEST_F(RobustnessTest, FileSizeLimitIsAReportedFailureWhateverTheSignalDid) {
  WriteText(File("in.gcp"), GcpText(500));
  WritePointSet(File("pts"), 500);
  const std::vector<std::string> before = Names(dir_.Path());
  EXPECT_EQ(ConvertUnderFileSizeLimit(Direction::kGcpToShape, File("in.gcp"), 4096, false), 0);
  EXPECT_EQ(ConvertUnderFileSizeLimit(Direction::kShapeToGcp, File("pts.shp"), 4096, false), 0);
  EXPECT_EQ(Names(dir_.Path()), before);
}

// The same through the window program in command-line mode: it reports the failure in its
// status and still ends with exit code 0. Run without a display, under a time limit.
#ifdef LODRIN_EXE
int RunProgram(const std::string& input) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("DISPLAY=") || std::string_view(*e).starts_with("WAYLAND_DISPLAY=")) continue;
    env.emplace_back(*e);
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) env.emplace_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string timeout = "timeout", secs = "120", exe = LODRIN_EXE, arg = input;
  char* argv[] = {timeout.data(), secs.data(), exe.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "timeout", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int wstatus = 0;
  if (::waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 100 + WTERMSIG(wstatus);
}

TEST_F(RobustnessTest, ProgramExitsZeroWhenTheOutputFails) {
  if (!fs::exists(LODRIN_EXE) || !fs::exists("/dev/full")) GTEST_SKIP() << "no window program or /dev/full";
  WritePointSet(File("a"), 20);
  fs::create_symlink("/dev/full", File("a.gcp"));
  WriteText(File("b.gcp"), GcpText(20));
  fs::create_symlink("/dev/full", File("b.shp"));
  const Snapshot before = TakeSnapshot(dir_.Path());
  EXPECT_EQ(RunProgram(File("a.shp")), 0);
  EXPECT_EQ(RunProgram(File("b.gcp")), 0);
  ExpectKept(before, dir_.Path());
}
#endif

// ---- no output may name an input ----

struct AliasCase {
  const char* label;
  Direction direction;
  const char* input;  // file name in the folder
  // Makes the input (and any links); gets the folder.
  std::function<void(const testing::TempDir&)> setup;
};

void MakeGcp(const testing::TempDir& d, const char* name) { WriteText(d.File(name), GcpText(3)); }

class InputAliasTest : public RobustnessTest, public ::testing::WithParamInterface<AliasCase> {};

TEST_P(InputAliasTest, OutputThatIsTheInputIsRefused) {
  const AliasCase& c = GetParam();
  c.setup(dir_);
  const Snapshot before = TakeSnapshot(dir_.Path());
  const std::optional<std::string> status = WindowStatus(c.direction, File(c.input));
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, kSuccess);
  EXPECT_FALSE(status->empty());
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, InputAliasTest,
    ::testing::Values(
        // A file chosen under the other file type: GCP text named .shx, .DBF or .shp.
        AliasCase{"GcpTextNamedShx", Direction::kGcpToShape, "x.shx", [](auto& d) { MakeGcp(d, "x.shx"); }},
        AliasCase{"GcpTextNamedDbf", Direction::kGcpToShape, "x.DBF", [](auto& d) { MakeGcp(d, "x.DBF"); }},
        AliasCase{"GcpTextNamedShp", Direction::kGcpToShape, "x.shp", [](auto& d) { MakeGcp(d, "x.shp"); }},
        // A shape set whose main file is named .gcp: the output would be the main file itself.
        AliasCase{"ShapeNamedGcp", Direction::kShapeToGcp, "s.gcp",
                  [](auto& d) {
                    WritePointSet(d.File("s"), 3);
                    fs::rename(d.File("s.shp"), d.File("s.gcp"));
                  }},
        // Links from an output name to the input.
        AliasCase{"ShpSymlinkToGcp", Direction::kGcpToShape, "in.gcp",
                  [](auto& d) {
                    MakeGcp(d, "in.gcp");
                    fs::create_symlink("in.gcp", d.File("in.shp"));
                  }},
        AliasCase{"ShxHardLinkToGcp", Direction::kGcpToShape, "in.gcp",
                  [](auto& d) {
                    MakeGcp(d, "in.gcp");
                    fs::create_hard_link(d.File("in.gcp"), d.File("in.shx"));
                  }},
        AliasCase{"DbfSymlinkToGcp", Direction::kGcpToShape, "in.gcp",
                  [](auto& d) {
                    MakeGcp(d, "in.gcp");
                    fs::create_symlink(d.File("in.gcp"), d.File("in.DBF"));
                  }},
        AliasCase{"DbfHardLinkToGcp", Direction::kGcpToShape, "in.gcp",
                  [](auto& d) {
                    MakeGcp(d, "in.gcp");
                    fs::create_hard_link(d.File("in.gcp"), d.File("in.DBF"));
                  }},
        AliasCase{"GcpSymlinkToShp", Direction::kShapeToGcp, "in.shp",
                  [](auto& d) {
                    WritePointSet(d.File("in"), 3);
                    fs::create_symlink("in.shp", d.File("in.gcp"));
                  }},
        AliasCase{"GcpHardLinkToShx", Direction::kShapeToGcp, "in.shp",
                  [](auto& d) {
                    WritePointSet(d.File("in"), 3);
                    fs::create_hard_link(d.File("in.shx"), d.File("in.gcp"));
                  }},
        AliasCase{"GcpSymlinkToShpThroughOtherFolder", Direction::kShapeToGcp, "in.shp",
                  [](auto& d) {
                    WritePointSet(d.File("in"), 3);
                    fs::create_directory(d.File("sub"));
                    fs::create_symlink("../in.shp", d.File("sub/link.shp"));
                    fs::create_symlink("sub/link.shp", d.File("in.gcp"));
                  }}),
    [](const ::testing::TestParamInfo<AliasCase>& param) { return std::string(param.param.label); });

// ---- resource bounds ----

long MaxRssKiB() {
  struct rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

constexpr long kRssSlackKiB = 64 * 1024;

// Counts that claim billions of points in small files: nothing beyond the files is read or
// allocated, and the conversion ends (with no points, a failure).
TEST_F(RobustnessTest, CountsClaimingBillionsOfPointsStayWithinTheFile) {
  struct Case {
    const char* label;
    Bytes content;
  };
  const Case cases[] = {
      {"PolyLineNumPoints", Bytes().LE32(3).Zeros(32).LE32(1).LE32(0x7fffffff).LE32(0).LEDouble(1).LEDouble(2)},
      {"PolyLineNumParts", Bytes().LE32(3).Zeros(32).LE32(0x7fffffff).LE32(0x7fffffff).LE32(0)},
      {"PolyLineZ", Bytes().LE32(13).Zeros(32).LE32(1).LE32(0x40000000).LE32(0).LEDouble(1).LEDouble(2)},
      {"MultiPoint", Bytes().LE32(8).Zeros(32).LE32(0x7fffffff).LEDouble(1).LEDouble(2)},
      {"NegativeCounts", Bytes().LE32(3).Zeros(32).LE32(-1).LE32(-2).LE32(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes shp = ShapeHeader(shape_type::kPolyLine, 0);
    shp.BE32(1).BE32(0x7fffffff).Append(c.content);
    // Index entries: the record, then offsets far past the end and negative.
    Bytes shx = ShapeHeader(shape_type::kPolyLine, 0);
    shx.BE32(50).BE32(0x7fffffff).BE32(0x7ffffff0).BE32(1).BE32(-8).BE32(1);
    WriteBytes(File("big.shp"), shp);
    WriteBytes(File("big.shx"), shx);
    const long before = MaxRssKiB();
    const std::string status = ConvertShapeToGcp(File("big.shp"), File("big.gcp"));
    EXPECT_NE(status, kSuccess);
    EXPECT_LT(MaxRssKiB() - before, kRssSlackKiB);
    EXPECT_FALSE(fs::exists(File("big.gcp")));
  }
}

// A PolyLine record of `points` points whose Parts array holds `parts`.
Bytes PolyLineContent(int points, const std::vector<std::int32_t>& parts) {
  Bytes content;
  content.LE32(shape_type::kPolyLine).Zeros(32).LE32(static_cast<std::int32_t>(parts.size())).LE32(points);
  for (const std::int32_t p : parts) content.LE32(p);
  for (int i = 0; i < points; ++i) content.LEDouble(i).LEDouble(i);
  return content;
}

// Files that name the same points many times: an index whose entries all point at one record,
// and a record whose parts all start at its first point (Parts 0, N, 0, N, ...: every second
// part spans all N points). The files hold N points once; a conversion that multiplied them
// would turn a few KB into hundreds of thousands of points (and a few MB into billions). The
// conversion must stay within what the main file can hold: one point per 16 bytes, plus one
// per record; it may refuse such files instead, and then an earlier output stays as it was.
TEST_F(RobustnessTest, PointsNamedManyTimesAreNotMultiplied) {
  constexpr int kN = 500, kTimes = 500;
  struct Case {
    const char* label;
    Bytes content;
    int entries;
  };
  std::vector<std::int32_t> overlapping;
  for (int i = 0; i < kTimes; ++i) overlapping.push_back(i % 2 == 0 ? 0 : kN);
  const Case cases[] = {
      {"IndexEntriesSharingOneRecord", PolyLineContent(kN, {0}), kTimes},
      {"OverlappingParts", PolyLineContent(kN, overlapping), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto words = static_cast<std::int32_t>(c.content.Size() / 2);
    Bytes shp = ShapeHeader(shape_type::kPolyLine, static_cast<std::int32_t>((100 + 8 + c.content.Size()) / 2));
    shp.BE32(1).BE32(words).Append(c.content);
    Bytes shx = ShapeHeader(shape_type::kPolyLine, (100 + 8 * c.entries) / 2);
    for (int i = 0; i < c.entries; ++i) shx.BE32(50).BE32(words);
    WriteBytes(File("dup.shp"), shp);
    WriteBytes(File("dup.shx"), shx);
    const std::string earlier = "0\tYes\t     0.000\t     0.000\t     1.000\t     2.000\t     3.000\r\n";
    testing::WriteText(File("dup.gcp"), earlier);

    const long before = MaxRssKiB();
    const std::string status = ConvertShapeToGcp(File("dup.shp"), File("dup.gcp"));
    EXPECT_LT(MaxRssKiB() - before, kRssSlackKiB);
    const std::size_t limit = shp.Size() / 16 + static_cast<std::size_t>(c.entries);
    if (status == kSuccess) {
      const std::string text = ReadText(File("dup.gcp"));
      EXPECT_LE(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), limit);
    } else {
      EXPECT_EQ(ReadText(File("dup.gcp")), earlier);
    }
    EXPECT_EQ(ReadBytes(File("dup.shp")), shp.Data());
  }
}

// One record of 100,000 parts of one point each (2 MB): a reader that re-checked all parts on
// each accessor call would take quadratic time (about 10^10 steps here) and not finish within
// the test's time limit.
TEST_F(RobustnessTest, RecordOfManyPartsConverts) {
  constexpr int kParts = 100000;
  std::vector<std::int32_t> starts(kParts);
  for (int i = 0; i < kParts; ++i) starts[static_cast<std::size_t>(i)] = i;
  const Bytes content = PolyLineContent(kParts, starts);
  const auto words = static_cast<std::int32_t>(content.Size() / 2);
  Bytes shp = ShapeHeader(shape_type::kPolyLine, static_cast<std::int32_t>((100 + 8 + content.Size()) / 2));
  shp.BE32(1).BE32(words).Append(content);
  Bytes shx = ShapeHeader(shape_type::kPolyLine, 54);
  shx.BE32(50).BE32(words);
  WriteBytes(File("parts.shp"), shp);
  WriteBytes(File("parts.shx"), shx);
  ASSERT_EQ(ConvertShapeToGcp(File("parts.shp"), File("parts.gcp")), kSuccess);
  const std::string text = ReadText(File("parts.gcp"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kParts);
}

// One line of 100 MB: the line reader and the tokenizer take it in linear time (a quadratic
// one would not finish within the test's time limit). One long run of blanks, one long name.
TEST_F(RobustnessTest, HundredMegabyteLineLoads) {
  constexpr std::size_t kSize = 100u << 20;
  {
    std::string line = "P";
    line.append(kSize, ' ');
    line += "yes 1 2 3 4 5\r\n";
    WriteText(File("blanks.gcp"), line);
  }
  TGCPList list;
  ASSERT_TRUE(list.LoadFromFile(File("blanks.gcp")));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->GetName(), "P");
  EXPECT_TRUE(list.Items(0)->GetEnabled());
  EXPECT_EQ(list.Items(0)->GetMapZ(), 5.0);
  fs::remove(File("blanks.gcp"));
  {
    std::string line(kSize, 'n');
    line += "\tNo\t1\t2\t3\t4\t5";
    WriteText(File("name.gcp"), line);
  }
  ASSERT_TRUE(list.LoadFromFile(File("name.gcp")));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->GetName().size(), kSize);
  EXPECT_EQ(list.Items(0)->GetMapX(), 3.0);
}

// ---- one table per shape set ----

// The names in a folder.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}


// A set written where tables of its base name exist in other letter cases (roads.dbf, as
// other programs write it, roads.Dbf ...): the new table goes where GDAL, shapelib and pyshp
// look for it (roads.dbf, else roads.DBF) and every other spelling is removed, so that no
// reader pairs the new points with an old table's rows.
TEST_F(RobustnessTest, TheSetKeepsOneTableTheOnePeersRead) {
  struct Case {
    std::vector<std::string> existing;
    const char* written;
  };
  const Case cases[] = {
      {{}, ".DBF"},
      {{".dbf"}, ".dbf"},
      {{".DBF"}, ".DBF"},
      {{".Dbf"}, ".DBF"},
      {{".dbf", ".DBF"}, ".dbf"},
      {{".Dbf", ".dBF", ".dbf"}, ".dbf"},
      {{".Dbf", ".dBF", ".DBF"}, ".DBF"},
  };
  WriteText(File("roads.gcp"), GcpText(4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    for (const std::string& name : Names(dir_.Path()))
      if (name != "roads.gcp") fs::remove(File(name));
    for (const std::string& ext : c.existing) WriteText(File("roads" + ext), "an old table " + ext);
    ASSERT_EQ(ConvertGcpToShape(File("roads.gcp"), File("roads.shp")), kSuccess);
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"roads" + std::string(c.written), "roads.gcp", "roads.shp", "roads.shx"}));
    const auto table = ReadBytes(File("roads" + std::string(c.written)));
    ASSERT_EQ(table.size(), 65u + 10u * 4u + 1u);  // four records of the NAME field
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ(TablePathFor(File("roads.shp")), File("roads" + std::string(c.written)));
  }
}

// --name-field reads the table GDAL and pyshp read: cp.dbf before cp.DBF; a table in no
// other spelling counts.
TEST_F(RobustnessTest, NamesComeFromTheTablePeersRead) {
  const auto namedSet = [this](const std::string& base, const std::string& prefix) {
    std::string text;
    for (int i = 1; i <= 2; ++i) text += prefix + std::to_string(i) + "\tYes\t0\t0\t" + std::to_string(i) + "\t5\t0\r\n";
    WriteText(File(base + ".gcp"), text);
    ConvertOptions options;
    options.shape.keepNames = true;
    ASSERT_EQ(ConvertGcpToShapeWith(File(base + ".gcp"), File(base + ".shp"), options).status, kSuccess);
  };
  namedSet("cp", "UPPER");
  namedSet("other", "LOWER");
  fs::copy_file(File("other.DBF"), File("cp.dbf"));
  ConvertOptions options;
  options.gcp.nameField = "NAME";
  ASSERT_EQ(ConvertShapeToGcpWith(File("cp.shp"), File("cp.gcp"), options).status, kSuccess);
  const std::string text = ReadText(File("cp.gcp"));
  EXPECT_NE(text.find("LOWER1"), std::string::npos) << text;
  EXPECT_EQ(text.find("UPPER"), std::string::npos) << text;
  fs::rename(File("cp.dbf"), File("cp.Dbf"));
  fs::remove(File("cp.DBF"));
  EXPECT_NE(ConvertShapeToGcpWith(File("cp.shp"), File("cp.gcp"), options).status.find("has no dBase table"), std::string::npos);
}

// A set that cannot be put in place puts back every spelling of the table it moved aside.
TEST_F(RobustnessTest, AFailedSetPutsBackTheTablesOfOtherSpellings) {
  WriteText(File("roads.gcp"), GcpText(4));
  for (const char* ext : {".Dbf", ".dBF", ".dbf", ".shp", ".shx"}) WriteText(File(std::string("roads") + ext), ext);
  const Snapshot before = TakeSnapshot(dir_.Path());
  platform::SetIoFaultHook([](platform::IoStep step, const std::string& path) {
    return step == platform::IoStep::kRename && path.ends_with(".shp") ? EIO : 0;
  });
  EXPECT_NE(ConvertGcpToShape(File("roads.gcp"), File("roads.shp")), kSuccess);
  platform::SetIoFaultHook(nullptr);
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
}

// A first conversion (no earlier set) whose last rename fails: the files already renamed are
// removed again, so the folder holds only the input.
TEST_F(RobustnessTest, AFirstSetThatCannotBePutInPlaceLeavesOnlyTheInput) {
  WriteText(File("wgs84.txt"), "GEOGCS[\"WGS 84\"]");
  WriteText(File("survey.gcp"), GcpText(3));
  for (const char* ext : {".shp", ".shx", ".prj", ".DBF"}) {
    SCOPED_TRACE(ext);
    platform::SetIoFaultHook([ext](platform::IoStep step, const std::string& path) {
      return step == platform::IoStep::kRename && path.ends_with(ext) ? EIO : 0;
    });
    ConvertOptions options;
    options.shape.prjPath = File("wgs84.txt");
    EXPECT_NE(ConvertGcpToShapeWith(File("survey.gcp"), File("survey.shp"), options).status, kSuccess);
    platform::SetIoFaultHook(nullptr);
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"survey.gcp", "wgs84.txt"}));
  }
}

// ---- leftovers of killed conversions ----

// lodrin-convert with these arguments (no terminal, reports to /dev/null); its exit status.
int RunConvert(std::vector<std::string> args) {
  const cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.ok()) return 2;
  std::FILE* sink = std::fopen("/dev/null", "w");
  const int status = cli::RunBatch(parsed.options, cli::Streams{sink, sink, false});
  std::fclose(sink);
  return status;
}

// A GCP-to-shape conversion in a child process that dies (as if killed) when it is about to
// rename the file ending in diesAt over its final name.
void ConvertAndDieAtRename(const std::string& input, const std::string& output, const char* diesAt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::SetIoFaultHook([diesAt](platform::IoStep step, const std::string& path) {
      if (step == platform::IoStep::kRename && path.ends_with(diesAt)) ::_exit(9);
      return 0;
    });
    ConvertGcpToShape(input, output);
    ::_exit(0);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 9) << wstatus;
}

// A conversion killed between the renames of its set leaves the new table beside the old
// main file and index. The next run of that output, even one that --no-clobber stops, first
// finishes the set from the complete temporaries the killed run left: the folder then holds
// the new set whole and nothing else. The same for a first conversion (no earlier set).
TEST_F(RobustnessTest, ASetCutBetweenItsRenamesIsWholeAfterTheNextRun) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "replacing a set" : "a first set");
    for (const std::string& name : Names(dir_.Path())) fs::remove_all(File(name));
    fs::create_directory(File("whole"));
    WriteText(File("whole/survey.gcp"), GcpText(5));
    ASSERT_EQ(ConvertGcpToShape(File("whole/survey.gcp"), File("whole/survey.shp")), kSuccess);
    if (earlier) {
      WriteText(File("survey.gcp"), GcpText(2));
      ASSERT_EQ(ConvertGcpToShape(File("survey.gcp"), File("survey.shp")), kSuccess);
    }
    WriteText(File("survey.gcp"), GcpText(5));
    ConvertAndDieAtRename(File("survey.gcp"), File("survey.shp"), ".shx");
    EXPECT_EQ(ReadBytes(File("survey.DBF")), ReadBytes(File("whole/survey.DBF")));  // the cut
    EXPECT_EQ(RunConvert({"-n", File("survey.gcp")}), 1);
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"survey.DBF", "survey.gcp", "survey.shp", "survey.shx", "whole"}));
    for (const char* ext : {".shp", ".shx", ".DBF"})
      EXPECT_EQ(ReadBytes(File(std::string("survey") + ext)), ReadBytes(File(std::string("whole/survey") + ext))) << ext;
  }
}

// `lodrin-convert *.gcp` in a folder where conversions were killed: only the real files are
// converted, and the leftovers are gone afterwards. A leftover that a pattern did pick up (an
// earlier version named its temporaries l.lodrin-PID-N-RANDOM.gcp) is refused as input.
TEST_F(RobustnessTest, ConvertingBesideLeftoversConvertsOnlyTheRealFiles) {
  WriteText(File("a.gcp"), GcpText(3));
  WriteText(File("b.gcp"), GcpText(4));
  ConvertAndDieAtRename(File("a.gcp"), File("a.shp"), ".DBF");  // killed before its first rename
  ConvertAndDieAtRename(File("b.gcp"), File("b.shp"), ".shp");  // killed before its last one
  std::vector<std::string> gcpFiles;
  for (const std::string& name : Names(dir_.Path()))
    if (name.ends_with(".gcp")) gcpFiles.push_back(name);
  EXPECT_EQ(gcpFiles, (std::vector<std::string>{"a.gcp", "b.gcp"}));
  EXPECT_GT(Names(dir_.Path()).size(), 5u);
  EXPECT_EQ(RunConvert({File("a.gcp"), File("b.gcp")}), 0);
  EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"a.DBF", "a.gcp", "a.shp", "a.shx", "b.DBF", "b.gcp", "b.shp", "b.shx"}));

  WriteText(File("l.lodrin-32511-0-7049c607.gcp"), GcpText(2).substr(0, 50));
  const Snapshot before = TakeSnapshot(dir_.Path());
  const std::string status = ConvertGcpToShape(File("l.lodrin-32511-0-7049c607.gcp"), File("l.lodrin-32511-0-7049c607.shp"));
  EXPECT_NE(status.find("is a temporary file of Lodrin"), std::string::npos) << status;
  EXPECT_EQ(RunConvert({File("a.gcp"), File("l.lodrin-32511-0-7049c607.gcp")}), 1);
  EXPECT_EQ(TakeSnapshot(dir_.Path()).size(), before.size());
  WritePointSet(File("s.lodrin-32511-0-7049c607"), 2);
  EXPECT_NE(ConvertShapeToGcp(File("s.lodrin-32511-0-7049c607.shp"), File("s.lodrin-32511-0-7049c607.gcp")).find("temporary file"),
            std::string::npos);
}

// --no-clobber with --prj: a .prj of the set that is not the projection file counts as an
// existing output, as does any other file of the set; the projection file itself does not.
TEST_F(RobustnessTest, NoClobberWithAProjectionKeepsWhatExists) {
  struct Case {
    const char* name;
    const char* existing;  // a file of the set that exists before, or nothing
    const char* prj;       // the --prj argument
    int status;
  };
  const Case cases[] = {
      {"nothing exists", nullptr, "wgs84.prj", 0},
      {"a foreign .prj", "survey.prj", "wgs84.prj", 1},
      {"a main file", "survey.shp", "wgs84.prj", 1},
      {"an index", "survey.shx", "wgs84.prj", 1},
      {"the projection file is the set's .prj", "survey.prj", "survey.prj", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Names(dir_.Path())) fs::remove(File(name));
    WriteText(File("survey.gcp"), GcpText(3));
    WriteText(File("wgs84.prj"), "GEOGCS[\"WGS 84\"]");
    if (c.existing != nullptr) WriteText(File(c.existing), std::string("an existing ") + c.existing);
    const Snapshot before = TakeSnapshot(dir_.Path());
    EXPECT_EQ(RunConvert({"-n", "--prj", File(c.prj), File("survey.gcp")}), c.status);
    ExpectKept(before, dir_.Path());
    if (c.status == 1) {
      EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
    } else {
      EXPECT_TRUE(fs::exists(File("survey.shp")));
    }
  }
}

// The .cpg of a set that keeps names is one of its outputs for every guard of the command
// line: --no-clobber counts an existing one and an input of that name is never written over.
// A set written without names leaves a .cpg of its name alone.
TEST_F(RobustnessTest, TheCodePageFileIsAnOutputOfASetThatKeepsNames) {
  WriteText(File("survey.gcp"), GcpText(3));
  WriteText(File("survey.cpg"), "an existing .cpg");
  Snapshot before = TakeSnapshot(dir_.Path());
  EXPECT_EQ(RunConvert({"-n", "--keep-names", File("survey.gcp")}), 1);
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
  EXPECT_EQ(RunConvert({"-n", File("survey.gcp")}), 0);
  EXPECT_EQ(ReadText(File("survey.cpg")), "an existing .cpg");
  EXPECT_EQ(RunConvert({"--keep-names", File("survey.gcp")}), 0);
  EXPECT_EQ(ReadText(File("survey.cpg")), "UTF-8");

  WriteText(File("points.cpg"), GcpText(3));
  before = TakeSnapshot(dir_.Path());
  EXPECT_EQ(RunConvert({"--to", "shp", "--keep-names", File("points.cpg")}), 1);
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
  EXPECT_NE(ConvertGcpToShapeWith(File("points.cpg"), File("points.shp"), [] {
              ConvertOptions options;
              options.shape.keepNames = true;
              return options;
            }()).status, kSuccess);
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
}

// A set that keeps names, killed between its renames, is finished by the next run of that
// output whatever its options, its .cpg included.
TEST_F(RobustnessTest, ASetWithACodePageCutBetweenItsRenamesIsWholeAfterTheNextRun) {
  WriteText(File("survey.gcp"), GcpText(5));
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::SetIoFaultHook([](platform::IoStep step, const std::string& path) {
      if (step == platform::IoStep::kRename && path.ends_with(".cpg")) ::_exit(9);
      return 0;
    });
    ::_exit(RunConvert({"--keep-names", File("survey.gcp")}));
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 9) << wstatus;
  EXPECT_EQ(RunConvert({"-n", File("survey.gcp")}), 1);
  EXPECT_EQ(Names(dir_.Path()),
            (std::vector<std::string>{"survey.DBF", "survey.cpg", "survey.gcp", "survey.shp", "survey.shx"}));
  EXPECT_EQ(ReadText(File("survey.cpg")), "UTF-8");
}

// A projection file that is no regular file is named for what it is, not with the system's
// "Invalid argument"; nothing is written.
TEST_F(RobustnessTest, AProjectionFileThatIsNoRegularFileIsNamedForWhatItIs) {
  WriteText(File("survey.gcp"), GcpText(3));
  ASSERT_EQ(::mkfifo(File("pipe.prj").c_str(), 0600), 0);
  fs::create_directory(File("folder.prj"));
  const struct {
    std::string prj;
    const char* says;
  } cases[] = {{File("pipe.prj"), "it is a FIFO, not a regular file"},
               {"/dev/null", "it is a device, not a regular file"},
               {File("folder.prj"), "it is a folder, not a regular file"}};
  const std::vector<std::string> before = Names(dir_.Path());
  for (const auto& c : cases) {
    ConvertOptions options;
    options.shape.prjPath = c.prj;
    EXPECT_EQ(ConvertGcpToShapeWith(File("survey.gcp"), File("survey.shp"), options).status,
              "Cannot read the projection file " + c.prj + ": " + c.says);
  }
  EXPECT_EQ(Names(dir_.Path()), before);
}

// A folder that is not writable refuses the conversion, also of an output that is writable
// itself (a new name is made in the folder): the message names the folder. Run as an
// ordinary user in a child process (the superuser may write anywhere).
TEST_F(RobustnessTest, AnUnwritableFolderIsNamedInTheMessage) {
  fs::create_directory(File("locked"));
  WriteText(File("locked/survey.gcp"), GcpText(3));
  WriteText(File("locked/survey.shp"), "an earlier main file");
  ::chmod(File("locked/survey.shp").c_str(), 0666);
  ::chmod(dir_.Path().c_str(), 0755);
  ASSERT_EQ(::chmod(File("locked").c_str(), 0555), 0);
  const std::optional<std::string> status =
      RunAsOrdinaryUser([&] { return ConvertGcpToShape(File("locked/survey.gcp"), File("locked/survey.shp")); });
  ::chmod(File("locked").c_str(), 0755);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, "Cannot write the output file " + File("locked/survey.shp") + ": the folder " + File("locked") +
                        " is not writable (Permission denied)");
  EXPECT_EQ(ReadText(File("locked/survey.shp")), "an earlier main file");
}

// A GCP file chosen under a name that makes it the set's table (roads.dbf converted to
// roads.shp) is never overwritten by that table.
TEST_F(RobustnessTest, AGcpInputThatWouldBecomeTheTableIsRefused) {
  WriteText(File("roads.dbf"), GcpText(3));
  const Snapshot before = TakeSnapshot(dir_.Path());
  const std::string status = ConvertGcpToShape(File("roads.dbf"), File("roads.shp"));
  EXPECT_NE(status.find("is the input file"), std::string::npos) << status;
  EXPECT_EQ(TakeSnapshot(dir_.Path()), before);
}

// ---- inputs changed while they are read ----

// A shape set that another program shortens while it is converted (here from the progress
// call made before the first point is written): the conversion fails with its message instead
// of ending the process or writing the zeros it then reads, and it leaves no output.
TEST_F(RobustnessTest, ShapeSetShortenedDuringTheConversionFails) {
  struct Case {
    const char* ext;
    std::uintmax_t keep;
  };
  for (const Case c : {Case{".shp", 100 + 28 * 1000}, Case{".shp", 0}, Case{".shx", 100 + 8 * 10}}) {
    SCOPED_TRACE(std::string(c.ext) + " cut to " + std::to_string(c.keep));
    WritePointSet(File("big"), 200000);
    ConvertOptions options;
    bool shortened = false;
    options.progress = [&](std::uint64_t, std::uint64_t) {
      if (!shortened) fs::resize_file(File(std::string("big") + c.ext), c.keep);
      shortened = true;
    };
    EXPECT_EQ(ConvertShapeToGcpWith(File("big.shp"), File("big.gcp"), options).status, kShapeFileChanged);
    EXPECT_TRUE(shortened);
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"big.shp", "big.shx"}));
  }
}

// The same for a GCP file shortened while it loads (here when the first point is added).
TEST_F(RobustnessTest, GcpFileShortenedWhileItLoadsFails) {
  for (const std::uintmax_t keep : {std::uintmax_t{0}, std::uintmax_t{1000}, std::uintmax_t{400000}}) {
    SCOPED_TRACE(keep);
    WriteText(File("big.gcp"), GcpText(20000));  // about 1.2 MB, several reads of the line reader
    TGCPList list;
    bool shortened = false;
    list.OnChange = [&](TGCPList&) {
      if (!shortened) fs::resize_file(File("big.gcp"), keep);
      shortened = true;
    };
    EXPECT_FALSE(list.LoadFromFile(File("big.gcp")));
    EXPECT_EQ(list.ReadError(), kFileChangedMessage);
  }
}

// The GCP to shape conversion, which reads its input as it goes, does the same.
TEST_F(RobustnessTest, GcpFileShortenedDuringTheConversionFails) {
  for (const std::uintmax_t keep : {std::uintmax_t{0}, std::uintmax_t{400000}}) {
    SCOPED_TRACE(keep);
    WriteText(File("big.gcp"), GcpText(20000));
    ConvertOptions options;
    bool shortened = false;
    options.progress = [&](std::uint64_t, std::uint64_t) {
      if (!shortened) fs::resize_file(File("big.gcp"), keep);
      shortened = true;
    };
    EXPECT_EQ(ConvertGcpToShapeWith(File("big.gcp"), File("big.shp"), options).status,
              "Cannot read the GCP file " + File("big.gcp") + ": " + kFileChangedMessage);
    EXPECT_TRUE(shortened);
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"big.gcp"}));
  }
}

// Two conversions that write each other's inputs, the second run while the first is reading
// (from its progress call): each reads its input as it was when it opened it, and both write
// exactly what they would have written alone.
TEST_F(RobustnessTest, ConversionsThatWriteEachOthersInputsBothComplete) {
  // What each writes alone, made in folders of their own.
  fs::create_directory(File("shp"));
  fs::create_directory(File("gcp"));
  WritePointSet(File("shp/m"), 100000);
  WriteText(File("gcp/m.gcp"), GcpText(30000));
  ASSERT_EQ(ConvertShapeToGcp(File("shp/m.shp"), File("shp/m.gcp")), kSuccess);
  ASSERT_EQ(ConvertGcpToShape(File("gcp/m.gcp"), File("gcp/m.shp")), kSuccess);

  for (const bool shapeFirst : {true, false}) {
    SCOPED_TRACE(shapeFirst ? "shape to GCP first" : "GCP to shape first");
    WritePointSet(File("m"), 100000);
    WriteText(File("m.gcp"), GcpText(30000));
    std::string inner;
    ConvertOptions options;
    options.progress = [&](std::uint64_t, std::uint64_t) {
      if (!inner.empty()) return;
      inner = shapeFirst ? ConvertGcpToShape(File("m.gcp"), File("m.shp")) : ConvertShapeToGcp(File("m.shp"), File("m.gcp"));
    };
    const std::string outer = shapeFirst ? ConvertShapeToGcpWith(File("m.shp"), File("m.gcp"), options).status
                                         : ConvertGcpToShapeWith(File("m.gcp"), File("m.shp"), options).status;
    EXPECT_EQ(outer, kSuccess);
    EXPECT_EQ(inner, kSuccess);
    // The conversion that ran last wrote its files last.
    if (shapeFirst) {
      EXPECT_EQ(ReadBytes(File("m.gcp")), ReadBytes(File("shp/m.gcp")));
      EXPECT_EQ(ReadBytes(File("m.shp")), ReadBytes(File("gcp/m.shp")));
    } else {
      EXPECT_EQ(ReadBytes(File("m.shp")), ReadBytes(File("gcp/m.shp")));
      EXPECT_EQ(ReadBytes(File("m.shx")), ReadBytes(File("gcp/m.shx")));
      EXPECT_EQ(ReadBytes(File("m.DBF")), ReadBytes(File("gcp/m.DBF")));
    }
  }
}

#ifdef LODRIN_EXE
// The window program converting without a display, killed at random moments: whatever moment
// it dies at, every final output name holds either the earlier file or the complete output,
// never a part of it (temporary files may be left beside them).
TEST_F(RobustnessTest, KilledConversionNeverLeavesAPartialOutput) {
  if (!fs::exists(LODRIN_EXE)) GTEST_SKIP() << "no window program";
  struct Case {
    Direction direction;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {{Direction::kShapeToGcp, {"in.gcp"}}, {Direction::kGcpToShape, {"in.shp", "in.shx", "in.DBF"}}};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !v.starts_with("QT_QPA_PLATFORM=")) env.emplace_back(v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  unsigned seed = 12345;
  for (const Case& c : cases) {
    // The complete outputs, and earlier ones of another input, made in folders of their own.
    fs::create_directories(File("full"));
    fs::create_directories(File("early"));
    const std::string fullInput = WriteInput(File("full/in"), c.direction, 400000);
    ASSERT_EQ(WindowStatus(c.direction, fullInput), std::string(kSuccess));
    ASSERT_EQ(WindowStatus(c.direction, WriteInput(File("early/in"), c.direction, 5)),
              std::string(kSuccess));
    fs::create_directories(File("run"));
    const std::string input = WriteInput(File("run/in"), c.direction, 400000);
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(input + " round " + std::to_string(round));
      for (const std::string& out : c.outputs) {
        fs::remove(File("run/" + out));
        if (round % 2 == 1) fs::copy_file(File("early/" + out), File("run/" + out));
      }
      std::string exe = LODRIN_EXE, arg = input;
      char* argv[] = {exe.data(), arg.data(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
      posix_spawn_file_actions_destroy(&actions);
      seed = seed * 1103515245u + 12345u;
      ::usleep((seed >> 8) % 250000);
      ::kill(pid, SIGKILL);
      int wstatus = 0;
      ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
      for (const std::string& out : c.outputs) {
        const std::string path = File("run/" + out);
        if (!fs::exists(path)) {
          EXPECT_EQ(round % 2, 0) << out << ": the earlier file is gone";
          continue;
        }
        const auto bytes = ReadBytes(path);
        const bool complete = bytes == ReadBytes(File("full/" + out));
        const bool earlier = round % 2 == 1 && bytes == ReadBytes(File("early/" + out));
        EXPECT_TRUE(complete || earlier) << out << " holds " << bytes.size() << " bytes of neither";
      }
    }
  }
}
#endif

}  // namespace
}  // namespace lodrin
