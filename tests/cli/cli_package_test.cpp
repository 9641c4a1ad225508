// The Debian package: cpack makes it from the built tree into a scratch folder, its control
// data has a clean description of short lines and a real maintainer and no ldconfig call,
// dpkg-deb unpacks it into a scratch root, the unpacked tree holds stripped programs, a
// machine-readable copyright, the manual pages and the desktop integration (desktop entry, file
// types, icons), and the unpacked lodrin-convert converts a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/convert.h"
#include "app/main_form.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

// The width and height of a PNG file from its IHDR chunk; 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path.string());
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
      std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
    return {0, 0};
  auto big32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
  };
  return {big32(16), big32(20)};
}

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

  // Description lines fit 80 columns, as Debian's tools show them.
  for (const std::string& line : got) EXPECT_LE(line.size(), 80u) << line;
  // A real maintainer: the address the window's e-mail label shows.
  const ProcessResult maintainer = RunProgram("dpkg-deb", {"-f", deb.string(), "Maintainer"}, work, dir.Path());
  EXPECT_EQ(maintainer.out, "Lodrin project <" + std::string(kEmailAddress) + ">\n");
  // The window module is private to the program: no ldconfig in the maintainer scripts.
  const fs::path control = dir.Path() / "control";
  const ProcessResult controlFiles = RunProgram("dpkg-deb", {"-e", deb.string(), control.string()}, work, dir.Path());
  ASSERT_EQ(controlFiles.exitCode, 0) << controlFiles.err;
  for (const char* script : {"preinst", "postinst", "prerm", "postrm", "triggers"}) {
    if (fs::exists(control / script)) {
      EXPECT_EQ(ReadText((control / script).string()).find("ldconfig"), std::string::npos) << script;
    }
  }
  // The licence in Debian's machine-readable form.
  const fs::path copyright = root / "usr/share/doc/lodrin/copyright";
  ASSERT_TRUE(fs::exists(copyright));
  const std::string licence = ReadText(copyright.string());
  EXPECT_EQ(licence.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  for (const char* field : {"\nUpstream-Name: lodrin\n", "\nFiles: *\n", "\nCopyright: ", "\nLicense: "})
    EXPECT_NE(licence.find(field), std::string::npos) << field;
  // The web page goes in with the documentation, byte for byte, when a built one is there.
  const fs::path builtPage = LODRIN_WEB_PAGE_PATH;
  const fs::path packagedPage = root / "usr/share/doc/lodrin/lodrin.html";
  if (fs::exists(builtPage)) {
    ASSERT_TRUE(fs::exists(packagedPage)) << "no lodrin.html beside the documentation";
    EXPECT_EQ(ReadBytes(packagedPage.string()), ReadBytes(builtPage.string()));
  } else {
    EXPECT_FALSE(fs::exists(packagedPage)) << "a web page in the package, though none is built";
  }
  // Every program and module is stripped: no symbol table, no debug information.
  for (const auto& file : fs::recursive_directory_iterator(root)) {
    if (!file.is_regular_file()) continue;
    const std::vector<std::uint8_t> bytes = ReadBytes(file.path().string());
    if (bytes.size() < 4 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F') continue;
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find(std::string("\0.symtab\0", 9)), std::string::npos) << file.path() << " has a symbol table";
    EXPECT_EQ(text.find(".debug_info"), std::string::npos) << file.path() << " has debug information";
  }

  const fs::path convert = root / "usr/bin/lodrin-convert";
  ASSERT_TRUE(fs::exists(convert));

  // The manual page, compressed without a name or time stamp inside (bytes 4 to 7 the time, byte
  // 3 the flags), and unpacked the page of the sources.
  const fs::path manPage = root / "usr/share/man/man1/lodrin-convert.1.gz";
  const std::string source = ReadText((fs::path(SourceDir()) / "docs/lodrin-convert.1").string());
  if (fs::exists(manPage)) {
    const std::vector<std::uint8_t> gz = ReadBytes(manPage.string());
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(gz[0], 0x1F);
    EXPECT_EQ(gz[1], 0x8B);
    EXPECT_EQ(gz[3], 0) << "a name or other extra in the gzip header";
    EXPECT_EQ(std::vector<std::uint8_t>(gz.begin() + 4, gz.begin() + 8), std::vector<std::uint8_t>(4, 0))
        << "a time stamp in the gzip header";
    const ProcessResult page = RunProgram("gzip", {"-dc", manPage.string()}, work, dir.Path());
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.out, source);
  } else {
    // Built where gzip is missing: the page as it is.
    const fs::path plain = root / "usr/share/man/man1/lodrin-convert.1";
    ASSERT_TRUE(fs::exists(plain)) << "no manual page lodrin-convert(1) in the package";
    EXPECT_EQ(ReadText(plain.string()), source);
  }
  if (LODRIN_PACKAGE_HAS_WINDOW) {
    EXPECT_TRUE(fs::exists(root / "usr/bin/lodrin"));
    // The desktop entry opens the file it is given and names the two file types, which the
    // package declares for the shared MIME database.
    const fs::path desktop = root / "usr/share/applications/lodrin.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    // It opens GCP files in the asking form of the command line; shape files belong to GIS
    // programs, and a type listed here would make Lodrin their default wherever no other
    // program lists it. Exactly one of the desktop menus' main categories.
    bool execWithFile = false, mimeTypes = false;
    int mainCategories = -1;
    std::istringstream entry(ReadText(desktop.string()));
    for (std::string line; std::getline(entry, line);) {
      if (line.rfind("Exec=", 0) == 0) execWithFile = line == "Exec=lodrin --ask %f";
      if (line.rfind("MimeType=", 0) == 0)
        mimeTypes = line.find("application/x-gcp;") != std::string::npos &&
                    line.find("application/x-esri-shape") == std::string::npos;
      if (line.rfind("Categories=", 0) == 0) {
        mainCategories = 0;
        std::istringstream list(line.substr(11));
        for (std::string category; std::getline(list, category, ';');)
          for (const char* main : {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics",
                                   "Network", "Office", "Science", "Settings", "System", "Utility"})
            if (category == main) ++mainCategories;
      }
    }
    EXPECT_TRUE(execWithFile) << ReadText(desktop.string());
    EXPECT_TRUE(mimeTypes) << ReadText(desktop.string());
    EXPECT_EQ(mainCategories, 1) << ReadText(desktop.string());
    // The page lodrin(1) that lodrin-convert(1) points to, compressed like it.
    const fs::path windowPage = root / "usr/share/man/man1/lodrin.1.gz";
    const std::string windowSource = ReadText((fs::path(SourceDir()) / "docs/lodrin.1").string());
    if (fs::exists(windowPage)) {
      const ProcessResult page = RunProgram("gzip", {"-dc", windowPage.string()}, work, dir.Path());
      ASSERT_EQ(page.exitCode, 0) << page.err;
      EXPECT_EQ(page.out, windowSource);
    } else {
      ASSERT_TRUE(fs::exists(root / "usr/share/man/man1/lodrin.1")) << "no manual page lodrin(1) in the package";
    }
    const fs::path mime = root / "usr/share/mime/packages/lodrin-mime.xml";
    ASSERT_TRUE(fs::exists(mime));
    const std::string types = ReadText(mime.string());
    EXPECT_NE(types.find("<mime-type type=\"application/x-gcp\">"), std::string::npos) << types;
    EXPECT_NE(types.find("<glob pattern=\"*.gcp\"/>"), std::string::npos) << types;
    EXPECT_NE(types.find("<mime-type type=\"application/x-esri-shape\">"), std::string::npos) << types;
    EXPECT_NE(types.find("<glob pattern=\"*.shp\"/>"), std::string::npos) << types;
    // The icon at each size in its own folder, a PNG of that many pixels each way.
    for (const std::uint32_t size : {32u, 48u, 128u, 256u}) {
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      const fs::path icon = root / "usr/share/icons/hicolor" / folder / "apps/lodrin.png";
      ASSERT_TRUE(fs::exists(icon)) << icon;
      EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }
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
