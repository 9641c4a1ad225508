// The rule for a path's last element, in both styles (a pure function, so both run on every
// system), and the answer of the system the tests run on.
#include "platform/path_name.h"

#include <gtest/gtest.h>

#include <string>

namespace lodrin::platform {
namespace {

struct Case {
  const char* path;
  const char* posix;    // the last element on a POSIX system
  const char* windows;  // the last element on Windows
};
constexpr Case kCases[] = {
    {"a/b.shp", "b.shp", "b.shp"},
    {"a\\b.shp", "a\\b.shp", "b.shp"},
    {"c:x.shp", "c:x.shp", "x.shp"},
    {"C:\\maps\\roads.shp", "C:\\maps\\roads.shp", "roads.shp"},
    {"survey 10:30.shp", "survey 10:30.shp", "30.shp"},
    {"dir.d/x", "x", "x"},
    {"dir.d\\x", "dir.d\\x", "x"},
    {"a/b\\c.gcp", "b\\c.gcp", "c.gcp"},
    {"a\\b/c.gcp", "c.gcp", "c.gcp"},
    {"/abs/x.gcp", "x.gcp", "x.gcp"},
    {"x", "x", "x"},
    {"a/", "", ""},
    {"a\\", "a\\", ""},
    {"/", "", ""},
    {"", "", ""},
};

TEST(PathNameTest, LastElementInEachStyle) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path;
    EXPECT_EQ(path.substr(NameStart(path, PathStyle::kPosix)), c.posix);
    EXPECT_EQ(path.substr(NameStart(path, PathStyle::kWindows)), c.windows);
    // The extension rule counts the delimiters of both systems.
    EXPECT_EQ(path.substr(NameStartOnAnySystem(path)), c.windows);
  }
}

TEST(PathNameTest, FileNameOfFollowsTheSystem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNameOf(c.path), kHostPathStyle == PathStyle::kWindows ? c.windows : c.posix);
    EXPECT_EQ(NameStart(c.path), NameStart(c.path, kHostPathStyle));
  }
}

}  // namespace
}  // namespace lodrin::platform
