/*
 * Checks small free helpers for paths, text, byte order, float choice and element sizes, each by
 * direct calls with literal results. The path table feeds every row to both extension functions,
 * so the two must agree on where an extension begins.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/helpers.h"

namespace lodrin {
namespace {

// The extension starts at the last dot after the last folder mark and includes that dot:
// roads.old.shp gives .shp, while the dot in v1.2 belongs to a folder. The name .hidden is all
// extension, so replacing it leaves only .gcp.
TEST(HelpersTest, ExtensionReplacement) {
  struct Case {
    const char* path;
    const char* ext;
    const char* expected_ext;
    const char* replaced;
  } cases[] = {
      {R"(C:\maps\roads.old.shp)", ".gcp", ".shp", R"(C:\maps\roads.old.gcp)"},
      {"/maps/v1.2/roads", ".shx", "", "/maps/v1.2/roads.shx"},
      {R"(C:\v1.2\roads)", ".shx", "", R"(C:\v1.2\roads.shx)"},
      {"C:roads", ".gcp", "", "C:roads.gcp"},
      {"a.b:c", ".gcp", "", "a.b:c.gcp"},
      // '\' and ':' end a folder for the extension on every system.
      {R"(dir.d\x)", ".gcp", "", R"(dir.d\x.gcp)"},
      {"run 10:30.shp", ".gcp", ".shp", "run 10:30.gcp"},
      {"dir.d/x", ".gcp", "", "dir.d/x.gcp"},
      {"a/", ".gcp", "", "a/.gcp"},
      {"points.GCP", ".shp", ".GCP", "points.shp"},
      {"trailing.", ".dbf", ".", "trailing.dbf"},
      {".hidden", ".gcp", ".hidden", ".gcp"},
      {"", ".gcp", "", ".gcp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractExtension(c.path), c.expected_ext);
    EXPECT_EQ(ReplaceExtension(c.path, c.ext), c.replaced);
  }
}

TEST(HelpersTest, TrimBlanks) {
  EXPECT_EQ(TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  // At most 255 characters, counted from the first non-blank.
  const std::string long_text = "  " + std::string(300, 'x') + "  ";
  // Counting from the start of the string instead would leave 253 x's.
  EXPECT_EQ(TrimBlanks(long_text), std::string(255, 'x'));
}

TEST(HelpersTest, SmallHelpers) {
  EXPECT_EQ(SwapBytes32(0x01020304), 0x04030201);
  // 9994 is 0x0000270A, so reversing its four bytes gives 0x0A270000.
  EXPECT_EQ(SwapBytes32(9994), static_cast<std::int32_t>(0x0A270000));
  EXPECT_EQ(UpperAscii("a.Shp\xe4"), "A.SHP\xe4");
  // Equal values give b: visible with signed zeros.
  EXPECT_TRUE(std::signbit(MinFloat(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(MaxFloat(-0.0, 0.0)));
  EXPECT_EQ(MinFloat(1.0, 2.0), 1.0);
  EXPECT_EQ(MaxFloat(1.0, 2.0), 2.0);
  const std::uint32_t sizes[] = {0, 1, 1, 2, 2, 4, 4, 3, 8, 16, 1, 0};
  for (ElementType t = 0; t < 12; ++t) EXPECT_EQ(ElementSize(t), sizes[t]) << int{t};

  std::byte buf[8];
  WriteBE32(buf, 9994);
  // A round trip alone would also pass if writer and reader shared the wrong order; the low byte
  // 0x0A must come last.
  EXPECT_EQ(std::to_integer<int>(buf[3]), 0x0A);
  EXPECT_EQ(ReadBE32(buf), 9994);
  WriteLE32(buf, -2);
  EXPECT_EQ(ReadLE32(buf), -2);
  WriteLEDouble(buf, 512345.678);
  EXPECT_EQ(ReadLEDouble(buf), 512345.678);
}

}  // namespace
}  // namespace lodrin
