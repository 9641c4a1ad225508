// File-name patterns on the command line of a Windows program. cmd.exe and PowerShell pass
// `*.shp` to the program as typed, so the program expands it itself, as Windows programs do.
#pragma once

#include <string>
#include <vector>

namespace lodrin::platform {

// Each argument that holds '*' or '?' in its last element becomes the files of its folder whose
// names match it, sorted by name without regard to letter case ('*' any run of characters, '?'
// one character, letter case ignored; folders do not match). A pattern that matches nothing is
// kept as typed, so that it is reported as a missing file. '*' and '?' cannot be part of a
// Windows file name, so an argument holding them names no file as it stands.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& args);

// True when name matches pattern under the rule above.
bool MatchesWildcard(const std::wstring& name, const std::wstring& pattern);

}  // namespace lodrin::platform
