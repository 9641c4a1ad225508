// lodrin.exe: the program start and the main window Form1 in plain Win32. Five labels, the File
// menu, the status bar (the status text, and the points converted in a second part) and the
// Open dialog, as app/main_form.h lays them out, over the shared drivers and command-line rule.
// Places and sizes are designed at 96 dots per inch and scaled to the screen the window is on
// (the manifest makes the program per-monitor DPI aware).
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/convert.h"
#include "app/main_form.h"
#include "app/win32/resource.h"
#include "app/win32/status_text.h"
#include "platform/path_name.h"
#include "platform/ui_hooks.h"
#include "support/helpers.h"

namespace lodrin {
namespace {

constexpr char kClassName[] = "TForm1";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr UINT kOpen1 = 101;  // menu commands
constexpr UINT kExit1 = 102;
// Posted from the first show, so that the command line runs once the window is on the screen
// and the message loop runs (closing the window from inside its show would lose the quit).
constexpr UINT kFormShow = WM_APP + 1;
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr int kFontPoints = 8;
// The status bar's second part, the count of points: room for "123456789 points" and the grip.
constexpr int kCountPartWidth = 110;

// "description|pattern|..." as the dialog takes it: NUL after each piece, one more at the end.
std::string DialogFilter(std::string_view filter) {
  std::string list(filter);
  std::replace(list.begin(), list.end(), '|', '\0');
  list.push_back('\0');  // c_str() adds the last one
  return list;
}

class TForm1 {
 public:
  explicit TForm1(std::vector<std::string> args) : args_(std::move(args)) {}
  ~TForm1() { DeleteFonts(); }
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  bool Create(HINSTANCE instance, int show);
  HWND Handle() const { return hwnd_; }
  // A message box of the conversions, owned by the window.
  void ShowBox(bool error, const std::string& text);

 private:
  struct Label {
    LabelSpec spec;
    HWND hwnd;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  int Scale(int pixels) const { return ::MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI); }
  SIZE OuterSize() const;
  void CreateControls();
  void Layout();
  void DeleteFonts();
  LabelLink LinkOf(HWND control) const;

  // Event handlers.
  void FormShow();
  void Open1Click();
  void DropFiles(HDROP drop);
  // The status text, with an empty count.
  void SetStatusText(const std::string& text);
  // The status text of a conversion and its count of points.
  void ShowResult(const ConvertResult& result);
  // The status text takes the bar but for the count's part at its right end.
  void SetStatusParts();
  // Runs a conversion of input; its status text as the window shows it (ReasonFirst).
  std::optional<ConvertResult> Convert(Direction direction, const std::string& input);

  std::vector<std::string> args_;
  // The conversions' messages (the GCP writer's "Error in output file:") in the window's box.
  Drivers drivers_ = DefaultDrivers([this](platform::MessageKind kind, const std::string& text) {
    ShowBox(kind == platform::MessageKind::kError, text);
  });
  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND statusBar_ = nullptr;
  std::vector<Label> labels_;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HFONT statusFont_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool shown_ = false;
  // The Open dialog opens with the file type and the name of the last accepted choice.
  DWORD filterIndex_ = 1;
  std::string lastPath_;
  // The input of the conversion that runs, and whether it showed an error box already.
  std::string converting_;
  bool errorShown_ = false;
};

bool TForm1::Create(HINSTANCE instance, int show) {
  instance_ = instance;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(IDI_LODRIN));
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (::RegisterClassExA(&windowClass) == 0) return false;

  HMENU file = ::CreatePopupMenu();
  ::AppendMenuA(file, MF_STRING, kOpen1, "&Open");
  ::AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(file, MF_STRING, kExit1, "E&xit");
  HMENU menu = ::CreateMenu();
  ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");

  dpi_ = ::GetDpiForSystem();
  const SIZE outer = OuterSize();
  hwnd_ = ::CreateWindowExA(0, kClassName, std::string(kCaption).c_str(), kStyle, Scale(kFormLeft), Scale(kFormTop),
                            outer.cx, outer.cy, nullptr, menu, instance, this);
  if (hwnd_ == nullptr) return false;
  // On a screen of another density than the primary one the window takes that screen's size.
  if (const SIZE resized = OuterSize(); resized.cx != outer.cx || resized.cy != outer.cy) {
    ::SetWindowPos(hwnd_, nullptr, 0, 0, resized.cx, resized.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(hwnd_, show);
  ::UpdateWindow(hwnd_);
  return true;
}

// The outer size that gives the designed client area below the menu bar.
SIZE TForm1::OuterSize() const {
  RECT outer{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  ::AdjustWindowRectExForDpi(&outer, kStyle, TRUE, 0, dpi_);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->hwnd_ = hwnd;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  // Messages sent before WM_NCCREATE (the first size query) find no form yet.
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  return form != nullptr ? form->OnMessage(message, wParam, lParam)
                         : ::DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The screen the window landed on may have another density than the primary one.
      dpi_ = ::GetDpiForWindow(hwnd_);
      CreateControls();
      return 0;
    case WM_SHOWWINDOW:
      if (wParam != FALSE && !shown_) {
        shown_ = true;
        ::PostMessageA(hwnd_, kFormShow, 0, 0);
      }
      break;
    case kFormShow:
      FormShow();
      return 0;
    case WM_COMMAND:
      if (lParam == 0 && LOWORD(wParam) == kOpen1) Open1Click();
      if (lParam == 0 && LOWORD(wParam) == kExit1) ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);  // Exit1Click
      // Label5Click and Label3Click.
      if (lParam != 0 && HIWORD(wParam) == STN_CLICKED) OpenLink(LinkOf(reinterpret_cast<HWND>(lParam)));
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool link = LinkOf(reinterpret_cast<HWND>(lParam)) != LabelLink::kNone;
      ::SetTextColor(dc, link ? kNavy : ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (LinkOf(reinterpret_cast<HWND>(wParam)) != LabelLink::kNone) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SIZE:
      // The status bar places itself along the bottom edge over the full width.
      ::SendMessageA(statusBar_, WM_SIZE, 0, 0);
      SetStatusParts();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {Scale(kMinOuterWidth), Scale(kMinOuterHeight)};
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a screen of another density: everything is laid out anew at the size the
      // system suggests.
      dpi_ = HIWORD(wParam);
      Layout();
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

void TForm1::CreateControls() {
  for (const LabelSpec& spec : FormLabels()) {
    // Only the links take the mouse (SS_NOTIFY); the others let it pass to the window.
    const DWORD style =
        WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | (spec.link != LabelLink::kNone ? SS_NOTIFY : 0);
    HWND label = ::CreateWindowExA(0, "STATIC", spec.text.c_str(), style, 0, 0, 0, 0, hwnd_, nullptr,
                                   instance_, nullptr);
    labels_.push_back({spec, label});
  }
  statusBar_ = ::CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                 hwnd_, nullptr, instance_, nullptr);
  ::DragAcceptFiles(hwnd_, TRUE);
  Layout();
}

// The fonts for the window's density, and each label at its place, sized to its text.
void TForm1::Layout() {
  DeleteFonts();
  const int height = -::MulDiv(kFontPoints, static_cast<int>(dpi_), 72);
  const auto makeFont = [height](int weight) {
    return ::CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  };
  font_ = makeFont(FW_NORMAL);
  boldFont_ = makeFont(FW_BOLD);
  HDC dc = ::GetDC(hwnd_);
  for (const Label& label : labels_) {
    HFONT font = label.spec.bold ? boldFont_ : font_;
    ::SendMessageA(label.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, label.spec.text.c_str(), static_cast<int>(label.spec.text.size()), &size);
    ::SelectObject(dc, previous);
    ::SetWindowPos(label.hwnd, nullptr, Scale(label.spec.left), Scale(label.spec.top), size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ReleaseDC(hwnd_, dc);
  // The status bar keeps the system's status-bar font, at the window's density.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_)) {
    statusFont_ = ::CreateFontIndirectW(&metrics.lfStatusFont);
    ::SendMessageA(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont_), FALSE);
  }
  ::SendMessageA(statusBar_, WM_SIZE, 0, 0);
  SetStatusParts();
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void TForm1::DeleteFonts() {
  for (HFONT* font : {&font_, &boldFont_, &statusFont_}) {
    if (*font != nullptr) ::DeleteObject(*font);
    *font = nullptr;
  }
}

LabelLink TForm1::LinkOf(HWND control) const {
  for (const Label& label : labels_)
    if (label.hwnd == control) return label.spec.link;
  return LabelLink::kNone;
}

void TForm1::SetStatusText(const std::string& text) {
  ::SendMessageA(statusBar_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageA(statusBar_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(""));
}

void TForm1::ShowResult(const ConvertResult& result) {
  SetStatusText(result.status);
  const std::string count = PointCountText(result);
  ::SendMessageA(statusBar_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(count.c_str()));
}

void TForm1::SetStatusParts() {
  RECT bar{};
  ::GetClientRect(statusBar_, &bar);
  const int edges[2] = {std::max(0, static_cast<int>(bar.right) - Scale(kCountPartWidth)), -1};
  ::SendMessageA(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
}

void TForm1::ShowBox(bool error, const std::string& text) {
  std::string shown = text;
  // The GCP writer's box says only the system's reason; the file is the conversion's output.
  constexpr std::string_view kOutputError = "Error in output file:\r";
  if (error && !converting_.empty() && shown.starts_with(kOutputError)) {
    const std::string output = OutputPathFor(Direction::kShapeToGcp, converting_);
    shown = ReasonFirst("Cannot write the output file " + output + ": " + shown.substr(kOutputError.size()), converting_);
  }
  if (error) errorShown_ = true;
  ::MessageBoxA(hwnd_, DisplayText(shown).c_str(), "Lodrin", MB_OK | (error ? MB_ICONERROR : 0));
}

std::optional<ConvertResult> TForm1::Convert(Direction direction, const std::string& input) {
  converting_ = input;
  errorShown_ = false;
  std::optional<ConvertResult> result = RunConversion(direction, input, drivers_);
  converting_.clear();
  if (result && !result->Succeeded()) {
    std::string& status = result->status;
    status = ReasonFirst(status, input);
    // Every failure names its file ("No points in the shape file - roads.shp").
    const std::string name = platform::FileNameOf(input);
    if (status.find(name) == std::string::npos) status += " - " + name;
  }
  return result;
}

void TForm1::FormShow() {
  // A file on the command line (one dropped on the program in Explorer, or "Open with"): the
  // window closes after the conversion, so a failure is said in a box before it does; a closing
  // window alone would pass for a success.
  // The desktop's form (--ask FILE, the command of "Open with") asks before it replaces files and
  // keeps the window open to show what happened.
  const CommandLineFile file = FileOfCommandLine(args_);
  if (file.path.empty() || !FileExists(file.path)) return;
  const std::string& input = file.path;
  const Direction direction = DirectionForPath(input);
  if (file.ask) {
    if (const std::vector<std::string> existing = ExistingOutputs(direction, input);
        !existing.empty() && !platform::AskYesNo(ReplaceQuestion(existing))) {
      SetStatusText(KeptStatus(existing));
      return;
    }
  }
  const std::optional<ConvertResult> result = Convert(direction, input);
  if (result) ShowResult(*result);
  if (result && !result->Succeeded() && !errorShown_) ShowBox(true, result->status);
  if (!file.ask) ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
}

void TForm1::Open1Click() {
  const std::string filter = DialogFilter(kOpenFilter);
  std::string file = lastPath_;
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = filterIndex_;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // No check that the file exists: a typed name of a missing file reaches the driver, which
  // says that it cannot read it.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!::GetOpenFileNameA(&dialog)) return;  // cancelled: the status bar keeps its text
  filterIndex_ = dialog.nFilterIndex;
  lastPath_ = file.c_str();
  const Direction direction = DirectionForFilterIndex(static_cast<int>(dialog.nFilterIndex));
  if (const std::optional<ConvertResult> result = Convert(direction, lastPath_)) ShowResult(*result);
}

// Every dropped .shp or .gcp file is converted by its extension, as on the command line, and
// the window stays open.
void TForm1::DropFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::string path(::DragQueryFileA(drop, i, nullptr, 0), '\0');
    ::DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
    paths.push_back(std::move(path));
  }
  ::DragFinish(drop);
  const std::vector<std::string> files = DroppableFiles(paths);
  if (files.empty()) return;
  // The first failure is shown, as ConvertDroppedFiles reports it; when all completed, the
  // points of all of them.
  ConvertResult all;
  all.status = kSuccessfulFinish;
  std::optional<ConvertResult> firstFailure;
  for (const std::string& file : files) {
    std::optional<ConvertResult> result = Convert(DirectionForPath(file), file);
    if (!result) continue;
    all.points += result->points;
    if (!result->Succeeded() && !firstFailure) firstFailure = std::move(result);
  }
  ShowResult(firstFailure.value_or(std::move(all)));
}

}  // namespace
}  // namespace lodrin

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int show) {
  // The arguments as the C runtime split them (white space separates, double quotes group);
  // with the UTF-8 code page of the manifest they hold the names as users typed them.
  std::vector<std::string> args(__argv + (__argc > 0 ? 1 : 0), __argv + __argc);

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&controls);

  lodrin::TForm1 Form1(std::move(args));
  // Message boxes with one OK button, owned by the window, for the links; the conversions send
  // theirs to the window through its drivers. The shell's "open" for the links.
  lodrin::platform::SetMessageBoxHook([&Form1](lodrin::platform::MessageKind kind, const std::string& text) {
    Form1.ShowBox(kind == lodrin::platform::MessageKind::kError, text);
  });
  // The question of the desktop's form (--ask, the command line of "Open with"): Yes and No,
  // No the default, in the system's wide characters so that any file name shows as it is.
  lodrin::platform::SetQuestionHook([&Form1](const std::string& text) {
    const std::string shown = lodrin::DisplayText(text);
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, shown.c_str(), -1, nullptr, 0)), L'\0');
    if (!wide.empty())
      ::MultiByteToWideChar(CP_UTF8, 0, shown.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    return ::MessageBoxW(Form1.Handle(), wide.c_str(), L"Lodrin", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  });
  lodrin::platform::SetShellOpenHook([](const std::string& target) {
    const HINSTANCE result = ::ShellExecuteA(nullptr, "open", target.c_str(), "", "", SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
  });

  if (!Form1.Create(instance, show)) return 1;
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  // The program ends when its window closes, with exit code 0 whatever a conversion reported.
  return 0;
}
