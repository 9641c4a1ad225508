// What the backends share of the hooks: the io fault hook asked before each system step, and
// the clock hook that Today answers from when one is installed.
#pragma once

#include <functional>
#include <string>

#include "platform/clock.h"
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

// The installed clock hook; empty when Today reads the system's clock.
std::function<LocalDate()>& ClockHook();

}  // namespace lodrin::platform::detail
