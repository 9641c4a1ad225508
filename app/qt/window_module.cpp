// The window as a module: the program loads it only when it shows the window, so that a
// conversion from the command line starts without loading the toolkit's libraries.
#include <QApplication>

#include <string>
#include <utility>
#include <vector>

#include "app/qt/Main.h"
#include "app/qt/qt_services.h"
#include "app/qt/window_module.h"

extern "C" [[gnu::visibility("default")]] int LodrinWindowMain(int* argc, char** argv) {
  // The arguments as the system passed them, before Qt takes out its own options.
  std::vector<std::string> args(argv + (*argc > 0 ? 1 : 0), argv + *argc);
  QApplication app(*argc, argv);
  // No display name: the window system would append it to every caption, and the main
  // window's caption is exactly its own text.
  QApplication::setApplicationName(QStringLiteral("lodrin"));
  QApplication::setWindowIcon(lodrin::ProgramIcon());
  lodrin::InstallQtServices();

  lodrin::TForm1 Form1(std::move(args));
  Form1.show();
  QApplication::exec();
  return 0;
}
