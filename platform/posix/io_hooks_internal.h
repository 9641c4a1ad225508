#pragma once

#include <string>

#include "platform/io_hooks.h"

namespace lodrin::platform::detail {

// Whether a fault hook is installed: the check on every write costs no call without one.
extern bool g_fault_hook_installed;

// Asks the installed fault hook about one step.
int AskFaultHook(IoStep step, const std::string& path);

// Asks the installed fault hook about one step; 0 when there is none.
inline int Fault(IoStep step, const std::string& path) {
  return g_fault_hook_installed ? AskFaultHook(step, path) : 0;
}

}  // namespace lodrin::platform::detail
