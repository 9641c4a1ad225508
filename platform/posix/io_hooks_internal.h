#pragma once

#include <string>

#include "platform/io_hooks.h"

namespace lodrin::platform::detail {

// Asks the installed fault hook about one step; 0 when there is none.
int Fault(IoStep step, const std::string& path);

}  // namespace lodrin::platform::detail
