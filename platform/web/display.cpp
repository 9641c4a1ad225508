// A web page has no display server of its own: nothing of the window program runs there.
#include "platform/display.h"

namespace lodrin::platform {

DisplayState ProbeDisplay(std::string& what) {
  what = "a web page";
  return DisplayState::kHeadless;
}

}  // namespace lodrin::platform
