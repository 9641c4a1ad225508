// The Debian package: cpack makes it from the built tree into a scratch folder, its control
// data has a clean description, dpkg-deb unpacks it into a scratch root, and the unpacked
// lodrin-convert converts a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

TEST(CliPackage, DebianPackageHoldsBothProgramsAndConverts) {
  if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "dpkg-deb is missing";
  const fs::path build = LODRIN_BUILD_DIR;
  if (!fs::exists(build / "CPackConfig.cmake")) GTEST_SKIP() << "no CPackConfig.cmake in the build folder";

  TempDir dir;
  const fs::path packages = dir.Path() / "packages";
  const fs::path root = dir.Path() / "root";
  const fs::path work = dir.Path() / "work";
  fs::create_directories(work);
  const ProcessResult packed = RunProgram(
      LODRIN_CPACK_COMMAND, {"-G", "DEB", "--config", (build / "CPackConfig.cmake").string(), "-B", packages.string()},
      build, dir.Path());
  ASSERT_EQ(packed.exitCode, 0) << packed.out << packed.err;

  fs::path deb;
  for (const auto& entry : fs::directory_iterator(packages))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << packed.out;
  const ProcessResult unpacked = RunProgram("dpkg-deb", {"-x", deb.string(), root.string()}, work, dir.Path());
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;

  // The description: the summary line, then the long text, none of whose lines starts with
  // the ';' that joining a CMake list leaves.
  const ProcessResult description = RunProgram("dpkg-deb", {"-f", deb.string(), "Description"}, work, dir.Path());
  ASSERT_EQ(description.exitCode, 0) << description.err;
  std::istringstream lines(description.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_GE(got.size(), 2u) << description.out;
  EXPECT_EQ(got[0], "Convert ESRI shape files to GCP text files and back");
  for (const std::string& line : got) {
    const std::size_t text = line.find_first_not_of(' ');
    EXPECT_TRUE(text == std::string::npos || line[text] != ';') << line;
  }

  const fs::path convert = root / "usr/bin/lodrin-convert";
  ASSERT_TRUE(fs::exists(convert));
  if (LODRIN_PACKAGE_HAS_WINDOW) {
    EXPECT_TRUE(fs::exists(root / "usr/bin/lodrin"));
    EXPECT_TRUE(fs::exists(root / "usr/share/applications/lodrin.desktop"));
    EXPECT_TRUE(fs::exists(root / "usr/share/icons/hicolor/32x32/apps/lodrin.png"));
#ifdef LODRIN_WINDOW_MODULE_RELDIR
    // The window module where the installed program looks for it, relative to its own folder.
    EXPECT_TRUE(fs::is_regular_file(root / "usr/bin" / LODRIN_WINDOW_MODULE_RELDIR / "lodrin-window.so"));
#endif
  }

  for (const char* ext : {".shp", ".shx"})
    fs::copy_file(fs::path(SourceDir()) / "examples" / (std::string("roads") + ext), work / (std::string("roads") + ext));
  const ProcessResult run = RunProgram(convert.string(), {"--verbose", "roads.shp"}, work, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "roads.shp -> roads.gcp: 14 points\n");
  const std::string reference = (dir.Path() / "reference.gcp").string();
  ASSERT_EQ(ConvertShapeToGcp((work / "roads.shp").string(), reference), kSuccessfulFinish);
  EXPECT_EQ(ReadBytes((work / "roads.gcp").string()), ReadBytes(reference));
}

}  // namespace
}  // namespace lodrin::testing
