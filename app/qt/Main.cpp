#include "app/qt/Main.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QUrl>

#include <utility>

#include "app/qt/qt_services.h"

namespace lodrin {

namespace {

QString FromLocal(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

Drivers WindowDrivers() { return DefaultDrivers(QtShowMessage); }

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

TForm1::TForm1(std::vector<std::string> args, Drivers drivers, std::unique_ptr<OpenDialogService> openDialog,
               QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)), drivers_(std::move(drivers)), openDialog_(std::move(openDialog)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromLocal(kCaption));
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);

  // Where "MS Sans Serif" is missing the system picks a similar sans-serif font.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  CreateMenu();
  CreateLabels();
  CreateStatusBar();

  if (!openDialog_) openDialog_ = std::make_unique<QtOpenDialog>(this);
  OpenDialog1 = openDialog_.get();

  // The client area lies below the menu bar. The window cannot be made smaller than its
  // designed size.
  resize(kClientWidth, MainMenu1->sizeHint().height() + kClientHeight);
  setMinimumSize(size());
  move(kFormLeft, kFormTop);
}

void TForm1::CreateMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  File1 = MainMenu1->addMenu(QStringLiteral("File"));
  File1->setObjectName(QStringLiteral("File1"));
  Open1 = File1->addAction(QStringLiteral("&Open"));
  Open1->setObjectName(QStringLiteral("Open1"));
  N1 = File1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  Exit1 = File1->addAction(QStringLiteral("E&xit"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
  connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
}

void TForm1::CreateLabels() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Client"));
  setCentralWidget(client);

  // Designed geometry in logical pixels: Qt scales them on screens of other densities.
  QLabel** labelOf[] = {nullptr, &Label1, &Label2, &Label3, &Label4, &Label5};
  for (const LabelSpec& row : FormLabels()) {
    const bool link = row.link != LabelLink::kNone;
    QLabel* label = link ? new TClickLabel(client) : new QLabel(client);
    label->setObjectName(QStringLiteral("Label%1").arg(row.number));
    label->setTextFormat(Qt::PlainText);
    label->setText(FromLocal(row.text));
    if (row.bold) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    if (link) {
      QPalette linkPalette = label->palette();
      linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
      label->setPalette(linkPalette);
      label->setCursor(Qt::PointingHandCursor);
    }
    label->move(row.left, row.top);
    label->adjustSize();
    *labelOf[row.number] = label;
  }
  connect(static_cast<TClickLabel*>(Label5), &TClickLabel::clicked, this, &TForm1::Label5Click);
  connect(static_cast<TClickLabel*>(Label3), &TClickLabel::clicked, this, &TForm1::Label3Click);
}

void TForm1::CreateStatusBar() {
  // The status text lives in a permanent label: a temporary status-bar message would be wiped
  // as soon as the mouse passes over a menu item.
  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFont(QApplication::font(StatusBar1));
  StatusBar1->setSizeGripEnabled(true);
  statusText_ = new QLabel(StatusBar1);
  statusText_->setObjectName(QStringLiteral("StatusText"));
  statusText_->setTextFormat(Qt::PlainText);
  StatusBar1->addPermanentWidget(statusText_, 1);
  // The count of points in a second part at the right, as wide as its text.
  pointCount_ = new QLabel(StatusBar1);
  pointCount_->setObjectName(QStringLiteral("PointCount"));
  pointCount_->setTextFormat(Qt::PlainText);
  StatusBar1->addPermanentWidget(pointCount_);
}

TForm1::~TForm1() = default;

std::string TForm1::StatusText() const { return statusText_->text().toLocal8Bit().toStdString(); }

std::string TForm1::PointCountText() const { return pointCount_->text().toLocal8Bit().toStdString(); }

void TForm1::SetStatusText(const std::string& text) {
  statusText_->setText(FromLocal(text));
  pointCount_->clear();
}

void TForm1::ShowResult(const ConvertResult& result) {
  SetStatusText(result.status);
  pointCount_->setText(FromLocal(lodrin::PointCountText(result)));
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The start-up work runs once from the event loop: closing the window from inside the show
  // event, before the loop runs, would lose the quit.
  if (!shown_) {
    shown_ = true;
    QMetaObject::invokeMethod(this, &TForm1::FormShow, Qt::QueuedConnection);
  }
}

void TForm1::FormShow() {
  const CommandLineResult result = ApplyCommandLine(args_, drivers_);
  if (result.conversion) {
    ShowResult(*result.conversion);
  } else if (result.statusText) {
    SetStatusText(*result.statusText);
  }
  if (result.closeWindow) close();
}

void TForm1::Open1Click() {
  const std::optional<OpenChoice> choice = OpenDialog1->Execute(kOpenFilter);
  if (!choice) return;
  if (const std::optional<ConvertResult> result =
          RunConversion(DirectionForFilterIndex(choice->filterIndex), choice->path, drivers_)) {
    ShowResult(*result);
  }
}

void TForm1::Exit1Click() { close(); }

void TForm1::Label5Click() { OpenLink(LabelLink::kHome); }

void TForm1::Label3Click() { OpenLink(LabelLink::kMail); }

namespace {
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppableFiles(LocalFiles(event->mimeData())).empty()) event->acceptProposedAction();
}

// Every dropped .shp or .gcp file is converted by its extension, as on the command line, and
// the window stays open.
void TForm1::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = DroppableFiles(LocalFiles(event->mimeData()));
  if (files.empty()) return;
  event->acceptProposedAction();
  ShowResult(ConvertDroppedFiles(files, drivers_));
}

}  // namespace lodrin
