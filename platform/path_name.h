// Where the last element of a path starts: the one rule for every place that splits a path into
// its folder and its name.
//
// A delimiter ends a folder: '/' on every system; on Windows also '\' and a drive's ':'
// ("c:x.shp" is x.shp in drive c's working folder). On POSIX systems '\' and ':' are ordinary
// characters of a file name ("survey 10:30.shp" is one file in the working folder), so the name
// of a file, the folder its temporary files go to and the folder listed for its spellings follow
// the system the program runs on: FileNameOf("a\\b.shp") is "a\\b.shp" on POSIX systems and
// "b.shp" on Windows.
//
// The extension of a path is the one thing that counts the delimiters of every system wherever
// it runs (NameStartOnAnySystem): an extension never reaches back over what either system takes
// for a folder ("dir.d\\x" has none), and one path gives the same output names everywhere. As
// the Windows delimiters include the POSIX one, the extension always lies inside the last
// element.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lodrin::platform {

enum class PathStyle {
  kPosix,    // '/'
  kWindows,  // '/', '\' and ':'
};

// The style of the system the program runs on (its backend sets it).
extern const PathStyle kHostPathStyle;

constexpr std::string_view PathDelimiters(PathStyle style) {
  return style == PathStyle::kWindows ? std::string_view("/\\:") : std::string_view("/");
}

// The index at which the last element of path starts: after its last delimiter, 0 when it has
// none, path.size() when it ends in one.
constexpr std::size_t NameStart(std::string_view path, PathStyle style) {
  const std::size_t delimiter = path.find_last_of(PathDelimiters(style));
  return delimiter == std::string_view::npos ? 0 : delimiter + 1;
}

// The last element by the rule of the system the program runs on.
inline std::size_t NameStart(std::string_view path) {
  return NameStart(path, kHostPathStyle);
}

// The last element by the delimiters of every system: where the extension rule looks.
constexpr std::size_t NameStartOnAnySystem(std::string_view path) {
  return NameStart(path, PathStyle::kWindows);
}

// The last element of a path, after its folder: "a/b.shp" gives "b.shp"; empty for "a/".
inline std::string FileNameOf(const std::string& path) {
  return path.substr(NameStart(path));
}

}  // namespace lodrin::platform
