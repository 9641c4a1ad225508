// The user-interface services the logic needs: a modal message box and the shell's "open".
// The window program installs Qt implementations; tests install recorders. Without an
// installed hook a message goes to stderr and the shell open fails.
#pragma once

#include <functional>
#include <string>

namespace lodrin::platform {

enum class MessageKind { kPlain, kError };

using MessageBoxHook = std::function<void(MessageKind kind, const std::string& text)>;
using ShellOpenHook = std::function<bool(const std::string& target)>;

void SetMessageBoxHook(MessageBoxHook hook);
void SetShellOpenHook(ShellOpenHook hook);

// Shows a modal message box with one OK button and returns once it is closed.
void ShowMessage(MessageKind kind, const std::string& text);
// Asks the shell to "open" a target (a web address, a mailto: link); true when it started.
bool ShellOpen(const std::string& target);

}  // namespace lodrin::platform
