// Finding and loading the window module, which the program needs only to show its window.
#pragma once

#include <string>
#include <vector>

namespace lodrin {

inline constexpr const char* kWindowModuleName = "lodrin-window.so";

using WindowEntry = int (*)(int* argc, char** argv);

// Where the module may lie, in the order tried: beside the program (the build folder), then in
// the installed module folder, which installedRelDir gives relative to the program's folder.
std::vector<std::string> WindowModuleCandidates(const std::string& programDir, const std::string& installedRelDir);

// Loads the module from the first candidate that exists (the program's folder is found from the
// system, not from argv[0] or the environment) and returns its entry point; nullptr with the
// reason in failure when there is none or it cannot be loaded.
WindowEntry LoadWindowEntry(std::string& failure);

}  // namespace lodrin
