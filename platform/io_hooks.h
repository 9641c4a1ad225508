// A test seam of the byte and text file layer: before each system step the hook may answer a
// system error code, which the step then returns as if the system had refused it.
#pragma once

#include <functional>
#include <string>

namespace lodrin::platform {

// kRename: an output written under a temporary name replaces its final name (the path is
// the final file's).
enum class IoStep { kOpen, kCreate, kWrite, kSeek, kClose, kRename };

// Return 0 to let the step run, or an error code (e.g. ENOSPC) to fail it.
using IoFaultHook = std::function<int(IoStep step, const std::string& path)>;

void SetIoFaultHook(IoFaultHook hook);

}  // namespace lodrin::platform
