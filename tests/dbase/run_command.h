// Running a peer program from the tests through the shell (the peer tests are Linux only).
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace lodrin::testing {

// Runs a shell command and returns its standard output; its exit status goes to status.
inline std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  std::array<char, 4096> chunk{};
  std::size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  status = ::pclose(pipe);
  return out;
}

// The standard output of a peer command given a minute at most, its error output dropped; empty
// when it cannot run.
inline std::string Capture(const std::string& command) {
  int status = 0;
  return RunCommand("timeout 60 " + command + " 2>/dev/null", status);
}

}  // namespace lodrin::testing
