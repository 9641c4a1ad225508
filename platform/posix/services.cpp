// Hooks, the clock, file tests and message texts.
#include <sys/stat.h>

#include <ctime>
#include <iostream>
#include <system_error>
#include <utility>

#include "io_hooks_internal.h"
#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/io_hooks.h"
#include "platform/ui_hooks.h"

namespace lodrin::platform {

namespace {
IoFaultHook& FaultHook() {
  static IoFaultHook hook;
  return hook;
}
std::function<LocalDate()>& ClockHook() {
  static std::function<LocalDate()> hook;
  return hook;
}
MessageBoxHook& MessageHook() {
  static MessageBoxHook hook;
  return hook;
}
ShellOpenHook& ShellHook() {
  static ShellOpenHook hook;
  return hook;
}
}  // namespace

namespace detail {
bool g_fault_hook_installed = false;

int AskFaultHook(IoStep step, const std::string& path) {
  const auto& hook = FaultHook();
  return hook ? hook(step, path) : 0;
}
}  // namespace detail

void SetIoFaultHook(IoFaultHook hook) {
  detail::g_fault_hook_installed = static_cast<bool>(hook);
  FaultHook() = std::move(hook);
}

LocalDate Today() {
  if (const auto& hook = ClockHook()) return hook();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetClockHook(std::function<LocalDate()> hook) { ClockHook() = std::move(hook); }

bool RegularFileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string SystemMessage(int code) {
  if (code == kNotOpen) return "File not open";
  return std::error_code(code, std::generic_category()).message();
}

void SetMessageBoxHook(MessageBoxHook hook) { MessageHook() = std::move(hook); }
void SetShellOpenHook(ShellOpenHook hook) { ShellHook() = std::move(hook); }

void ShowMessage(MessageKind kind, const std::string& text) {
  if (const auto& hook = MessageHook()) {
    hook(kind, text);
    return;
  }
  // One line on stderr: the line break of a box's text (a CR) would make a terminal write the
  // rest over its start.
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::cerr << line << '\n';
}

bool ShellOpen(const std::string& target) {
  const auto& hook = ShellHook();
  return hook ? hook(target) : false;
}

}  // namespace lodrin::platform
