/*
 * Checks how coordinate system texts are told apart and converted, using literal strings and no
 * files. The UTM 33N WKT is shared by two tests: it must yield its EPSG code, count as WKT and be
 * refused as an ODM form.
 */
#include "text/CrsText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lodrin {
namespace {

// Four inner codes (7030, 6326, 4326, 9001) come before the outermost 32633, so a search taking
// the first match would return 7030.
constexpr const char* kUtm33Wkt1 =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"central_meridian\",15],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],"
    "AUTHORITY[\"EPSG\",\"32633\"]]";

TEST(CrsTextTest, EpsgCodeIsTheOutermostElementsOwn) {
  struct Case {
    std::string wkt;
    std::optional<int> code;
  } cases[] = {
      {kUtm33Wkt1, 32633},
      // ESRI's .prj WKT names no authority: only the parts' codes would be found, and they are not its own.
      {"PROJCS[\"X\",GEOGCS[\"G\",AUTHORITY[\"EPSG\",\"4326\"]],UNIT[\"m\",1]]", std::nullopt},
      {"GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],"
       "CS[ellipsoidal,2],ID[\"EPSG\",4326]]",
       4326},
      // A quoted name holding the keyword and brackets is no element.
      {"GEOGCS[\"AUTHORITY[\"\"EPSG\"\",\"\"1\"\"]\",AUTHORITY[\"EPSG\",\"4258\"]]", 4258},
      {"GEOGCS[\"G\",AUTHORITY[\"ESRI\",\"104000\"]]", std::nullopt},
      {"EPSG:4326", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EpsgOfWkt(c.wkt), c.code) << c.wkt;
}

TEST(CrsTextTest, FormsAreToldApart) {
  EXPECT_TRUE(IsWkt(kUtm33Wkt1));
  EXPECT_TRUE(IsWkt("  PROJCRS[\"x\"]"));
  EXPECT_FALSE(IsWkt("EPSG:32633"));
  EXPECT_FALSE(IsWkt("PROJCS"));
  // A keyword with a bracket is not enough: a unit is no coordinate system.
  EXPECT_FALSE(IsWkt("UNIT[\"m\",1]"));
  for (const char* odm : {"EPSG:32633", "+proj=utm +zone=33 +datum=WGS84", "WGS84 UTM 33N", "wgs84 utm 1s"})
    EXPECT_TRUE(IsOdmCrs(odm)) << odm;
  // UTM zones end at 60, and the hemisphere must be N or S.
  for (const char* other : {"EPSG:", "EPSG:12a", "WGS84 UTM 61N", "WGS84 UTM 33X", "WGS84 UTM N", kUtm33Wkt1})
    EXPECT_FALSE(IsOdmCrs(other)) << other;
}

TEST(CrsTextTest, GdalTakesUtmZonesAsEpsgCodesAndTheRestOnOneLine) {
  EXPECT_EQ(GdalSrsText("WGS84 UTM 33N"), "EPSG:32633");
  // Southern zones count from 32700, so 7 gives 32707; northern ones count from 32600.
  EXPECT_EQ(GdalSrsText("WGS84 UTM 7S"), "EPSG:32707");
  EXPECT_EQ(GdalSrsText("EPSG:2056"), "EPSG:2056");
  // The run of CR, LF and tab becomes one space, and the final line break is dropped.
  EXPECT_EQ(GdalSrsText("PROJCS[\"a\",\r\n\tGEOGCS[\"b\"]]\n"), "PROJCS[\"a\", GEOGCS[\"b\"]]");
}

}  // namespace
}  // namespace lodrin
