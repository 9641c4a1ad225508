// The Qt main window Form1 (class TForm1): five labels, the File menu, the status bar and the
// file-open dialog, as app/main_form.h lays them out. The conversion drivers and the open
// dialog are handed in, so tests can replace them; the window itself only dispatches and shows
// the status text and the number of points converted.
#pragma once

#include <QMainWindow>
#include <QLabel>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/main_form.h"

class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;

namespace lodrin {

// What an accepted Open dialog yields.
struct OpenChoice {
  std::string path;
  int filterIndex = 0;  // 1-based position of the selected file type in the filter
};

// The file-open dialog as the window needs it.
class OpenDialogService {
 public:
  virtual ~OpenDialogService() = default;
  // Shows the dialog modally with `filter` ("description|pattern|..."); std::nullopt on cancel.
  virtual std::optional<OpenChoice> Execute(std::string_view filter) = 0;
};

// A label that reports a left-button click; used for the two contact links.
class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The conversions with the window's output; their messages appear in its message box.
Drivers WindowDrivers();

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // args are the command-line arguments after the program name. Without a dialog the window
  // uses the Qt file dialog.
  explicit TForm1(std::vector<std::string> args, Drivers drivers = WindowDrivers(),
                  std::unique_ptr<OpenDialogService> openDialog = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The text shown in the status bar.
  std::string StatusText() const;
  // The status bar's second part: the points of the last conversion ("14 points"); empty
  // before any conversion and after one that failed.
  std::string PointCountText() const;

  // Event handlers.
  void FormShow();
  void Open1Click();
  void Exit1Click();
  void Label5Click();
  void Label3Click();

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  OpenDialogService* OpenDialog1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateMenu();
  void CreateLabels();
  // The status text, and the count of points in a second part at the right.
  void CreateStatusBar();
  void SetStatusText(const std::string& text);
  // The status text of a conversion and its count of points.
  void ShowResult(const ConvertResult& result);

  std::vector<std::string> args_;
  Drivers drivers_;
  std::unique_ptr<OpenDialogService> openDialog_;
  QLabel* statusText_ = nullptr;
  QLabel* pointCount_ = nullptr;
  bool shown_ = false;
};

}  // namespace lodrin
