/*
 * Connects the program's message, question and link-opening hooks to Qt, and supplies the
 * file-open dialog and the icon. Messages and questions pass through DisplayText, then go to
 * stderr or to a modal box, depending on HeadlessPlatform. The dialog object outlives each run and
 * carries the last accepted choice into the next one. Text arrives as local 8-bit strings and
 * becomes QString for Qt; the chosen path is turned back into bytes on return.
 */
#include "app/qt/qt_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QUrl>

#include <iostream>

#include "app/qt/resources/lodrin.xpm"

namespace lodrin {

namespace {
// The length is passed along because a string_view need not end in NUL.
QString FromLocal(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

void InstallQtServices() {
  platform::SetMessageBoxHook(QtShowMessage);
  platform::SetShellOpenHook(QtShellOpen);
  platform::SetQuestionHook(QtAskYesNo);
}

// The platform name is known only once the application object exists, so call this after that.
bool HeadlessPlatform() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

void QtShowMessage(platform::MessageKind kind, const std::string& text) {
  const std::string shown = DisplayText(text);
  if (HeadlessPlatform()) {
    std::cerr << shown << '\n';
    return;
  }
  QMessageBox box(kind == platform::MessageKind::kError ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QStringLiteral("Lodrin"), FromLocal(shown), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool QtAskYesNo(const std::string& text) {
  const std::string shown = DisplayText(text);
  if (HeadlessPlatform()) {
    std::cerr << shown << " (nobody can answer here: No)\n";
    return false;
  }
  QMessageBox box(QMessageBox::Question, QStringLiteral("Lodrin"), FromLocal(shown),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  // No is the default: Enter or Escape keep the files.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  // Closing the box without a choice counts as the escape button, so only a click on Yes, or its
  // key, returns true.
  return box.exec() == QMessageBox::Yes;
}

bool QtShellOpen(const std::string& target) {
  const QString text = FromLocal(target);
  QUrl url(text, QUrl::TolerantMode);
  // A target without a scheme, such as "docs/a.txt", parses as relative and is taken as a local
  // path; one with a scheme keeps its URL.
  if (url.isRelative()) url = QUrl::fromLocalFile(text);
  // False when no handler could be started, the counterpart of a shell result of 32 or less.
  return url.isValid() && QDesktopServices::openUrl(url);
}

QStringList QtNameFilters(std::string_view filter) {
  const QStringList parts = FromLocal(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Steps over description and pattern pairs; a last piece without a partner is dropped.
  // "Maps|*.a;*.b" gives "Maps (*.a *.b)". Blanks replace semicolons before the comparison, so a
  // description must already use blanks to count as ending with its patterns.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
    filters << (description.endsWith(suffix) ? description : description + QLatin1Char(' ') + suffix);
  }
  return filters;
}

QtOpenDialog::QtOpenDialog(QWidget* parent) : dialog_(std::make_unique<QFileDialog>(parent)) {
  dialog_->setObjectName(QStringLiteral("OpenDialog1"));
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
  dialog_->setSizeGripEnabled(true);
}

QtOpenDialog::~QtOpenDialog() = default;

std::optional<OpenChoice> QtOpenDialog::Execute(std::string_view filter) {
  const QStringList filters = QtNameFilters(filter);
  dialog_->setNameFilters(filters);
  // The index is 1-based, hence the minus one; the range check also covers a stored 0 and a
  // shorter filter list.
  if (lastIndex_ >= 1 && lastIndex_ <= filters.size()) dialog_->selectNameFilter(filters[lastIndex_ - 1]);
  if (!lastPath_.isEmpty()) dialog_->selectFile(lastPath_);
  if (dialog_->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog_->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // indexOf gives -1 for an unknown filter, stored as 0; for equal entries it gives the first.
  lastIndex_ = static_cast<int>(filters.indexOf(dialog_->selectedNameFilter())) + 1;
  lastPath_ = files.front();
  return OpenChoice{QFile::encodeName(lastPath_).toStdString(), lastIndex_};
}

QImage ProgramIconImage() { return QImage(lodrin_icon_xpm); }

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(ProgramIconImage())); }

}  // namespace lodrin
