// The program as a process on a machine without a display: a file argument converts and ends
// with exit code 0; without a usable file there is no window to show and it ends with code 1.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/window/fake_x_server.h"
#include "tests/window/window_test_support.h"

namespace lodrin::testing {
namespace {

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class ProcessTest : public TempDirTest {
 protected:
  // Runs build/lodrin with no display in the temporary folder; a run that hangs is stopped
  // after a minute and gives 124.
  int RunHeadless(const std::vector<std::string>& args) { return RunWith("", args); }
  // The same with further environment settings ("DISPLAY=:99").
  int RunWith(const std::string& settings, const std::vector<std::string>& args) {
    std::string command = "cd " + Quote(dir_.Path().string()) +
                          " && timeout -k 5 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + settings +
                          " " + Quote(LODRIN_EXE);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(stdoutPath_) + " 2>" + Quote(stderrPath_);
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() const { return ReadText(stderrPath_); }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  void WritePointShapeFiles(const std::string& base) { WritePointShapeSet(File(base)); }

 private:
  TempDir logs_;  // kept apart from the folder the program works in
  std::string stdoutPath_ = logs_.File("stdout.txt");
  std::string stderrPath_ = logs_.File("stderr.txt");
};

TEST_F(ProcessTest, ShapeFileArgumentConvertsAndEnds) {
  WritePointShapeFiles("survey");
  const auto shp = ReadBytes(File("survey.shp"));
  EXPECT_EQ(RunHeadless({"survey.shp"}), 0) << Stderr();
  EXPECT_EQ(ReadBytes(File("survey.shp")), shp);  // the input stays as it was
  const auto names = Names();
  EXPECT_TRUE(names.count("survey.shp") && names.count("survey.shx"));
}

TEST_F(ProcessTest, ExitCodeZeroWheneverTheArgumentNamesAFile) {
  WriteText(File("notes.txt"), "hello\r\n");
  WriteText(File("lonely.shp"), "no index beside it");
  WriteText(File("empty.gcp"), "");
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {{{"notes.txt"}}, {{"lonely.shp"}}, {{"empty.gcp"}}, {{"notes.txt", "--ignored"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(RunHeadless(c.args), 0) << Stderr();
  }
  // Nothing was made from the text file.
  EXPECT_EQ(Names().count("notes.gcp") + Names().count("notes.shp"), 0u);
}

TEST_F(ProcessTest, WithoutDisplayAndWithoutAFileItSaysSoAndEnds) {
  std::filesystem::create_directory(File("x.shp"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"no argument", {}}, {"directory", {"x.shp"}}, {"missing file", {"missing.shp"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunHeadless(c.args), 1);
    const std::string err = Stderr();
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // one line
  }
}

// Without a display nobody sees a status bar or a message box: a conversion that does not
// finish, and a file that is not converted, is said in one line on stderr (file and reason,
// no carriage return), and the exit code stays 0.
TEST_F(ProcessTest, WithoutDisplayEveryFailureIsOneLineOnStderr) {
  WriteText(File("lonely.shp"), "no index beside it");
  WritePointShapeFiles("nopoints");
  {
    Bytes shx;  // an index of the right header but no entries: no record, no point
    const auto full = ReadBytes(File("nopoints.shx"));
    WriteBytes(File("nopoints.shx"), std::vector<std::uint8_t>(full.begin(), full.begin() + 100));
  }
  WriteText(File("damaged.shp"), "not a shape file at all");
  WriteText(File("damaged.shx"), "nor an index");
  WriteText(File("pts.gcp"), "P1\tYes\t0\t0\t1\t2\t3\r\n");
  std::filesystem::create_directory(File("pts.shx"));  // a folder where an output should go
  WriteText(File("table.DBF"), "a table");
  WritePointShapeFiles("fine");
  // The GCP writer's own message of a failed output is not shown: the status line says it.
  WritePointShapeFiles("blocked");
  std::filesystem::create_directory(File("blocked.gcp"));
  struct Case {
    const char* arg;
    const char* reason;  // a part of the line
  };
  const Case cases[] = {
      {"lonely.shp", "index file (.shx) does not exist"},
      {"nopoints.shp", "No points in the shape file"},
      {"damaged.shp", "shorter than its 100-byte header"},
      {"pts.gcp", "Cannot write the output file pts.shx: Is a directory"},
      {"blocked.shp", "Cannot write the output file blocked.gcp: Is a directory"},
      {"table.DBF", "neither a .shp nor a .gcp file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(RunHeadless({c.arg}), 0);
    const std::string err = Stderr();
    EXPECT_EQ(err.rfind("lodrin: " + std::string(c.arg) + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
  }
  // A conversion that finishes says nothing.
  EXPECT_EQ(RunHeadless({"fine.shp"}), 0);
  EXPECT_EQ(Stderr(), "");
  EXPECT_EQ(Names().count("fine.gcp"), 1u);
  EXPECT_EQ(Names().count("table.shp"), 0u);
}

// A display that is named but does not answer counts as none, instead of ending the program
// in the window toolkit: a file is converted without a window, and without one the program
// says so and ends with code 1.
TEST_F(ProcessTest, ADisplayThatCannotBeOpenedCountsAsNone) {
  WritePointShapeFiles("survey");
  const std::string runtime = File("runtime");
  std::filesystem::create_directory(runtime);
  const char* settings[] = {"DISPLAY=:99", "DISPLAY=nowhere.invalid:0", "WAYLAND_DISPLAY=no-such-socket XDG_RUNTIME_DIR=" ,
                            "QT_QPA_PLATFORM=xcb DISPLAY=:98"};
  for (const char* raw : settings) {
    std::string setting = raw;
    if (setting.ends_with("XDG_RUNTIME_DIR=")) setting += Quote(runtime);
    SCOPED_TRACE(setting);
    std::filesystem::remove(File("survey.gcp"));
    EXPECT_EQ(RunWith(setting, {"survey.shp"}), 0) << Stderr();
    EXPECT_EQ(Stderr(), "");
    EXPECT_EQ(Names().count("survey.gcp"), 1u);
    EXPECT_EQ(RunWith(setting, {}), 1);
    const std::string err = Stderr();
    EXPECT_NE(err.find("display"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

// A display that accepts the connection but is no X server (a stale ssh -X forward that
// closes, a peer that never answers) counts as none: the file is converted without a window
// and without the toolkit's abort, within the probe's time limit.
TEST_F(ProcessTest, ADisplayThatIsNoXServerCountsAsNone) {
  WritePointShapeFiles("survey");
  for (const XPeer peer : {XPeer::kCloses, XPeer::kSilent, XPeer::kGarbage}) {
    FakeXServer server(peer, false);
    ASSERT_FALSE(server.Display().empty());
    SCOPED_TRACE(server.Display());
    std::filesystem::remove(File("survey.gcp"));
    EXPECT_EQ(RunWith("DISPLAY=" + server.Display() + " XAUTHORITY=/nonexistent", {"survey.shp"}), 0) << Stderr();
    EXPECT_EQ(Stderr(), "");
    EXPECT_EQ(Names().count("survey.gcp"), 1u);
  }
}

// The desktop's form without a display: nobody can be asked, so existing outputs are kept, the
// files are named on stderr and the exit code is 1. Without outputs it converts as usual.
TEST_F(ProcessTest, AskWithoutDisplayKeepsExistingOutputs) {
  WritePointShapeFiles("survey");
  EXPECT_EQ(RunHeadless({"--ask", "survey.shp"}), 0) << Stderr();
  EXPECT_EQ(Stderr(), "");
  ASSERT_EQ(Names().count("survey.gcp"), 1u);
  WriteText(File("survey.gcp"), "earlier\n");
  EXPECT_EQ(RunHeadless({"--ask", "survey.shp"}), 1);
  EXPECT_EQ(ReadText(File("survey.gcp")), "earlier\n");
  EXPECT_EQ(Stderr(),
            "lodrin: survey.shp: survey.gcp exists; nothing converted (without a display nobody can be asked "
            "whether to replace it)\n");
  // The other way: the set and every letter case of its table are named and kept.
  std::filesystem::rename(File("survey.gcp"), File("points.gcp"));
  WriteText(File("points.gcp"), "P1\tYes\t0\t0\t1\t2\t0\n");
  for (const char* name : {"points.shp", "points.shx", "points.dbf", "points.DBF"}) WriteText(File(name), name);
  EXPECT_EQ(RunHeadless({"--ask", "points.gcp"}), 1);
  EXPECT_EQ(Stderr(),
            "lodrin: points.gcp: points.shp, points.shx, points.DBF and points.dbf exist; nothing converted "
            "(without a display nobody can be asked whether to replace them)\n");
  for (const char* name : {"points.shp", "points.shx", "points.dbf", "points.DBF"}) EXPECT_EQ(ReadText(File(name)), name);
  // Typed in a terminal, the plain form keeps its rule: it converts and replaces.
  EXPECT_EQ(RunHeadless({"points.gcp"}), 0) << Stderr();
  EXPECT_NE(ReadText(File("points.shp")), "points.shp");
}

// The window lives in a module beside the program (or in its installed module folder). A copy
// of the program without it converts files as before, and a window it cannot load is reported
// on one line with exit code 1, not as a crash.
TEST_F(ProcessTest, ProgramWithoutItsWindowModuleStillConvertsAndSaysWhatIsMissing) {
  TempDir bin;
  const std::string program = bin.File("lodrin");
  std::filesystem::copy_file(LODRIN_EXE, program);
  WritePointShapeFiles("survey");
  const std::string cd = "cd " + Quote(dir_.Path().string()) + " && timeout -k 5 60 ";
  EXPECT_EQ(WEXITSTATUS(std::system((cd + "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(program) +
                                     " survey.shp").c_str())),
            0);
  EXPECT_TRUE(std::filesystem::exists(File("survey.gcp")));

  // A window platform whose display the program does not probe itself: it goes on to load the
  // window.
  const int status = std::system((cd + "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=vnc " + Quote(program) + " >" +
                                  Quote(bin.File("out.txt")) + " 2>" + Quote(bin.File("err.txt")))
                                     .c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string message = ReadText(bin.File("err.txt"));
  EXPECT_NE(message.find("cannot load the window"), std::string::npos) << message;
  EXPECT_NE(message.find("lodrin-window.so"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

}  // namespace
}  // namespace lodrin::testing
