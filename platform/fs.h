// Small file-system and system services.
#pragma once

#include <string>
#include <vector>

namespace lodrin::platform {

// True when path names an existing regular file (a directory does not count).
bool RegularFileExists(const std::string& path);

// True when both paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b);

// True when anything stands at the name: a file, a folder, a device, or a link (also one that
// leads nowhere). A name the system cannot look at counts too.
bool AnythingAt(const std::string& path);

// True when path names an existing folder (also through links).
bool FolderExists(const std::string& path);

// The last element of a path, after its folder ("a/b.shp" -> "b.shp"; on Windows also after
// '\\' and a drive's colon).
std::string FileNameOf(const std::string& path);

// The names in a folder, without "." and ".."; dir is empty for the working folder or ends in
// its separator. Returns 0 or the system's error code.
int ListFolder(const std::string& dir, std::vector<std::string>& names);

// The absolute, normalised form of a path, for telling whether two names that lead to no
// existing file would be the same file: on Windows in one letter case, as its file systems
// ignore case.
std::string NormalPathKey(const std::string& path);

// The system's message text for an error code.
std::string SystemMessage(int code);

}  // namespace lodrin::platform
