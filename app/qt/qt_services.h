// Qt implementations of the platform's user-interface services: the message box, the shell's
// "open", the file-open dialog and the program icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/qt/Main.h"
#include "platform/ui_hooks.h"

class QFileDialog;
class QWidget;

namespace lodrin {

// Installs the Qt message box, question and shell-open hooks. On a platform without a screen
// (offscreen, minimal) nobody could answer a modal box, so messages go to stderr instead and a
// question is answered No.
void InstallQtServices();

// The hook functions themselves.
void QtShowMessage(platform::MessageKind kind, const std::string& text);
bool QtShellOpen(const std::string& target);
bool QtAskYesNo(const std::string& text);

// True when the running Qt platform has no screen a user could see.
bool HeadlessPlatform();

// "Shape files (*.shp)|*.shp|..." as Qt name filters: each description keeps its own
// "(pattern)" when it ends with one, otherwise the pattern is appended; ";" between patterns
// becomes a blank.
QStringList QtNameFilters(std::string_view filter);

// OpenDialog1: the Qt file dialog (never the native one, which could not take a typed name of
// a missing file). It lives as long as the window and opens with the file type and the name of
// the last accepted choice; the first time with the first file type and no name.
class QtOpenDialog : public OpenDialogService {
 public:
  explicit QtOpenDialog(QWidget* parent);
  ~QtOpenDialog() override;
  QtOpenDialog(const QtOpenDialog&) = delete;
  QtOpenDialog& operator=(const QtOpenDialog&) = delete;

  std::optional<OpenChoice> Execute(std::string_view filter) override;

  QFileDialog& Dialog() { return *dialog_; }

 private:
  std::unique_ptr<QFileDialog> dialog_;
  int lastIndex_ = 1;
  QString lastPath_;
};

// The program icon: 32 x 32 pixels, 16 colours.
QImage ProgramIconImage();
QIcon ProgramIcon();

}  // namespace lodrin
