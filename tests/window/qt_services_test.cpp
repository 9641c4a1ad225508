// The Qt services: the real file dialog driven on the offscreen platform, the filter
// conversion, the message hook without a screen, and the icon.
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <set>

#include "app/qt/qt_services.h"
#include "tests/window/window_test_support.h"

namespace lodrin::testing {
namespace {

TEST(QtNameFiltersTest, PairsBecomeQtFilters) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"Shape files (*.shp)|*.shp|GCP files (*.gcp)|*.gcp", {"Shape files (*.shp)", "GCP files (*.gcp)"}},
      {"Text|*.txt", {"Text (*.txt)"}},
      {"Tables|*.dbf;*.DBF", {"Tables (*.dbf *.DBF)"}},
      {"A|*.a|B", {"A (*.a)"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtNameFilters(c.filter), c.expected);
  }
}

TEST(DisplayTextTest, CarriageReturnsBecomeLineBreaks) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Error in output file:\rNo space left on device", "Error in output file:\nNo space left on device"},
      {"a\r\nb", "a\nb"},
      {"a\r\rb\r", "a\n\nb\n"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayText(c.text), c.expected);
  }
}

TEST(QtMessageHookTest, WithoutAScreenMessagesGoToStderr) {
  ASSERT_TRUE(HeadlessPlatform());
  InstallQtServices();
  ::testing::internal::CaptureStderr();
  platform::ShowMessage(platform::MessageKind::kError, "Error in output file:\rNo space left on device");
  platform::ShowMessage(platform::MessageKind::kPlain, "Auto method failed.");
  const std::string err = ::testing::internal::GetCapturedStderr();
  platform::SetMessageBoxHook({});
  platform::SetShellOpenHook({});
  EXPECT_EQ(err, "Error in output file:\nNo space left on device\nAuto method failed.\n");
}

TEST(ProgramIconTest, ThirtyTwoPixelsSixteenColours) {
  const QImage icon = ProgramIconImage();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  std::set<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
  }
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GE(colours.size(), 4u);
}

// Drives the real Qt dialog: each step runs once the dialog is up, looks at what it shows and
// then accepts or cancels it.
class QtOpenDialogTest : public TempDirTest {
 protected:
  struct Seen {
    QString filter;
    QString name;
    QString directory;
  };

  QWidget parent_;
  QtOpenDialog dialog_{&parent_};
  const QStringList filters_ = QtNameFilters(kOpenFilter);

  std::optional<OpenChoice> Run(const std::function<void(QFileDialog&, Seen&)>& step, Seen& seen) {
    QTimer::singleShot(0, [&] {
      QFileDialog& d = dialog_.Dialog();
      seen.filter = d.selectedNameFilter();
      seen.name = NameEdit() != nullptr ? NameEdit()->text() : QStringLiteral("<no name field>");
      seen.directory = d.directory().absolutePath();
      step(d, seen);
    });
    return dialog_.Execute(kOpenFilter);
  }

  // The dialog's file name field, where a user types a name.
  QLineEdit* NameEdit() { return dialog_.Dialog().findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  void TypeName(const QString& name) {
    QLineEdit* edit = NameEdit();
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
  }
};

TEST_F(QtOpenDialogTest, TypedMissingNameAndTheFileTypeAreRemembered) {
  QFileDialog& d = dialog_.Dialog();
  EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
  d.setDirectory(QString::fromStdString(dir_.Path().string()));

  // First use: file type 1, no name. The user picks type 2 and types a name that does not exist.
  Seen first;
  const auto choice = Run(
      [&](QFileDialog& dlg, Seen&) {
        dlg.selectNameFilter(filters_[1]);
        TypeName(QStringLiteral("roads.txt"));
        static_cast<QDialog&>(dlg).accept();  // the dialog's Open button
      },
      first);
  EXPECT_EQ(first.filter, filters_[0]);
  EXPECT_EQ(first.name, "");
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->path, File("roads.txt"));
  EXPECT_EQ(choice->filterIndex, 2);

  // Opened again: type 2 and the name. The user switches to type 1 and cancels.
  Seen second;
  const auto cancelled = Run(
      [&](QFileDialog& dlg, Seen&) {
        dlg.selectNameFilter(filters_[0]);
        TypeName(QStringLiteral("other.shp"));
        dlg.reject();
      },
      second);
  EXPECT_FALSE(cancelled.has_value());
  EXPECT_EQ(second.filter, filters_[1]);
  EXPECT_EQ(second.name, "roads.txt");
  EXPECT_EQ(second.directory.toStdString(), dir_.Path().string());

  // A cancelled dialog changes nothing: still type 2 and the accepted name.
  Seen third;
  const auto again = Run([](QFileDialog& dlg, Seen&) { static_cast<QDialog&>(dlg).accept(); }, third);
  EXPECT_EQ(third.filter, filters_[1]);
  EXPECT_EQ(third.name, "roads.txt");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->path, File("roads.txt"));
  EXPECT_EQ(again->filterIndex, 2);
}

TEST_F(QtOpenDialogTest, FileTypeOneWithAnExistingFile) {
  WriteText(File("parcels.shp"), "x");
  dialog_.Dialog().setDirectory(QString::fromStdString(dir_.Path().string()));
  Seen seen;
  const auto choice = Run(
      [&](QFileDialog& dlg, Seen&) {
        TypeName(QStringLiteral("parcels.shp"));
        static_cast<QDialog&>(dlg).accept();  // the dialog's Open button
      },
      seen);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->path, File("parcels.shp"));
  EXPECT_EQ(choice->filterIndex, 1);
}

}  // namespace
}  // namespace lodrin::testing
