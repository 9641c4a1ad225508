// The format registry: every answer about a format comes from its row, and the rows give the
// answers the command line has always had.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "formats/FormatRegistry.h"

namespace lodrin {
namespace {

using enum PointFormat;

TEST(FormatRegistry, RowsFollowTheEnumAndNameTheirFormats) {
  for (const FormatRow& row : FormatRows()) {
    SCOPED_TRACE(std::string(row.name));
    // Compares addresses, so the lookup must hand back this very row: a second row for the same
    // format would fail here.
    EXPECT_EQ(&RowOf(row.format), &row);
    EXPECT_FALSE(row.kind.empty());
    ASSERT_NE(row.makeSource, nullptr);
    // An empty ending marks a format that can be read but not written: such a row has no sink
    // maker, and MakeSink answers null for it.
    EXPECT_EQ(row.makeSink == nullptr, row.ending.empty());
    EXPECT_EQ(MakeSink(row.format, "x", FormatOptions{}) == nullptr, row.ending.empty());
    EXPECT_NE(MakeSource(row.format, "x", FormatOptions{}), nullptr);
  }
  // The second separator goes before the last name only. kGdalXml is not listed, as it is reached
  // through the path instead.
  EXPECT_EQ(FormatNames(", ", " or "), "gcp, shp, points, gdal, odm or csv");
  EXPECT_EQ(FormatNames("|", "|"), "gcp|shp|points|gdal|odm|csv");
}

TEST(FormatRegistry, NamesExtensionsAndFrom) {
  struct Case {
    std::string_view text;
    std::optional<PointFormat> byName;
    std::optional<PointFormat> byPath;
  };
  const Case cases[] = {
      {"gcp", kGcp, std::nullopt},       {"GDAL", kGdal, std::nullopt},   {"Csv", kCsv, std::nullopt},
      {"a.SHP", std::nullopt, kShp},     {"a.b.Gcp", std::nullopt, kGcp}, {"x.points", std::nullopt, kPoints},
      {"s.vrt", std::nullopt, kGdalXml}, {"s.tif.aux.xml", std::nullopt, kGdalXml},
      {"l.txt", std::nullopt, std::nullopt}, {"v.gcps.txt", std::nullopt, std::nullopt},
      {"noext", std::nullopt, std::nullopt}, {"vrt", std::nullopt, std::nullopt},
  };
  // Both lookups ignore letter case. A path needs a dot before its extension, so "vrt" alone gives
  // nothing, and .txt settles no format, not even after ".gcps".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(FormatOfName(c.text), c.byName);
    EXPECT_EQ(FormatOfPath(c.text), c.byPath);
  }
  // Only the two GDAL forms give way to the path, in both directions: .xml selects kGdalXml, .txt
  // selects kGdal. Any other format named stands, whatever the extension.
  EXPECT_EQ(FormatFrom(kGdal, "a.xml"), kGdalXml);
  EXPECT_EQ(FormatFrom(kGdal, "a.txt"), kGdal);
  EXPECT_EQ(FormatFrom(kGdalXml, "a.txt"), kGdal);
  EXPECT_EQ(FormatFrom(kGcp, "a.shp"), kGcp);
  EXPECT_EQ(FormatFrom(kOdm, "a.xml"), kOdm);
}

TEST(FormatRegistry, TargetsOutputsAndCoordinateSystems) {
  struct Case {
    PointFormat format;
    PointFormat defaultTarget;
    bool statesCrs;
    std::string_view output;  // of "d/scan.tif.aux.xml"
  };
  const Case cases[] = {
      {kGcp, kShp, false, "d/scan.tif.gcp"},           {kShp, kGcp, true, "d/scan.tif.shp"},
      {kPoints, kGcp, true, "d/scan.tif.points"},      {kGdal, kGcp, true, "d/scan.tif.gcps.txt"},
      {kGdalXml, kGcp, true, "d/scan.tif"},            {kOdm, kGcp, true, "d/scan.tif.gcp_list.txt"},
      {kCsv, kGcp, false, "d/scan.tif.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FormatKind(c.format)));
    EXPECT_EQ(DefaultTarget(c.format), c.defaultTarget);
    EXPECT_EQ(StatesCoordinateSystem(c.format), c.statesCrs);
    // The stem "d/scan.tif" loses .aux.xml as a whole, then takes the format's ending; kGdalXml
    // has none, so the bare stem remains.
    EXPECT_EQ(OutputPathOf(c.format, "d/scan.tif.aux.xml"), c.output);
  }
  // Two-part endings go whole, in any letter case, otherwise just the last extension. ".aux.xml"
  // keeps ".aux", since removing both parts would leave no name, and dots in a directory name
  // don't count.
  const std::pair<std::string_view, std::string_view> stems[] = {
      {"survey.gcps.txt", "survey"}, {"a/list.GCP_LIST.TXT", "a/list"}, {"x.y.gcp", "x.y"},
      {".aux.xml", ".aux"},          {"d.gcps.txt/f", "d.gcps.txt/f"},  {"plain", "plain"},
  };
  for (const auto& [path, stem] : stems) EXPECT_EQ(StemOf(path), stem) << path;
}

}  // namespace
}  // namespace lodrin
