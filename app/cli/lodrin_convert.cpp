// lodrin-convert: the batch converter for scripts and servers. The same drivers as the window
// program, the conventions of a command-line tool: several files, reports on stderr, exit status.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"
#include "app/cli/progress.h"
#include "platform/fs.h"
#include "platform/replace_file.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wildcards.h"
#endif

#ifndef LODRIN_VERSION
#define LODRIN_VERSION "unknown"
#endif

namespace {

#ifdef _WIN32
// The program writes UTF-8 (file names in any script); the console shows it as such while the
// program runs, and gets its own code page back at the end, as the console is the user's.
class ConsoleOutputUtf8 {
 public:
  ConsoleOutputUtf8() : previous_(::GetConsoleOutputCP()) {
    if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
  }
  ~ConsoleOutputUtf8() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (previous_ != 0) ::SetConsoleOutputCP(previous_);
  }
  ConsoleOutputUtf8(const ConsoleOutputUtf8&) = delete;
  ConsoleOutputUtf8& operator=(const ConsoleOutputUtf8&) = delete;

 private:
  UINT previous_;  // 0 without a console
};
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace lodrin::cli;
  constexpr int kUsageError = 2;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#ifdef _WIN32
  const ConsoleOutputUtf8 console;
  // "/?" is how Windows programs are asked for their help.
  for (std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "/?") arg = "--help";
  }
#endif
  ParseResult parsed = ParseCommandLine(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "lodrin-convert: %s\nTry 'lodrin-convert --help' for more information.\n",
                 parsed.error.c_str());
    return kUsageError;
  }
#ifdef _WIN32
  // The shells of Windows leave `*.shp` to the program. Only file arguments are expanded; option
  // values are taken as typed.
  parsed.options.files = lodrin::platform::ExpandWildcards(parsed.options.files);
#endif
  const Options& options = parsed.options;
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("lodrin-convert %s\n", LODRIN_VERSION);
    return 0;
  }
  // A missing output folder is not created: a typing error should not scatter files.
  if (!options.outputDir.empty() && !lodrin::platform::FolderExists(options.outputDir)) {
    if (lodrin::platform::AnythingAt(options.outputDir)) {
      const std::string kind = lodrin::platform::NonRegularKind(options.outputDir);
      std::fprintf(stderr, "lodrin-convert: %s is %s, not a folder (-o names the folder of the outputs)\n",
                   options.outputDir.c_str(), kind.empty() ? "a file" : kind.c_str());
    } else {
      std::fprintf(stderr, "lodrin-convert: the output folder %s does not exist\n", options.outputDir.c_str());
    }
    return kUsageError;
  }
  return RunBatch(options, Streams{stdout, stderr, lodrin::platform::StderrIsTerminal()});
}
