// Small file-system and system services.
#pragma once

#include <string>

namespace lodrin::platform {

// True when path names an existing regular file (a directory does not count).
bool RegularFileExists(const std::string& path);

// True when both paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b);

// The system's message text for an error code.
std::string SystemMessage(int code);

}  // namespace lodrin::platform
