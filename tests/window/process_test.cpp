// The program as a process on a machine without a display: a file argument converts and ends
// with exit code 0; without a usable file there is no window to show and it ends with code 1.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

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
  int RunHeadless(const std::vector<std::string>& args) {
    std::string command = "cd " + Quote(dir_.Path().string()) +
                          " && timeout -k 5 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                          Quote(LODRIN_EXE);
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

  // A point shape file set of one record at (12.5, 731.25).
  void WritePointShapeFiles(const std::string& base) {
    const auto header = [](std::int32_t fileWords) {
      Bytes b;
      b.BE32(9994).Zeros(20).BE32(fileWords).LE32(1000).LE32(1);
      b.LEDouble(12.5).LEDouble(731.25).LEDouble(12.5).LEDouble(731.25).Zeros(32);
      return b;
    };
    Bytes shp = header(64);
    shp.BE32(1).BE32(10).LE32(1).LEDouble(12.5).LEDouble(731.25);
    Bytes shx = header(54);
    shx.BE32(50).BE32(10);
    WriteBytes(File(base + ".shp"), shp);
    WriteBytes(File(base + ".shx"), shx);
  }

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

  const int status = std::system((cd + "env -u QT_QPA_PLATFORM DISPLAY=:97 " + Quote(program) + " >" +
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
