// Small file-system and system services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_name.h"

namespace lodrin::platform {

// True when path names an existing regular file (a directory does not count).
bool RegularFileExists(const std::string& path);

// What tells an existing file from every other: its volume (device) and its number there. Every
// name of a file (links, and on Windows other letter cases) gives the same identity.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  // "volume:index", as a key.
  std::string Text() const { return std::to_string(volume) + ":" + std::to_string(index); }
};

// The identity of the file or folder path leads to (through links); nothing when there is none
// or it cannot be looked at.
std::optional<FileIdentity> ExistingFileIdentity(const std::string& path);

// True when both paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b);

// True when anything stands at the name: a file, a folder, a device, or a link (also one that
// leads nowhere). A name the system cannot look at counts too.
bool AnythingAt(const std::string& path);

// True when path names an existing folder (also through links).
bool FolderExists(const std::string& path);

// The names in a folder, without "." and ".."; dir is empty for the working folder or ends in
// its separator. Returns 0 or the system's error code.
int ListFolder(const std::string& dir, std::vector<std::string>& names);

// The absolute, normalised form of a path, for telling whether two names that lead to no
// existing file would be the same file: on Windows in one letter case, as its file systems
// ignore case.
std::string NormalPathKey(const std::string& path);

// The system's message text for an error code.
std::string SystemMessage(int code);

// True when the process's standard error goes to a terminal (on Windows a console window; a
// file, a pipe or the NUL device is none).
bool StderrIsTerminal();

}  // namespace lodrin::platform
