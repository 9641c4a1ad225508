// Running lodrin-convert (and other programs) as a process in tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace lodrin::testing {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs program with args in workDir; stdout and stderr are captured through files in scratch.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& workDir, const std::filesystem::path& scratch) {
  const std::string out = (scratch / "stdout.txt").string();
  const std::string err = (scratch / "stderr.txt").string();
  std::string command = "cd " + ShellQuote(workDir.string()) + " && " + ShellQuote(program);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err) + " </dev/null";
  const int status = std::system(command.c_str());
  ProcessResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

// A fixture that runs lodrin-convert in a folder of its own (work) and keeps what the program
// prints in another (scratch).
class ConvertProcessTest : public TempDirTest {
 protected:
  void SetUp() override {
    work_ = dir_.Path() / "work";
    scratch_ = dir_.Path() / "scratch";
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(scratch_);
  }
  ProcessResult Run(const std::vector<std::string>& args) { return RunProgram(LODRIN_CONVERT_PATH, args, work_, scratch_); }
  std::string Work(const std::string& name) const { return (work_ / name).string(); }

  std::filesystem::path work_, scratch_;
};

}  // namespace lodrin::testing
