// Wildcards through FindFirstFileExW over the folder of the pattern. The system also matches a
// pattern against a file's short 8.3 name (`*.shp` finds `a.shpx`, whose short name is
// `A~1.SHP`), so each long name found is matched again here.
#include "platform/win32/wildcards.h"

#include <windows.h>

#include <algorithm>

#include "platform/path_name.h"
#include "platform/win32/wide.h"

namespace lodrin::platform {

namespace {

// CharUpperBuffW works in place on a counted length, so the text keeps its size and needs no
// terminator; empty text skips the call.
std::wstring Upper(std::wstring text) {
  if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Compares characters exactly, so both texts must come in one letter case. When a character fails
// after a '*', the scan returns to that '*' and lets it take one more character. Name `ABAC` with
// pattern `*AC`: the first try matches `A` and fails at `B`, the retry from index 1 fails at once,
// and the one from index 2 fits `AC`.
bool Matches(std::wstring_view name, std::wstring_view pattern) {
  // Backtracking to the last '*': linear in practice, and never recursive.
  std::size_t n = 0, p = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // The name is used up here, so any pattern left after trailing stars asks for a character that
  // is not there: `A*` matches `A`, `A?` does not.
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(const std::wstring& name, const std::wstring& pattern) {
  return Matches(Upper(name), Upper(pattern));
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  for (const std::string& arg : args) {
    const std::size_t nameAt = NameStart(arg);
    if (arg.find_first_of("*?", nameAt) == std::string::npos) {
      expanded.push_back(arg);
      continue;
    }
    const std::string folder = arg.substr(0, nameAt);
    const std::wstring pattern = detail::Wide(arg.substr(nameAt));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(detail::WidePath(arg).c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A failed search leaves names empty, so the argument is kept as typed, just as when every
    // name found is rejected.
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && MatchesWildcard(found.cFileName, pattern))
          names.emplace_back(found.cFileName);
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    if (names.empty()) {
      expanded.push_back(arg);
      continue;
    }
    // Sorts within one argument only: the arguments keep their order, and a file matched by two
    // patterns appears twice.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
      return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    for (const std::wstring& name : names) expanded.push_back(folder + detail::Utf8(name));
  }
  return expanded;
}

}  // namespace lodrin::platform
