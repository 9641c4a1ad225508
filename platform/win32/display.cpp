#include "platform/display.h"

namespace lodrin::platform {

// A Windows program runs on a desktop of its session: there is always one to show a window on.
DisplayState ProbeDisplay(std::string& what) {
  what.clear();
  return DisplayState::kAvailable;
}

}  // namespace lodrin::platform
