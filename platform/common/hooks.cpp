// The test and user-interface hooks, the same on every system: the io fault hook, the clock
// hook, and the message box, question and shell hooks with their fallbacks.
#include <iostream>
#include <utility>

#include "platform/clock.h"
#include "platform/common/io_hooks_internal.h"
#include "platform/io_hooks.h"
#include "platform/ui_hooks.h"

namespace lodrin::platform {

namespace {
IoFaultHook& FaultHook() {
  static IoFaultHook hook;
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
QuestionHook& AskHook() {
  static QuestionHook hook;
  return hook;
}
}  // namespace

namespace detail {
bool g_fault_hook_installed = false;

int AskFaultHook(IoStep step, const std::string& path) {
  const auto& hook = FaultHook();
  return hook ? hook(step, path) : 0;
}

std::function<LocalDate()>& ClockHook() {
  static std::function<LocalDate()> hook;
  return hook;
}
}  // namespace detail

void SetIoFaultHook(IoFaultHook hook) {
  detail::g_fault_hook_installed = static_cast<bool>(hook);
  FaultHook() = std::move(hook);
}

void SetClockHook(std::function<LocalDate()> hook) { detail::ClockHook() = std::move(hook); }

void SetMessageBoxHook(MessageBoxHook hook) { MessageHook() = std::move(hook); }
void SetShellOpenHook(ShellOpenHook hook) { ShellHook() = std::move(hook); }
void SetQuestionHook(QuestionHook hook) { AskHook() = std::move(hook); }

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

bool AskYesNo(const std::string& text) {
  const auto& hook = AskHook();
  return hook ? hook(text) : false;
}

bool ShellOpen(const std::string& target) {
  const auto& hook = ShellHook();
  return hook ? hook(target) : false;
}

}  // namespace lodrin::platform
