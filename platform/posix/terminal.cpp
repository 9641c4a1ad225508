// Whether stderr is a terminal, where a progress bar may redraw its line.
#include <unistd.h>

#include "platform/fs.h"

namespace lodrin::platform {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace lodrin::platform
