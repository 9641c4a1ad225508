// The web build's terminal test: the module has no terminal, its streams go to the page.
#include "platform/fs.h"

namespace lodrin::platform {

// emscripten's stderr counts as a terminal device, but its lines go to the page or to node's
// stream line by line: a bar drawn with carriage returns would show as many lines.
bool StderrIsTerminal() { return false; }

}  // namespace lodrin::platform
