// Program start. Without a display a file argument is converted right here; otherwise the window
// module runs the application object, the main window Form1 and the event loop.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/window_loader.h"
#include "platform/fs.h"

namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// True when the environment names a platform that shows nothing on a screen.
bool HeadlessPlatformRequested() {
  const char* value = std::getenv("QT_QPA_PLATFORM");
  if (value == nullptr) return false;
  const std::string_view name(value);
  return name.starts_with("offscreen") || name.starts_with("minimal");
}

}  // namespace

int main(int argc, char* argv[]) {
  // The arguments as the system passed them, before Qt takes out its own options.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool fileArgument = !args.empty() && lodrin::platform::RegularFileExists(args.front());

  // Without a display the command-line mode still works, on Qt's offscreen platform. Without a
  // file to convert there is nothing such a run could do: the program says so and ends with
  // exit code 1, so scripts can tell that no window was ever shown.
  const bool noDisplay =
      EnvSet("QT_QPA_PLATFORM") ? HeadlessPlatformRequested() : !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
  if (noDisplay && !fileArgument) {
    std::cerr << "lodrin: no display available; give an existing .shp or .gcp file to convert it without a window\n";
    return 1;
  }
  if (noDisplay) {
    // No window can be seen, so none is made: the command-line rule runs as the window's start
    // would run it (messages go to stderr, as nobody could answer a box) and the program ends
    // with exit code 0. This also spares a headless conversion the toolkit's start-up.
    lodrin::ApplyCommandLine(args, lodrin::DefaultDrivers());
    return 0;
  }

  // The window and its toolkit live in a module loaded only now.
  std::string failure;
  const auto entry = lodrin::LoadWindowEntry(failure);
  if (entry == nullptr) {
    std::cerr << "lodrin: cannot load the window: " << failure << "\n";
    return 1;
  }
  entry(&argc, argv);
  // The program ends when its window closes, with exit code 0 whatever a conversion reported.
  return 0;
}
