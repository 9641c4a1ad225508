// A point set as the table of its files: which files a format gives, the .cpg beside a set
// that keeps names, and the set put in place whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/io_hooks.h"
#include "shape/Shape.h"
#include "tests/dbase/run_command.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin {
namespace {

using testing::Capture;
using testing::ReadText;

// Whether a step's path is the file with this extension, or its temporary.
bool IsFileOf(const std::string& path, const std::string& ext) {
  return path.ends_with(ext) || path.find(ext + ".lodrin-") != std::string::npos;
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ShapeSetTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    platform::SetClockHook([] {
      return platform::LocalDate{testing::kTableYear, testing::kTableMonth, testing::kTableDay};
    });
  }
  void TearDown() override {
    platform::SetClockHook(nullptr);
    platform::SetIoFaultHook(nullptr);
  }

  // Writes a set of these names at path with format (and a projection when given).
  static bool WriteNamed(const std::string& path, const ShapeSetFormat& format,
                         const std::vector<std::string>& names, const std::string& projection = {}) {
    TShapeFile file;
    file.SetMode(ShapeFileMode::Write);
    file.SetShapeType(1);
    file.SetWriteFormat(format, projection);
    double x = 0;
    for (const std::string& name : names) file.AddPoint(ControlPoint{.name = name, .mapX = ++x, .mapY = 2 * x});
    return file.WriteFiles(path);
  }
};

ShapeSetFormat KeepingNames() {
  ShapeSetFormat format;
  format.keepNames = true;
  return format;
}

// The files of a set by format: the window's three, the .prj when a projection file is named,
// the .cpg when names are kept; each other table right after the table.
TEST_F(ShapeSetTest, FilesFollowTheFormat) {
  ShapeSetFormat prj;
  prj.prjPath = "wgs84.prj";
  ShapeSetFormat both = KeepingNames();
  both.prjPath = "wgs84.prj";
  ShapeSetFormat zColumns;
  zColumns.z = zColumns.allColumns = true;
  using R = SetFileRole;
  const struct {
    const char* name;
    ShapeSetFormat format;
    std::vector<SetFileRole> roles;
  } cases[] = {
      {"the window's set", ShapeSetFormat{}, {R::kMain, R::kIndex, R::kTable}},
      {"Z and columns", zColumns, {R::kMain, R::kIndex, R::kTable}},
      {"a projection", prj, {R::kMain, R::kIndex, R::kTable, R::kProjection}},
      {"names", KeepingNames(), {R::kMain, R::kIndex, R::kTable, R::kCodePage}},
      {"names and a projection", both, {R::kMain, R::kIndex, R::kTable, R::kProjection, R::kCodePage}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SetFile> files = ShapeSetFiles(File("pts.shp"), c.format);
    std::vector<SetFileRole> roles;
    for (const SetFile& file : files) roles.push_back(file.role);
    EXPECT_EQ(roles, c.roles);
    const bool names = c.format.keepNames;
    EXPECT_EQ(PathOfRole(files, SetFileRole::kCodePage), names ? File("pts.cpg") : "");
    EXPECT_EQ(PathOfRole(files, SetFileRole::kTable), File("pts.DBF"));
  }
  testing::WriteText(File("pts.Dbf"), "x");
  const std::vector<SetFile> files = ShapeSetFiles(File("pts.shp"), KeepingNames());
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[3].role, SetFileRole::kOtherTable);
  EXPECT_EQ(files[3].path, File("pts.Dbf"));
  EXPECT_EQ(files[4].role, SetFileRole::kCodePage);
}

// GDAL reads "UTF-8" and the numbers of the Windows code pages; "ANSI 1252" it would not.
TEST_F(ShapeSetTest, CodePageFileNamesTheCodePage) {
  const struct {
    unsigned codePage;
    const char* text;
  } cases[] = {{65001, "UTF-8"}, {1252, "1252"}, {1251, "1251"}, {1250, "1250"}, {932, "932"}, {936, "936"}};
  for (const auto& c : cases) EXPECT_EQ(CodePageFileText(c.codePage), c.text) << c.codePage;
#ifndef _WIN32
  EXPECT_EQ(platform::AnsiCodePage(), 65001u);  // names are UTF-8 here
#endif
}

// A set that keeps names gets a .cpg naming the code page of its names; every other set stays
// without one: the window's set is its three files.
TEST_F(ShapeSetTest, OnlyASetThatKeepsNamesHasACodePageFile) {
  ShapeSetFormat zColumns;
  zColumns.z = zColumns.allColumns = true;
  ShapeSetFormat all = zColumns;
  all.keepNames = true;
  const struct {
    const char* name;
    ShapeSetFormat format;
    std::vector<std::string> files;
  } cases[] = {
      {"the window's set", ShapeSetFormat{}, {"s.DBF", "s.shp", "s.shx"}},
      {"Z and columns", zColumns, {"s.DBF", "s.shp", "s.shx"}},
      {"names", KeepingNames(), {"s.DBF", "s.cpg", "s.shp", "s.shx"}},
      {"names, Z and columns", all, {"s.DBF", "s.cpg", "s.shp", "s.shx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = dir_.Path() / c.name;
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(WriteNamed((folder / "s.shp").string(), c.format, {"Müller", "P2"}));
    EXPECT_EQ(FolderNames(folder), c.files);
    if (c.format.keepNames) {
      EXPECT_EQ(ReadText((folder / "s.cpg").string()), CodePageFileText(platform::AnsiCodePage()));
#ifndef _WIN32
      EXPECT_EQ(ReadText((folder / "s.cpg").string()), "UTF-8");
#endif
    }
  }
}

// A failure at any step of the .cpg, or at putting a later file in place, leaves the earlier
// set, its .cpg included, as it was, and no file of the failed write behind.
TEST_F(ShapeSetTest, CodePageFailuresKeepTheEarlierSet) {
  const struct {
    const char* name;
    platform::IoStep step;
    const char* failing;
  } cases[] = {
      {"create", platform::IoStep::kCreate, ".cpg"}, {"write", platform::IoStep::kWrite, ".cpg"},
      {"close", platform::IoStep::kClose, ".cpg"},   {"replace", platform::IoStep::kRename, ".cpg"},
      {"replace the index after it", platform::IoStep::kRename, ".shx"},
      {"replace the main file after it", platform::IoStep::kRename, ".shp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = dir_.Path() / c.name;
    std::filesystem::create_directory(folder);
    const std::string base = (folder / "p").string();
    ASSERT_TRUE(WriteNamed(base + ".shp", KeepingNames(), {"OLD"}));
    testing::WriteText(base + ".cpg", "OLD");
    const auto before = [&] {
      std::vector<std::vector<std::uint8_t>> bytes;
      for (const char* ext : {".shp", ".shx", ".DBF", ".cpg"}) bytes.push_back(testing::ReadBytes(base + ext));
      return bytes;
    };
    const auto earlier = before();
    platform::SetIoFaultHook([&c](platform::IoStep step, const std::string& path) {
      return step == c.step && IsFileOf(path, c.failing) ? ENOSPC : 0;
    });
    TShapeFile file;
    file.SetMode(ShapeFileMode::Write);
    file.SetShapeType(1);
    file.SetWriteFormat(KeepingNames());
    file.AddPoint(ControlPoint{.name = "NEW1", .mapX = 1, .mapY = 2});
    file.AddPoint(ControlPoint{.name = "NEW2", .mapX = 3, .mapY = 4});
    EXPECT_FALSE(file.WriteFiles(base + ".shp"));
    platform::SetIoFaultHook(nullptr);
    EXPECT_EQ(file.LastError(), ENOSPC);
    EXPECT_EQ(file.WriteErrorFile(), base + c.failing);
    EXPECT_EQ(before(), earlier);
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"p.DBF", "p.cpg", "p.shp", "p.shx"}));
  }
}

// A set's files replace theirs table first and main file last: when the new .shp takes its
// name, every other file of the set is new already (the index holds the new records).
TEST_F(ShapeSetTest, MainFileReplacesItsNameLast) {
  ShapeSetFormat format = KeepingNames();
  format.prjPath = File("utm.prj");
  const std::string projection = "PROJCS[\"UTM 33N\"]";
  const std::string base = File("p");
  ASSERT_TRUE(WriteNamed(base + ".shp", format, {"OLD"}, projection));
  ASSERT_EQ(std::filesystem::file_size(base + ".shx"), 100u + 8u);
  std::vector<std::string> renamed;
  std::uintmax_t indexSizeAtMain = 0;
  platform::SetIoFaultHook([&](platform::IoStep step, const std::string& path) {
    if (step != platform::IoStep::kRename) return 0;
    renamed.push_back(path.substr(path.rfind('.')));
    if (path == base + ".shp") indexSizeAtMain = std::filesystem::file_size(base + ".shx");
    return 0;
  });
  ASSERT_TRUE(WriteNamed(base + ".shp", format, {"NEW1", "NEW2", "NEW3"}, projection));
  platform::SetIoFaultHook(nullptr);
  EXPECT_EQ(renamed, (std::vector<std::string>{".DBF", ".prj", ".cpg", ".shx", ".shp"}));
  EXPECT_EQ(indexSizeAtMain, 100u + 3u * 8u);
}

// GDAL and pyshp read names in any script from a set that keeps them: GDAL takes the .cpg's
// code page (without one it would not know the names' encoding), pyshp reads UTF-8.
class CodePagePeerTest : public ShapeSetTest {};

TEST_F(CodePagePeerTest, GdalAndPyshpReadNamesInAnyScript) {
  const bool gdal = testing::RunTool("/usr/bin/python3 -c 'from osgeo import ogr'") == 0;
  const bool pyshp = testing::RunTool("/usr/bin/python3 -c 'import shapefile'") == 0;
  if (!gdal && !pyshp) GTEST_SKIP() << "neither python3-gdal nor python3-pyshp installed";
  ASSERT_TRUE(WriteNamed(File("n.shp"), KeepingNames(), {"Müller", "Ωμέγα", "東京", "P4"}));
  if (gdal) {
    testing::WriteText(File("gdal.py"),
                       "import sys\nfrom osgeo import ogr\n"
                       "source = ogr.Open(sys.argv[1])\n"
                       "layer = source.GetLayer(0)\n"
                       "print(layer.GetMetadataItem('SOURCE_ENCODING', 'SHAPEFILE'), "
                       "layer.TestCapability(ogr.OLCStringsAsUTF8))\n"
                       "print(' '.join(f.GetField('NAME') for f in layer))\n");
    EXPECT_EQ(Capture("/usr/bin/python3 " + File("gdal.py") + " " + File("n.shp")),
              "UTF-8 True\nMüller Ωμέγα 東京 P4\n");
    const std::string info = Capture("ogrinfo -ro -al " + File("n.shp"));
    EXPECT_NE(info.find("NAME (String) = 東京"), std::string::npos) << info;
  }
  if (pyshp) {
    testing::WriteText(File("pyshp.py"),
                       "import sys, shapefile\n"
                       "print(' '.join(r[0] for r in shapefile.Reader(sys.argv[1]).records()))\n");
    EXPECT_EQ(Capture("/usr/bin/python3 " + File("pyshp.py") + " " + File("n.shp")), "Müller Ωμέγα 東京 P4\n");
  }
}

// What a .cpg says for a Windows code page other than UTF-8 (a program without the UTF-8
// manifest on a Western or Cyrillic Windows): GDAL turns the names of that code page into the
// right text. The names are given as the code page's bytes.
TEST_F(CodePagePeerTest, GdalReadsTheWindowsCodePagesAsNamed) {
  if (testing::RunTool("/usr/bin/python3 -c 'from osgeo import ogr'") != 0) GTEST_SKIP() << "python3-gdal not installed";
  testing::WriteText(File("gdal.py"),
                     "import sys\nfrom osgeo import ogr\n"
                     "source = ogr.Open(sys.argv[1])\n"
                     "print(' '.join(f.GetField('NAME') for f in source.GetLayer(0)))\n");
  const struct {
    unsigned codePage;
    std::string name;  // in that code page
    const char* read;  // as GDAL gives it, in UTF-8
  } cases[] = {{1252, "M\xFCller Stra\xDF" "e", "Müller Straße"}, {1251, "\xCC\xEE\xF1\xEA\xE2\xE0", "Москва"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    ASSERT_TRUE(WriteNamed(File("w.shp"), KeepingNames(), {c.name}));
    testing::WriteText(File("w.cpg"), CodePageFileText(c.codePage));
    EXPECT_EQ(Capture("/usr/bin/python3 " + File("gdal.py") + " " + File("w.shp")), std::string(c.read) + "\n");
  }
}

}  // namespace
}  // namespace lodrin
