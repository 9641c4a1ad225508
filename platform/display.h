// Whether the window program could show a window: the display server that the window toolkit
// would connect to answers. Checked before the toolkit starts, since the toolkit ends the
// process when it cannot open its display. An X display counts only when it completes the X
// connection setup (with the Xauthority cookie) within two seconds; the whole probe never takes
// longer than that.
#pragma once

#include <string>

namespace lodrin::platform {

enum class DisplayState {
  kHeadless,     // no display is named, or a platform that shows nothing is asked for
  kUnreachable,  // a display is named but no display server answers there in time
  kAvailable,
};

// what receives the display that was looked for (e.g. "DISPLAY=:99"), for messages.
DisplayState ProbeDisplay(std::string& what);

}  // namespace lodrin::platform
