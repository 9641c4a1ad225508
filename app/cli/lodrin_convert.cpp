// lodrin-convert: the batch converter for scripts and servers. The same drivers as the window
// program, the conventions of a command-line tool: several files, reports on stderr, exit status.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"
#include "app/cli/progress.h"

#ifndef LODRIN_VERSION
#define LODRIN_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace lodrin::cli;
  constexpr int kUsageError = 2;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "lodrin-convert: %s\nTry 'lodrin-convert --help' for more information.\n",
                 parsed.error.c_str());
    return kUsageError;
  }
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
  std::error_code ec;
  if (!options.outputDir.empty() && !std::filesystem::is_directory(options.outputDir, ec)) {
    std::fprintf(stderr, "lodrin-convert: the output folder %s does not exist\n", options.outputDir.c_str());
    return kUsageError;
  }
  return RunBatch(options, Streams{stdout, stderr, StderrIsTerminal()});
}
