// Form1 through its real widgets, on the offscreen platform, with recording drivers and hooks.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/qt/Main.h"
#include "app/convert.h"
#include "tests/window/window_test_support.h"

namespace lodrin::testing {
namespace {

// Drives a real TForm1 with its three outside dependencies replaced: the conversion drivers, the
// platform hooks and the Open dialog. A test sets the answers on the recorders, builds a form,
// acts on its widgets or sends it events, then compares the recorded calls with the status text
// and visibility. The recorders belong to the fixture, so one test can build several forms that
// share them; loops over cases therefore clear the recorded lists before each case.
class MainWindowTest : public TempDirTest {
 protected:
  // Forms hold drivers made from this recorder, and those read status, failure and points when
  // called. A test can therefore change the outcome after the form exists.
  DriverRecorder drivers_;
  UiHookRecorder hooks_;
  // Not owned: the form owns the dialog. This points at the dialog of the form made last and is
  // valid only while that form lives, so a test sets the answer after making the form.
  ScriptedDialog* dialog_ = nullptr;

  // Builds the form without showing it, so its arguments are stored but not acted on. The raw
  // pointer has to be taken before the dialog is moved into the form.
  std::unique_ptr<TForm1> MakeForm(std::vector<std::string> args = {}) {
    auto dialog = std::make_unique<ScriptedDialog>();
    dialog_ = dialog.get();
    return std::make_unique<TForm1>(std::move(args), drivers_.Make(), std::move(dialog));
  }

  // Shows the window and lets the queued start-up work run.
  std::unique_ptr<TForm1> StartForm(std::vector<std::string> args) {
    // The command line is applied by an event queued at the first show, so events must run before
    // a test may look at the drivers or the status text.
    auto form = MakeForm(std::move(args));
    form->show();
    RunPendingEvents();
    return form;
  }
};

// --- The window as designed ---

TEST_F(MainWindowTest, CaptionGeometryAndStatusBarAtStart) {
  auto form = MakeForm();
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_EQ(form->windowTitle(), "Convert Shape file to Gcp file");
  EXPECT_EQ(form->pos(), QPoint(192, 107));
  // The client area below the menu bar is 349 x 145 and holds the status bar.
  EXPECT_EQ(form->width(), 349);
  // The menu bar's height depends on style and font, so it is subtracted rather than built into a
  // fixed total.
  EXPECT_EQ(form->height() - form->MainMenu1->sizeHint().height(), 145);
  // The starting size is also the smallest one: the window can grow but not shrink.
  EXPECT_EQ(form->minimumSize(), form->size());
  EXPECT_GT(form->maximumWidth(), 2000);  // resizable
  EXPECT_FALSE(form->windowIcon().isNull());
  // QFont reports the family that was asked for, not the one found, so this holds on machines
  // without that font.
  EXPECT_EQ(form->font().family(), "MS Sans Serif");
  EXPECT_EQ(form->font().pointSize(), 8);

  EXPECT_TRUE(form->StatusBar1->isSizeGripEnabled());
  EXPECT_EQ(form->StatusText(), "");
  form->show();
  RunPendingEvents();
  // QRect's bottom is top + height - 1, so a bar flush with the lower edge ends at height - 1. The
  // layout is settled only after the window is shown, hence the check here.
  EXPECT_EQ(form->StatusBar1->geometry().bottom(), form->height() - 1);
  EXPECT_EQ(form->StatusBar1->width(), form->width());
  EXPECT_EQ(form->StatusText(), "");
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, LabelsTextsPlacesAndLinks) {
  auto form = MakeForm();
  struct Row {
    QLabel* label;
    const char* name;
    QPoint topLeft;
    std::string text;
    bool bold;
    bool link;
  };
  // Positions are the labels' top left corners in the window. The last two flags say whether the
  // text is bold and whether the label looks like a link.
  const Row rows[] = {
      {form->Label2, "Label2", {80, 8}, "Convert ESRI shape file to text GCP file", false, false},
      {form->Label4, "Label4", {20, 32}, "Command line syntax: Lodrin <input shp file name>", true, false},
      {form->Label1, "Label1", {90, 56}, "Lodrin project, free software", false, false},
      {form->Label5, "Label5", {59, 80}, "Home page: https://lodrin.example.org", false, true},
      {form->Label3, "Label3", {111, 105}, "E-mail: lodrin@example.org", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.label, nullptr);
    EXPECT_EQ(row.label->objectName(), row.name);
    EXPECT_EQ(row.label->geometry().topLeft(), row.topLeft);
    EXPECT_EQ(row.label->text().toStdString(), row.text);
    EXPECT_EQ(row.label->size(), row.label->sizeHint());  // sized to its text
    EXPECT_EQ(row.label->font().bold(), row.bold);
    const QColor navy(0, 0, 128);
    // Comparing the match with the flag tests both directions: a link must be navy, and a plain
    // label must not be. The cursor check below works the same way.
    EXPECT_EQ(row.label->palette().color(QPalette::WindowText) == navy, row.link);
    EXPECT_EQ(row.label->cursor().shape() == Qt::PointingHandCursor, row.link);
  }
}

TEST_F(MainWindowTest, FileMenuItems) {
  auto form = MakeForm();
  const QList<QAction*> bar = form->MainMenu1->actions();
  ASSERT_EQ(bar.size(), 1);
  EXPECT_EQ(bar[0]->text(), "File");
  const QList<QAction*> items = form->File1->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], form->Open1);
  EXPECT_EQ(items[0]->text(), "&Open");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[1], form->N1);
  EXPECT_EQ(items[2], form->Exit1);
  EXPECT_EQ(items[2]->text(), "E&xit");
}

// --- File > Open ---

TEST_F(MainWindowTest, OpenDirectionFollowsTheFileTypeNotTheExtension) {
  struct Case {
    int filterIndex;
    std::vector<DriverCall> expected;
  };
  // The extension is neither .shp nor .gcp, so the direction can come from nothing but the chosen
  // filter. The file is not created either: the form passes the chosen path to the driver without
  // looking for it.
  const std::string roads = File("roads.txt");
  // Filter indexes count from 1 in the order of the filter string: 1 is shape files, 2 is GCP
  // files. An index outside that range, 0 or 3 here, converts nothing and leaves the status empty.
  const Case cases[] = {
      {1, {{"shapeToGcp", roads, File("roads.gcp")}}},
      {2, {{"gcpToShape", roads, File("roads.shp")}}},
      {3, {}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filterIndex);
    drivers_.calls.clear();
    // A different text for each case, so a status left from another case cannot match.
    drivers_.status = "status " + std::to_string(c.filterIndex);
    auto form = StartForm({});
    dialog_->answer = OpenChoice{roads, c.filterIndex};
    form->Open1->trigger();
    EXPECT_EQ(drivers_.calls, c.expected);
    ASSERT_EQ(dialog_->filters.size(), 1u);
    EXPECT_EQ(dialog_->filters[0], "Shape files (*.shp)|*.shp|GCP files (*.gcp)|*.gcp");
    EXPECT_EQ(form->StatusText(), c.expected.empty() ? "" : drivers_.status);
    EXPECT_TRUE(form->isVisible());
  }
}

TEST_F(MainWindowTest, OpenThroughTheMenuBarWithTheMouse) {
  auto form = StartForm({});
  dialog_->answer = OpenChoice{File("a.shp"), 1};
  // Clicks the place where the File entry is drawn, which opens the menu as a user would; the next
  // click needs the menu visible to hit Open.
  QTest::mouseClick(form->MainMenu1, Qt::LeftButton, {},
                    form->MainMenu1->actionGeometry(form->File1->menuAction()).center());
  ASSERT_TRUE(form->File1->isVisible());
  QTest::mouseClick(form->File1, Qt::LeftButton, {}, form->File1->actionGeometry(form->Open1).center());
  RunPendingEvents();
  EXPECT_EQ(drivers_.calls, (std::vector<DriverCall>{{"shapeToGcp", File("a.shp"), File("a.gcp")}}));
  EXPECT_EQ(form->StatusText(), "Successful finish");
}

TEST_F(MainWindowTest, CancelledDialogKeepsTheStatusText) {
  auto form = StartForm({});
  dialog_->answer = OpenChoice{File("a.gcp"), 2};
  drivers_.status = "First result";
  form->Open1->trigger();
  // An empty answer stands for Cancel. The status is changed as well, so a conversion started by
  // mistake would show both in the call count and in the text.
  dialog_->answer.reset();
  drivers_.status = "Second result";
  form->Open1->trigger();
  EXPECT_EQ(drivers_.calls.size(), 1u);
  EXPECT_EQ(form->StatusText(), "First result");
}

// The status bar's second part holds the points of the last conversion, beside the status
// text, which stays as it is; it is empty before any conversion and after a failure.
TEST_F(MainWindowTest, StatusBarCountsThePointsInASecondPart) {
  auto form = StartForm({});
  // Looks the label up by object name, so the test sees the widget on the bar itself and not just
  // what PointCountText returns.
  auto* count = form->StatusBar1->findChild<QLabel*>("PointCount");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(form->PointCountText(), "");
  struct Case {
    const char* name;
    ConvertFailure failure;
    std::string status;
    std::uint64_t points;
    std::string count;
  };
  // The cases run in this order on one form, so each starts with the count of the one before:
  // "failure" must clear "0 points", and "no points" must clear "123456789 points". A success with
  // zero points still shows "0 points"; just a failure leaves the part empty. One point takes the
  // singular.
  const Case cases[] = {
      {"many", ConvertFailure::kNone, "Successful finish", 14, "14 points"},
      {"one", ConvertFailure::kNone, "Successful finish", 1, "1 point"},
      {"none", ConvertFailure::kNone, "Successful finish", 0, "0 points"},
      {"failure", ConvertFailure::kOutput, "Cannot write the output file a.gcp: No space left on device", 0, ""},
      {"again", ConvertFailure::kNone, "Successful finish", 123456789, "123456789 points"},
      {"no points", ConvertFailure::kNoPoints, "No points in the shape file", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers_.status = c.status;
    drivers_.failure = c.failure;
    drivers_.points = c.points;
    dialog_->answer = OpenChoice{File("a.shp"), 1};
    form->Open1->trigger();
    EXPECT_EQ(form->StatusText(), c.status);
    EXPECT_EQ(form->PointCountText(), c.count);
    EXPECT_EQ(count->text().toStdString(), c.count);
    // The count stands right of the status text, whose part stays whole.
    if (!c.count.empty()) {
      const QLabel* status = form->findChild<QLabel*>("StatusText");
      EXPECT_LE(status->geometry().right(), count->geometry().left());
    }
  }
}

// Counts the status-tip events a window receives.
class StatusTipCounter : public QObject {
 public:
  int count = 0;
  // Returning false lets the event go on to the window, so counting does not change the behaviour
  // under test.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StatusTip) ++count;
    return false;
  }
};

// QMainWindow by default shows status tips in its status bar, so hovering over a menu entry
// without a tip would blank the text there. The last result has to survive that.
TEST_F(MainWindowTest, MenuHoverKeepsTheStatusText) {
  auto form = StartForm({});
  dialog_->answer = OpenChoice{File("a.shp"), 1};
  form->Open1->trigger();
  ASSERT_EQ(form->StatusText(), "Successful finish");

  StatusTipCounter counter;
  form->installEventFilter(&counter);
  QTest::mouseClick(form->MainMenu1, Qt::LeftButton, {},
                    form->MainMenu1->actionGeometry(form->File1->menuAction()).center());
  ASSERT_TRUE(form->File1->isVisible());
  QTest::mouseMove(form->File1, form->File1->actionGeometry(form->Exit1).center());
  QTest::mouseMove(form->File1, form->File1->actionGeometry(form->Open1).center());
  form->File1->hide();
  // Sends an empty tip directly, the case that would clear the bar. It passes through the filter
  // and counts as one, so the check for at least two below needs at least one more from the menu
  // itself.
  QStatusTipEvent emptyTip{QString()};
  QCoreApplication::sendEvent(form.get(), &emptyTip);
  RunPendingEvents();
  form->removeEventFilter(&counter);

  EXPECT_GE(counter.count, 2);  // the hover reached the window as a status tip
  EXPECT_EQ(form->StatusText(), "Successful finish");
  EXPECT_TRUE(form->StatusText() == form->findChild<QLabel*>("StatusText")->text().toStdString());
}

// Runs the real drivers on a name that does not exist, in both directions: index 1 reads
// missing.shp and would write missing.gcp, index 2 the reverse. The status must give a reason, and
// no output file may be left behind.
TEST_F(MainWindowTest, TypedMissingFileWithTheRealDriversIsNoSuccess) {
  for (int index : {1, 2}) {
    SCOPED_TRACE(index);
    auto dialog = std::make_unique<ScriptedDialog>();
    dialog->answer = OpenChoice{File(index == 1 ? "missing.shp" : "missing.gcp"), index};
    TForm1 form({}, DefaultDrivers(), std::move(dialog));
    form.Open1->trigger();
    EXPECT_NE(form.StatusText(), "");
    EXPECT_NE(form.StatusText(), kSuccessfulFinish);
    EXPECT_FALSE(std::filesystem::exists(File(index == 1 ? "missing.gcp" : "missing.shp")));
  }
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
  auto form = StartForm({});
  ASSERT_TRUE(form->isVisible());
  form->Exit1->trigger();
  EXPECT_FALSE(form->isVisible());
}

// --- The command line, applied once the window is first shown ---

TEST_F(MainWindowTest, CommandLineTable) {
  // The command line acts on existing files, so the inputs must be on disk. Their content does not
  // matter, because the recording drivers do not read it.
  WriteText(File("PARCELS.SHP"), "x");
  WriteText(File("Roads.Shp"), "x");
  WriteText(File("points.gcp"), "x");
  WriteText(File("notes.txt"), "x");
  std::filesystem::create_directory(File("x.shp"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<DriverCall> expected;
    bool closes;
  };
  // The window closes whenever the first argument names an existing regular file, even one that is
  // not converted, such as notes.txt. A directory or a missing file leaves it open, whatever the
  // extension. Extensions match in any letter case, and the output gets a lower-case one:
  // PARCELS.SHP gives PARCELS.gcp.
  const Case cases[] = {
      {"no argument", {}, {}, false},
      {"upper case", {File("PARCELS.SHP")}, {{"shapeToGcp", File("PARCELS.SHP"), File("PARCELS.gcp")}}, true},
      {"mixed case", {File("Roads.Shp")}, {{"shapeToGcp", File("Roads.Shp"), File("Roads.gcp")}}, true},
      {"gcp", {File("points.gcp")}, {{"gcpToShape", File("points.gcp"), File("points.shp")}}, true},
      {"other extension", {File("notes.txt")}, {}, true},
      {"directory", {File("x.shp")}, {}, false},
      {"missing file", {File("missing.shp")}, {}, false},
      {"second argument ignored", {File("notes.txt"), File("points.gcp")}, {}, true},
      {"second argument ignored 2",
       {File("points.gcp"), File("PARCELS.SHP")},
       {{"gcpToShape", File("points.gcp"), File("points.shp")}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers_.calls.clear();
    auto form = StartForm(c.args);
    EXPECT_EQ(drivers_.calls, c.expected);
    EXPECT_EQ(form->isVisible(), !c.closes);
    // Closing hides the form but does not destroy it, so its status text can still be read.
    EXPECT_EQ(form->StatusText(), c.expected.empty() ? "" : "Successful finish");
    EXPECT_TRUE(hooks_.messages.empty());
  }
}

// The desktop's form (--ask): existing outputs are named in a question first; No converts
// nothing and says so in the status bar; the window stays open in every case, to show what
// happened to a user who started it from a file manager.
TEST_F(MainWindowTest, AskFormAsksBeforeReplacingAndKeepsTheWindow) {
  WriteText(File("roads.gcp"), "x");
  WriteText(File("fresh.gcp"), "x");
  // With these three in place, roads.gcp and roads.shp each have outputs that already exist, while
  // fresh.gcp has none.
  for (const char* name : {"roads.shp", "roads.shx", "roads.dbf"}) WriteText(File(name), "old");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool answer;
    std::vector<std::string> questions;
    std::vector<DriverCall> expected;
    std::string status;
  };
  // The first case answers No on purpose: had a question been asked, nothing would have been
  // converted, so the recorded call proves that none was. Questions name just the files that
  // exist, without their folder, as "a, b and c", and use "it" for one file and "them" for
  // several. A missing input is neither asked about nor converted.
  const Case cases[] = {
      {"nothing to replace", {"--ask", File("fresh.gcp")}, false, {},
       {{"gcpToShape", File("fresh.gcp"), File("fresh.shp")}}, "Successful finish"},
      {"answered No", {"--ask", File("roads.gcp")}, false,
       {"roads.shp, roads.shx and roads.dbf exist. Replace them?"}, {},
       "Nothing converted: roads.shp, roads.shx and roads.dbf were kept"},
      {"answered Yes", {"--ask", File("roads.gcp")}, true,
       {"roads.shp, roads.shx and roads.dbf exist. Replace them?"},
       {{"gcpToShape", File("roads.gcp"), File("roads.shp")}}, "Successful finish"},
      {"shape file", {"--ask", File("roads.shp")}, false, {"roads.gcp exists. Replace it?"}, {},
       "Nothing converted: roads.gcp was kept"},
      {"missing file", {"--ask", File("missing.gcp")}, false, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers_.calls.clear();
    hooks_.questions.clear();
    hooks_.answer = c.answer;
    auto form = StartForm(c.args);
    EXPECT_EQ(hooks_.questions, c.questions);
    EXPECT_EQ(drivers_.calls, c.expected);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->StatusText(), c.status);
  }
  EXPECT_TRUE(hooks_.messages.empty());
}

TEST_F(MainWindowTest, StartUpWorkRunsOnlyOnTheFirstShow) {
  std::filesystem::create_directory(File("later"));
  WriteText(File("later/a.gcp"), "x");
  // A convertible argument closes the window after the first run, so the second show below really
  // shows it again. The call count staying at 1 proves that the start-up work is not repeated.
  auto form = MakeForm({File("later/a.gcp")});
  form->show();
  RunPendingEvents();
  ASSERT_EQ(drivers_.calls.size(), 1u);
  form->show();
  RunPendingEvents();
  EXPECT_EQ(drivers_.calls.size(), 1u);
}

TEST_F(MainWindowTest, OutputErrorBoxInCommandLineModeComesBeforeTheWindowCloses) {
  WriteText(File("roads.shp"), "x");
  // Set after the form is built, because the driver lambda must exist before the form it looks at.
  // The lambda captures it by reference and reads it when the conversion runs.
  TForm1* shown = nullptr;
  bool visibleDuringBox = false;
  Drivers drivers = drivers_.Make();
  drivers.shapeToGcp = [&](const std::string&, const std::string& out) {
    // Goes through the platform hook, so the box lands in the recorder. The visibility is read
    // straight after it, while the driver is still running and the form has not yet closed.
    platform::ShowMessage(platform::MessageKind::kError, "Error in output file:\rNo space left on device");
    visibleDuringBox = shown != nullptr && shown->isVisible();
    return Failed("Output file " + out + " not written", ConvertFailure::kOutput);
  };
  TForm1 form({File("roads.shp")}, drivers, std::make_unique<ScriptedDialog>());
  shown = &form;
  form.show();
  RunPendingEvents();
  ASSERT_EQ(hooks_.messages.size(), 1u);
  EXPECT_EQ(hooks_.messages[0].kind, platform::MessageKind::kError);
  EXPECT_EQ(hooks_.messages[0].text, "Error in output file:\rNo space left on device");
  EXPECT_TRUE(visibleDuringBox);
  // A failed conversion closes the window in command line mode just as a successful one does.
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.StatusText(), "Output file " + File("roads.gcp") + " not written");
}

// The window's own drivers: a completed conversion shows its points, and the GCP writer's
// "Error in output file:" box comes through the window's message box (on the offscreen
// platform: stderr), not through the process-wide hook.
TEST_F(MainWindowTest, WindowDriversCountAndShowTheWritersBox) {
  WritePointShapeSet(File("survey"));
  WritePointShapeSet(File("blocked"));
  // A folder under the output's name makes opening that output fail, while the input set itself is
  // complete.
  std::filesystem::create_directory(File("blocked.gcp"));
  auto dialog = std::make_unique<ScriptedDialog>();
  ScriptedDialog* scripted = dialog.get();
  TForm1 form({}, WindowDrivers(), std::move(dialog));
  scripted->answer = OpenChoice{File("survey.shp"), 1};
  form.Open1->trigger();
  EXPECT_EQ(form.StatusText(), kSuccessfulFinish);
  EXPECT_EQ(form.PointCountText(), "1 point");

  std::ostringstream box;
  // Catches what this process writes through std::cerr during the second conversion. The old
  // buffer must be put back before box goes out of scope, or std::cerr would keep a pointer to a
  // destroyed buffer.
  std::streambuf* const stderrBuffer = std::cerr.rdbuf(box.rdbuf());
  scripted->answer = OpenChoice{File("blocked.shp"), 1};
  form.Open1->trigger();
  std::cerr.rdbuf(stderrBuffer);
  EXPECT_NE(form.StatusText(), kSuccessfulFinish);
  // The "1 point" of the first conversion must not stay beside the failure.
  EXPECT_EQ(form.PointCountText(), "");
  // rfind with position 0 matches at the start or not at all, so this demands that the text begins
  // with the phrase.
  EXPECT_EQ(box.str().rfind("Error in output file:", 0), 0u) << box.str();
  EXPECT_TRUE(hooks_.messages.empty());
}

// --- The contact labels ---

TEST_F(MainWindowTest, EmailLabelOpensTheExactMailtoTarget) {
  // The target is compared character by character: spaces and the exclamation mark go to the shell
  // as they are, not percent-encoded.
  const std::string target = "mailto:lodrin@example.org?subject=About Lodrin Utility&body=Hello!";
  // The target must be the same whether or not the shell accepts it; a refusal adds one plain
  // message box.
  for (bool shellResult : {true, false}) {
    SCOPED_TRACE(shellResult);
    hooks_.shellTargets.clear();
    hooks_.messages.clear();
    hooks_.shellResult = shellResult;
    auto form = StartForm({});
    QTest::mouseClick(form->Label3, Qt::LeftButton);
    EXPECT_EQ(hooks_.shellTargets, std::vector<std::string>{target});
    if (shellResult) {
      EXPECT_TRUE(hooks_.messages.empty());
    } else {
      ASSERT_EQ(hooks_.messages.size(), 1u);
      EXPECT_EQ(hooks_.messages[0].kind, platform::MessageKind::kPlain);
      EXPECT_EQ(hooks_.messages[0].text, "Auto method failed.");
    }
  }
}

TEST_F(MainWindowTest, HomePageLabelOpensTheAddressAndReportsNothing) {
  // The shell refuses here, yet no message may appear. This is where the home page label differs
  // from the e-mail label.
  hooks_.shellResult = false;
  auto form = StartForm({});
  QTest::mouseClick(form->Label5, Qt::LeftButton);
  EXPECT_EQ(hooks_.shellTargets, std::vector<std::string>{"https://lodrin.example.org"});
  EXPECT_TRUE(hooks_.messages.empty());
}

TEST_F(MainWindowTest, OnlyTheLinksReactToClicks) {
  auto form = StartForm({});
  for (QLabel* label : {form->Label1, form->Label2, form->Label4}) QTest::mouseClick(label, Qt::LeftButton);
  // A link reacts to the left button; a right click on it must do nothing.
  QTest::mouseClick(form->Label3, Qt::RightButton);
  EXPECT_TRUE(hooks_.shellTargets.empty());
  EXPECT_TRUE(hooks_.messages.empty());
}

// --- Dropping files onto the window ---

struct DropOutcome {
  bool enterAccepted;
  bool dropAccepted;
};

// Sends a drag-enter and then a drop straight to the widget and returns whether each was accepted.
// The drop is sent even if the enter was refused, so the drop handler is tested on its own.
// sendEvent returns after the handler has run, so a conversion is finished when this returns. Both
// events point to the same mime data, which must outlive them.
DropOutcome Drop(QWidget* target, const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

TEST_F(MainWindowTest, DroppedFilesAreConvertedByTheirExtension) {
  WriteText(File("a.SHP"), "x");
  WriteText(File("b.gcp"), "x");
  WriteText(File("notes.txt"), "x");
  std::filesystem::create_directory(File("dir.shp"));
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::vector<DriverCall> expected;
  };
  // In the mixed drop, the text file, the folder and the missing file are passed over, and the
  // other two are converted in the order they were dropped. One convertible file is enough for the
  // drop to be accepted; with none, both events are refused.
  const Case cases[] = {
      {"shape", {File("a.SHP")}, {{"shapeToGcp", File("a.SHP"), File("a.gcp")}}},
      {"gcp", {File("b.gcp")}, {{"gcpToShape", File("b.gcp"), File("b.shp")}}},
      {"two files, others skipped",
       {File("notes.txt"), File("a.SHP"), File("dir.shp"), File("b.gcp"), File("missing.gcp")},
       {{"shapeToGcp", File("a.SHP"), File("a.gcp")}, {"gcpToShape", File("b.gcp"), File("b.shp")}}},
      {"text file", {File("notes.txt")}, {}},
      {"directory", {File("dir.shp")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers_.calls.clear();
    auto form = StartForm({});
    const DropOutcome outcome = Drop(form.get(), c.paths);
    EXPECT_EQ(outcome.enterAccepted, !c.expected.empty());
    EXPECT_EQ(outcome.dropAccepted, !c.expected.empty());
    EXPECT_EQ(drivers_.calls, c.expected);
    EXPECT_EQ(form->StatusText(), c.expected.empty() ? "" : "Successful finish");
    // Unlike a file on the command line, a dropped file never closes the window.
    EXPECT_TRUE(form->isVisible());
  }
}

TEST_F(MainWindowTest, DropShowsTheFirstFailure) {
  WriteText(File("a.shp"), "x");
  WriteText(File("b.gcp"), "x");
  Drivers drivers = drivers_.Make();
  // Replaces one direction and keeps the other recording, so a drop of both kinds has one success
  // and one failure.
  drivers.gcpToShape = [](const std::string&, const std::string&) { return Failed("Cannot read the GCP file"); };
  TForm1 form({}, drivers, std::make_unique<ScriptedDialog>());
  Drop(&form, {File("b.gcp")});
  EXPECT_EQ(form.StatusText(), "Cannot read the GCP file");
  // With several files the reason is preceded by the path it belongs to; the single drop above
  // shows the bare reason. The success of a.shp does not hide the failure of b.gcp.
  Drop(&form, {File("a.shp"), File("b.gcp")});
  EXPECT_EQ(form.StatusText(), File("b.gcp") + ": Cannot read the GCP file");
}

// Dropped files show the points of all of them; a failure among them, none. A start from the
// desktop shows its count, and one whose outputs were kept, none.
TEST_F(MainWindowTest, DropsAndTheDesktopStartShowTheirCount) {
  WriteText(File("a.shp"), "x");
  WriteText(File("b.gcp"), "x");
  // Each recorded conversion reports 7 points, so two dropped files must add up to 14 and a single
  // start must show 7.
  drivers_.points = 7;
  auto form = StartForm({});
  Drop(form.get(), {File("a.shp"), File("b.gcp")});
  EXPECT_EQ(form->StatusText(), "Successful finish");
  EXPECT_EQ(form->PointCountText(), "14 points");
  Drivers drivers = drivers_.Make();
  drivers.gcpToShape = [](const std::string&, const std::string&) { return Failed("Cannot read the GCP file"); };
  TForm1 failing({}, drivers, std::make_unique<ScriptedDialog>());
  Drop(&failing, {File("a.shp"), File("b.gcp")});
  EXPECT_EQ(failing.StatusText(), File("b.gcp") + ": Cannot read the GCP file");
  EXPECT_EQ(failing.PointCountText(), "");

  // No b.shp exists yet, because the recorder does not write outputs, so this start converts
  // without a question.
  auto asked = StartForm({"--ask", File("b.gcp")});
  EXPECT_EQ(asked->StatusText(), "Successful finish");
  EXPECT_EQ(asked->PointCountText(), "7 points");
  // Now an output exists, so the same arguments lead to the question, and the answer No keeps the
  // file and leaves the count empty.
  WriteText(File("b.shp"), "old");
  hooks_.answer = false;
  auto kept = StartForm({"--ask", File("b.gcp")});
  EXPECT_EQ(kept->StatusText(), "Nothing converted: b.shp was kept");
  EXPECT_EQ(kept->PointCountText(), "");
}

}  // namespace
}  // namespace lodrin::testing
