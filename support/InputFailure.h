// Why an input file could not be read, said the same way whatever its format: what stands at
// its name when it is no file, the system's reason when it cannot be opened, that it is empty,
// or the line reader's own word (a file changed meanwhile, an encoding that is not read).
#pragma once

#include <string>
#include <string_view>

#include "support/PointStream.h"

namespace lodrin {

// What stands at a name that is no regular file, as a message says it: "a folder, not a file",
// "a FIFO, not a regular file"; empty for a regular file or nothing at all.
std::string NotAFile(const std::string& path);

// kind names the format ("GCP file"); reason is what the reader raised. The status reads
// "Cannot read the <kind>: <path> does not exist", "...: <path> is a folder, not a file",
// "Cannot read the <kind> <path>: Permission denied", "...: it is empty", and so on.
PointsFailure InputReadFailure(std::string_view kind, const std::string& path, std::string_view reason);

}  // namespace lodrin
