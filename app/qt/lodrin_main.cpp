// Program start. Without a display a file argument is converted right here; otherwise the window
// module runs the application object, the main window Form1 and the event loop.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/convert.h"
#include "app/qt/window_loader.h"
#include "platform/display.h"
#include "platform/fs.h"

namespace {

// A status text as one line of stderr: line breaks (a message box's CR) become blanks.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The command-line rule without a window: the conversion runs as the window's start would run
// it and the program ends with exit code 0. Nobody could see a status bar or answer a message
// box, so the conversion shows no message, and one that did not finish, or a file that was not
// converted, is said in one line on stderr (the status text names the file and the reason; a
// box's text would only repeat it).
// The desktop's form (--ask) cannot ask without a display: when outputs exist nothing is
// converted, stderr names them, and the exit code is 1.
int ConvertWithoutWindow(const std::vector<std::string>& args) {
  const std::string input = lodrin::FileOfCommandLine(args).path;
  const lodrin::CommandLineResult result = lodrin::ApplyCommandLine(args, lodrin::DefaultDrivers());
  if (!result.kept.empty()) {
    std::string question = lodrin::ReplaceQuestion(result.kept);
    question.erase(question.find('.', question.rfind(" exist")));
    std::cerr << "lodrin: " << input << ": " << question
              << "; nothing converted (without a display nobody can be asked whether to replace "
              << (result.kept.size() == 1 ? "it" : "them") << ")\n";
    return 1;
  }
  if (!result.conversion) {
    std::cerr << "lodrin: " << input << ": neither a .shp nor a .gcp file; nothing converted\n";
  } else if (!result.conversion->Succeeded()) {
    std::cerr << "lodrin: " << input << ": " << OneLine(result.conversion->status) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The arguments as the system passed them, before Qt takes out its own options.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string file = lodrin::FileOfCommandLine(args).path;
  const bool fileArgument = !file.empty() && lodrin::platform::RegularFileExists(file);

  // Without a display the command-line mode still works, without any window; the toolkit is
  // not even loaded. A display that is named but does not answer counts as none: the toolkit
  // would end the process on it. Without a file to convert there is nothing such a run could
  // do: the program says so and ends with exit code 1, so scripts can tell that no window was
  // ever shown.
  std::string display;
  const lodrin::platform::DisplayState state = lodrin::platform::ProbeDisplay(display);
  if (state != lodrin::platform::DisplayState::kAvailable) {
    if (fileArgument) return ConvertWithoutWindow(args);
    if (state == lodrin::platform::DisplayState::kUnreachable)
      std::cerr << "lodrin: cannot open the display (" << display
                << "); give an existing .shp or .gcp file to convert it without a window\n";
    else
      std::cerr << "lodrin: no display available; give an existing .shp or .gcp file to convert it without a window\n";
    return 1;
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
