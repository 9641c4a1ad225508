// The user-interface services the logic needs: a modal message box, a Yes/No question and the
// shell's "open". The window programs install Qt or Win32 implementations; tests install
// recorders. Without an installed hook a message goes to stderr, a question is answered No
// (nobody could answer it) and the shell open fails.
#pragma once

#include <functional>
#include <string>

namespace lodrin::platform {

enum class MessageKind { kPlain, kError };

// Where a piece of code sends the messages it has for the user: a conversion takes one with the
// call (the window's message box, the command line's stderr, a test's capture).
using MessageSink = std::function<void(MessageKind kind, const std::string& text)>;
using MessageBoxHook = MessageSink;
using ShellOpenHook = std::function<bool(const std::string& target)>;
using QuestionHook = std::function<bool(const std::string& text)>;

void SetMessageBoxHook(MessageBoxHook hook);
void SetShellOpenHook(ShellOpenHook hook);
void SetQuestionHook(QuestionHook hook);

// Shows a modal message box with one OK button and returns once it is closed.
void ShowMessage(MessageKind kind, const std::string& text);
// Asks a question in a modal box with Yes and No (No the default button); true for Yes. False
// at once when no question hook is installed.
bool AskYesNo(const std::string& text);
// Asks the shell to "open" a target (a web address, a mailto: link); true when it started.
bool ShellOpen(const std::string& target);

}  // namespace lodrin::platform
