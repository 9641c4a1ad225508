// The least-squares fits of control points: known transformations, failures, --max-residual,
// outliers, and peers (GDAL's GCP transformer, numpy's least squares).
#include "fit/PointFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fit/LeastSquares.h"
#include "tests/common/temp_dir.h"
#include "tests/dbase/run_command.h"

namespace lodrin {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Xy {
  double x = 0;
  double y = 0;
};
using MapOf = Xy (*)(double pixel, double line);

// Known transformations of an image of about 10000 x 8000 pixels to UTM-sized map coordinates.
constexpr double kScale = 0.5;
const double kCos = std::cos(0.5236);
const double kSin = std::sin(0.5236);
const double kA = kScale * kCos;
const double kB = kScale * kSin;
Xy HelmertMap(double p, double l) { return {512345.678 + kA * p + kB * l, 5412345.678 + kB * p - kA * l}; }
constexpr GeoTransform kAffine = {500123.25, 0.5, 0.03, 5400456.5, -0.02, -0.45};
Xy AffineMap(double p, double l) {
  return {kAffine[0] + kAffine[1] * p + kAffine[2] * l, kAffine[3] + kAffine[4] * p + kAffine[5] * l};
}
Xy QuadraticMap(double p, double l) {
  const Xy a = AffineMap(p, l);
  return {a.x + 2e-6 * p * p - 3e-6 * p * l + 1e-6 * l * l, a.y - 1e-6 * p * p + 2.5e-6 * p * l + 4e-6 * l * l};
}
Xy CubicMap(double p, double l) {
  const Xy q = QuadraticMap(p, l);
  return {q.x + 3e-10 * p * p * p - 1e-10 * p * p * l + 2e-10 * p * l * l - 4e-10 * l * l * l,
          q.y + 1e-10 * p * p * p + 5e-10 * p * p * l - 2e-10 * p * l * l + 1e-10 * l * l * l};
}
Xy ProjectiveMap(double p, double l) {
  const double d = 1 + 1e-5 * p - 2e-5 * l;
  return {500000 + (0.5 * p + 0.03 * l) / d, 5400000 + (-0.02 * p - 0.45 * l) / d};
}

// Image coordinates spread over the image, the same on every platform.
std::vector<Xy> ImagePoints(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Xy> points(count);
  for (Xy& p : points) {
    p.x = 10000.0 * random() / 4294967296.0;
    p.y = 8000.0 * random() / 4294967296.0;
  }
  return points;
}

std::vector<FitPoint> PointsOf(const std::vector<Xy>& image, MapOf map) {
  std::vector<FitPoint> points;
  for (const Xy& p : image) {
    const Xy m = map(p.x, p.y);
    points.push_back({p.x, p.y, m.x, m.y, true});
  }
  return points;
}

// Small noise on the map coordinates, the same on every platform: up to +-amplitude.
void AddNoise(std::vector<FitPoint>& points, double amplitude, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (FitPoint& p : points) {
    p.mapX += amplitude * (2.0 * random() / 4294967296.0 - 1);
    p.mapY += amplitude * (2.0 * random() / 4294967296.0 - 1);
  }
}

FitOptions Options(FitMethod method) {
  FitOptions options;
  options.method = method;
  return options;
}

// Every number of a result is finite.
bool AllFinite(const FitResult& r) {
  bool finite = std::isfinite(r.rms) && std::isfinite(r.rmsPixels) && std::isfinite(r.outlierThreshold);
  for (const PointResiduals& p : r.residuals)
    for (double v : {p.dx, p.dy, p.residual, p.dxPixels, p.dyPixels, p.residualPixels}) finite = finite && std::isfinite(v);
  if (r.transform)
    for (double v : *r.transform) finite = finite && std::isfinite(v);
  return finite;
}

// ---------------------------------------------------------------------------------------------
// The solver

TEST(LeastSquaresTest, SolvesOverdeterminedSystemsAndReportsDependentColumns) {
  // y = 1 + 2 t and y = -3 t on t = 0..4, two right-hand sides; a third column equal to twice
  // the second makes the matrix rank 2.
  ColumnMatrix a(5, 2);
  ColumnMatrix b(5, 2);
  for (std::size_t i = 0; i < 5; ++i) {
    const double t = static_cast<double>(i);
    a(i, 0) = 1, a(i, 1) = t;
    b(i, 0) = 1 + 2 * t + (i % 2 == 0 ? 0.25 : -0.25), b(i, 1) = -3 * t;
  }
  LeastSquaresSolution s = SolveLeastSquares(a, b);
  ASSERT_TRUE(s.FullRank());
  EXPECT_EQ(s.rank, 2u);
  // The first problem's least-squares line through alternating +-0.25 noise: 1.05 + 2 t.
  EXPECT_NEAR(s.x[0][0], 1.05, 1e-14);
  EXPECT_NEAR(s.x[0][1], 2, 1e-14);
  EXPECT_NEAR(s.x[1][0], 0, 1e-14);
  EXPECT_NEAR(s.x[1][1], -3, 1e-14);

  ColumnMatrix dependent(5, 3);
  for (std::size_t i = 0; i < 5; ++i) {
    dependent(i, 0) = 1;
    dependent(i, 1) = static_cast<double>(i);
    dependent(i, 2) = 2.0 * static_cast<double>(i);
  }
  s = SolveLeastSquares(dependent, b);
  EXPECT_FALSE(s.FullRank());
  EXPECT_EQ(s.rank, 2u);
  // Columns a million times apart in size are no dependence, and the solution keeps its
  // digits; 1e10 times apart the smaller falls below the tolerance (the callers normalise).
  ColumnMatrix scaled(5, 2);
  for (std::size_t i = 0; i < 5; ++i) scaled(i, 0) = 1e-3, scaled(i, 1) = 1e3 * static_cast<double>(i);
  s = SolveLeastSquares(scaled, b);
  ASSERT_TRUE(s.FullRank());
  EXPECT_NEAR(s.x[1][0] * 1e-3, 0, 1e-14);
  EXPECT_NEAR(s.x[1][1] * 1e3, -3, 1e-14);
  for (std::size_t i = 0; i < 5; ++i) scaled(i, 0) = 1e-5, scaled(i, 1) = 1e5 * static_cast<double>(i);
  EXPECT_EQ(SolveLeastSquares(scaled, b).rank, 1u);
  EXPECT_FALSE(SolveLeastSquares(ColumnMatrix(2, 3), ColumnMatrix(2, 1)).FullRank());  // too few rows
  EXPECT_EQ(SolveLeastSquares(ColumnMatrix(4, 2), ColumnMatrix(4, 1)).rank, 0u);        // zero matrix
}

// ---------------------------------------------------------------------------------------------
// Exact data

TEST(PointFitTest, MethodNames) {
  EXPECT_EQ(FitMethodOfName("Poly3"), FitMethod::kPoly3);
  EXPECT_FALSE(FitMethodOfName("poly4").has_value());
}

struct ExactCase {
  const char* name;
  FitMethod method;
  MapOf map;
  bool pixelsExact;  // the opposite direction is of the same family
  std::optional<GeoTransform> transform;
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class ExactFitTest : public ::testing::TestWithParam<ExactCase> {};

// Points made by a transformation of the method give it back: residuals 0 up to rounding, at
// the enabled points and at disabled ones elsewhere on the image (which the fit did not see).
TEST_P(ExactFitTest, GivesBackTheTransformation) {
  const ExactCase& c = GetParam();
  std::vector<FitPoint> points = PointsOf(ImagePoints(60, 7), c.map);
  for (std::size_t i = 0; i < points.size(); i += 4) points[i].enabled = false;
  const FitResult r = FitPoints(points, Options(c.method), "exact.gcp");
  ASSERT_TRUE(r.Succeeded()) << r.failure;
  EXPECT_EQ(r.used, 45u);
  EXPECT_EQ(r.enabled.size(), points.size());
  ASSERT_EQ(r.residuals.size(), points.size());
  // Map coordinates near 5.4e6 hold about 1e-9 m, which is 2e-9 pixels of 0.5 m.
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(r.residuals[i].dx, 0, 1e-8) << i;
    EXPECT_NEAR(r.residuals[i].dy, 0, 1e-8) << i;
    if (c.pixelsExact) {
      EXPECT_NEAR(r.residuals[i].residualPixels, 0, 1e-8) << i;
    }
    EXPECT_FALSE(r.outlier[i]) << i;  // residuals within rounding mark no outlier
  }
  EXPECT_LT(r.rms, 1e-8);
  if (c.pixelsExact) {
    EXPECT_LT(r.rmsPixels, 1e-8);
  }
  ASSERT_EQ(r.transform.has_value(), c.transform.has_value());
  if (c.transform) {
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR((*r.transform)[k], (*c.transform)[k], 1e-12 * std::max(1.0, std::fabs((*c.transform)[k]))) << k;
  }
  EXPECT_TRUE(AllFinite(r));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ExactFitTest,
    ::testing::Values(ExactCase{"helmert", FitMethod::kHelmert, HelmertMap, true, GeoTransform{512345.678, kA, kB, 5412345.678, kB, -kA}},
                      ExactCase{"affine", FitMethod::kAffine, AffineMap, true, kAffine},
                      ExactCase{"poly2", FitMethod::kPoly2, QuadraticMap, false, std::nullopt},
                      ExactCase{"poly2_of_affine", FitMethod::kPoly2, AffineMap, true, std::nullopt},
                      ExactCase{"poly3", FitMethod::kPoly3, CubicMap, false, std::nullopt},
                      ExactCase{"poly3_of_affine", FitMethod::kPoly3, AffineMap, true, std::nullopt},
                      ExactCase{"poly3_of_quadratic", FitMethod::kPoly3, QuadraticMap, false, std::nullopt},
                      ExactCase{"projective", FitMethod::kProjective, ProjectiveMap, true, std::nullopt},
                      ExactCase{"projective_of_helmert", FitMethod::kProjective, HelmertMap, true, std::nullopt}),
    [](const ::testing::TestParamInfo<ExactCase>& row) { return std::string(row.param.name); });

// helmert's fit of an image turned by 30 degrees counter-clockwise, 0.5 m a pixel, says so.
TEST(PointFitTest, HelmertsTransformationInWords) {
  const FitResult r = FitPoints(PointsOf(ImagePoints(20, 41), HelmertMap), Options(FitMethod::kHelmert), "turned.gcp");
  ASSERT_TRUE(r.Succeeded()) << r.failure;
  ASSERT_TRUE(r.transform.has_value());
  const TransformTerms terms = DescribeTransform(*r.transform);
  EXPECT_NEAR(terms.pixelSizeX, 0.5, 1e-12);
  EXPECT_NEAR(terms.pixelSizeY, 0.5, 1e-12);
  EXPECT_NEAR(terms.rotationDegrees, 0.5236 * 180 / 3.141592653589793, 1e-10);
  EXPECT_NEAR(terms.shiftX, 512345.678, 1e-8);
  EXPECT_NEAR(terms.shiftY, 5412345.678, 1e-8);
}

// Pixel residuals are fitted minus measured, along the pixel and down the line, for helmert
// (which fits on minus the line) as for the others. A 5 x 5 grid is symmetric about its middle
// point, so the map -> image fit moves that point's fitted image coordinates by 1/25 of its
// measuring error and leaves rotation and scale alone: a measured line 10 too far down gives
// a line residual of exactly -9.6 there and +0.4 at every other point.
TEST(PointFitTest, PixelResidualsAreFittedMinusMeasured) {
  const struct {
    const char* what;
    FitMethod method;
    double pixelError, lineError;
  } cases[] = {
      {"helmert, line too far down", FitMethod::kHelmert, 0, 10},
      {"helmert, pixel too far left", FitMethod::kHelmert, -5, 0},
      {"affine, line too far down", FitMethod::kAffine, 0, 10},
  };
  std::vector<Xy> grid;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) grid.push_back({1000.0 + 2000.0 * column, 800.0 + 1600.0 * row});
  constexpr std::size_t kMiddle = 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FitPoint> points = PointsOf(grid, c.method == FitMethod::kHelmert ? HelmertMap : AffineMap);
    points[kMiddle].imageX += c.pixelError;
    points[kMiddle].imageY += c.lineError;
    const FitResult r = FitPoints(points, Options(c.method), "grid.gcp");
    ASSERT_TRUE(r.Succeeded()) << r.failure;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double share = i == kMiddle ? -24.0 / 25.0 : 1.0 / 25.0;
      EXPECT_NEAR(r.residuals[i].dxPixels, share * c.pixelError, 1e-6) << i;
      EXPECT_NEAR(r.residuals[i].dyPixels, share * c.lineError, 1e-6) << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Failures

// Too few enabled points: disabled ones do not count, the message names the set.
TEST(PointFitTest, TooFewEnabledPoints) {
  const struct {
    FitMethod method;
    std::size_t enabled;
    const char* message;
  } cases[] = {
      {FitMethod::kHelmert, 1, "helmert needs at least 2 enabled points; survey.gcp has 1"},
      {FitMethod::kAffine, 2, "affine needs at least 3 enabled points; survey.gcp has 2"},
      {FitMethod::kAffine, 0, "affine needs at least 3 enabled points; survey.gcp has 0"},
      {FitMethod::kPoly2, 4, "poly2 needs at least 6 enabled points; survey.gcp has 4"},
      {FitMethod::kPoly2, 5, "poly2 needs at least 6 enabled points; survey.gcp has 5"},
      {FitMethod::kPoly3, 9, "poly3 needs at least 10 enabled points; survey.gcp has 9"},
      {FitMethod::kProjective, 3, "projective needs at least 4 enabled points; survey.gcp has 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<FitPoint> points = PointsOf(ImagePoints(c.enabled + 12, 3), AffineMap);
    for (std::size_t i = 0; i < 6; ++i) points[i].enabled = points[points.size() - 1 - i].enabled = false;
    ASSERT_EQ(static_cast<std::size_t>(std::count_if(points.begin(), points.end(), [](const FitPoint& p) { return p.enabled; })), c.enabled);
    const FitResult r = FitPoints(points, Options(c.method), "survey.gcp");
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.failure, c.message);
    EXPECT_TRUE(r.residuals.empty());
    EXPECT_TRUE(AllFinite(r));
  }
}

std::vector<FitPoint> OnALine(std::size_t count) {
  std::vector<FitPoint> points;
  for (std::size_t i = 0; i < count; ++i) {
    const double p = 100.0 * static_cast<double>(i) + 3;
    const Xy m = AffineMap(p, 2 * p + 5);
    points.push_back({p, 2 * p + 5, m.x + static_cast<double>(i % 3), m.y, true});
  }
  return points;
}

std::vector<FitPoint> WithDisabled(std::vector<FitPoint> points, FitPoint extra) {
  extra.enabled = false;
  points.insert(points.begin() + 1, extra);
  return points;
}

// Points that determine no transformation, on either side; the message names the set, the
// method and the side.
TEST(PointFitTest, PointsThatDetermineNoTransformation) {
  const std::string image = " transformation (their image coordinates repeat or lie on one line)";
  const std::string curve = " transformation (their image coordinates repeat or lie on one line or curve)";
  const std::string projective =
      "survey.gcp: the enabled points determine no projective transformation (their image or map coordinates repeat, or too "
      "many of them lie on one line)";
  std::vector<FitPoint> circle;  // a conic: poly2's terms are dependent on it
  for (int i = 0; i < 12; ++i) {
    const double angle = 0.5 * i;
    const double p = 5000 + 3000 * std::cos(angle);
    const double l = 4000 + 3000 * std::sin(angle);
    const Xy m = AffineMap(p, l);
    circle.push_back({p, l, m.x + i % 2, m.y, true});
  }
  std::vector<FitPoint> repeated = PointsOf(ImagePoints(5, 11), QuadraticMap);
  for (std::size_t i = 0; i < 3; ++i) {
    FitPoint again = repeated[i];
    again.mapX += 1;
    repeated.push_back(again);  // eight points on five image positions
  }
  std::vector<FitPoint> sameImage(5, FitPoint{100, 200, 0, 0, true});
  for (std::size_t i = 0; i < sameImage.size(); ++i) sameImage[i].mapX = 500000.0 + static_cast<double>(i);
  std::vector<FitPoint> mapOnALine = PointsOf(ImagePoints(8, 5), AffineMap);
  for (FitPoint& p : mapOnALine) p.mapY = 5400000 + 0.5 * (p.mapX - 500000);
  std::vector<FitPoint> twoOfThree = PointsOf(ImagePoints(3, 13), AffineMap);
  twoOfThree[2].imageX = twoOfThree[0].imageX, twoOfThree[2].imageY = twoOfThree[0].imageY;

  const struct {
    const char* name;
    FitMethod method;
    std::vector<FitPoint> points;
    std::string message;
  } cases[] = {
      {"affine on a line", FitMethod::kAffine, OnALine(10), "survey.gcp: the enabled points determine no affine" + image},
      {"a disabled point off the line does not count", FitMethod::kAffine, WithDisabled(OnALine(10), {7000, 100, 500000, 5400000, false}),
       "survey.gcp: the enabled points determine no affine" + image},
      {"poly2 on a line", FitMethod::kPoly2, OnALine(12), "survey.gcp: the enabled points determine no poly2" + curve},
      {"poly3 on a line", FitMethod::kPoly3, OnALine(20), "survey.gcp: the enabled points determine no poly3" + curve},
      {"poly2 on a circle", FitMethod::kPoly2, circle, "survey.gcp: the enabled points determine no poly2" + curve},
      {"poly2 on five image positions", FitMethod::kPoly2, repeated, "survey.gcp: the enabled points determine no poly2" + curve},
      {"affine with two of three points on one position", FitMethod::kAffine, twoOfThree, "survey.gcp: the enabled points determine no affine" + image},
      {"helmert on one image position", FitMethod::kHelmert, sameImage, "survey.gcp: the enabled points determine no helmert" + image},
      {"projective on a line", FitMethod::kProjective, OnALine(10), projective},
      {"projective, three of four image points on a line", FitMethod::kProjective,
       {{0, 0, 0, 0, true}, {100, 0, 100, 0, true}, {200, 0, 200, 50, true}, {0, 100, 0, 100, true}}, projective},
      {"projective, map points on a line", FitMethod::kProjective, mapOnALine, projective},
      {"map coordinates on a line", FitMethod::kAffine, mapOnALine,
       "survey.gcp: the enabled points determine no affine transformation from map to image (their map coordinates repeat or lie on one line)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FitResult r = FitPoints(c.points, Options(c.method), "survey.gcp");
    EXPECT_EQ(r.failure, c.message);
    EXPECT_TRUE(r.residuals.empty());
    EXPECT_FALSE(r.transform.has_value());
    EXPECT_TRUE(AllFinite(r));
  }
}

// Coordinates that are no finite number, disabled or not, or whose sums overflow: a failure,
// never a NaN or an infinity in the result.
TEST(PointFitTest, NumbersOutOfRangeFailInsteadOfGivingNaN) {
  const double huge = std::numeric_limits<double>::max();
  const struct {
    const char* name;
    std::size_t index;
    FitPoint point;
    std::string message;
  } cases[] = {
      {"NaN map X", 2, {1, 2, kNaN, 5400000, true}, "survey.gcp: point 3 has a coordinate that is not a finite number"},
      {"infinite line", 0, {1, kInf, 500000, 5400000, true}, "survey.gcp: point 1 has a coordinate that is not a finite number"},
      {"NaN on a disabled point", 4, {kNaN, 2, 500000, 5400000, false}, "survey.gcp: point 5 has a coordinate that is not a finite number"},
      {"a huge map coordinate", 1, {10, 20, -huge, huge, true},
       "survey.gcp: the affine fit gives numbers too large to hold (coordinates too large, or points that nearly determine no "
       "transformation)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FitPoint> points = PointsOf(ImagePoints(8, 17), AffineMap);
    points[3].mapX = huge / 2;  // with the huge one, their sum overflows
    points[3].enabled = std::string(c.name) == "a huge map coordinate";
    points[c.index] = c.point;
    const FitResult r = FitPoints(points, Options(FitMethod::kAffine), "survey.gcp");
    EXPECT_EQ(r.failure, c.message);
    EXPECT_TRUE(r.residuals.empty());
    EXPECT_TRUE(AllFinite(r));
  }
}

// Small sets of points on a coarse grid, many of them repeated or on one line, with some
// disabled and with --max-residual: every fit either fails with a message or gives finite
// numbers, one per point.
TEST(PointFitTest, SmallAwkwardSetsFailOrGiveFiniteNumbers) {
  std::mt19937 random(43);
  const auto coarse = [&](double step) { return step * static_cast<double>(random() % 4); };
  std::size_t failed = 0;
  std::size_t fitted = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<FitPoint> points(2 + random() % 12);
    for (FitPoint& p : points) p = {coarse(1000), coarse(800), 500000 + coarse(300), 5400000 + coarse(250), random() % 5 != 0};
    for (FitMethod method : {FitMethod::kHelmert, FitMethod::kAffine, FitMethod::kPoly2, FitMethod::kPoly3, FitMethod::kProjective}) {
      FitOptions options = Options(method);
      if (round % 2 == 1) options.maxResidual = 10;
      const FitResult r = FitPoints(points, options, "grid.gcp");
      ASSERT_TRUE(AllFinite(r)) << round;
      if (!r.Succeeded()) {
        ++failed;
        EXPECT_TRUE(r.residuals.empty());
        continue;
      }
      ++fitted;
      ASSERT_EQ(r.residuals.size(), points.size());
      ASSERT_EQ(r.enabled.size(), points.size());
      ASSERT_EQ(r.outlier.size(), points.size());
      EXPECT_GE(r.used, MinimumPoints(method));
    }
  }
  EXPECT_GT(failed, 100u);  // the grid makes both outcomes common
  EXPECT_GT(fitted, 100u);
}

// ---------------------------------------------------------------------------------------------
// --max-residual and outliers

// Forty points of a known transformation with +-5 cm of noise, three of them moved by 5, 10 and
// 50 m (points 6, 18 and 30).
std::vector<FitPoint> ThreeMovedPoints(MapOf map) {
  std::vector<FitPoint> points = PointsOf(ImagePoints(40, 23), map);
  AddNoise(points, 0.05, 29);
  const std::pair<std::size_t, double> moved[] = {{5, 5}, {17, 10}, {29, 50}};
  for (const auto& [index, distance] : moved) {
    points[index].mapX += 0.6 * distance;
    points[index].mapY -= 0.8 * distance;
  }
  return points;
}

TEST(PointFitTest, MaxResidualDisablesTheMovedPointsLargestFirst) {
  const struct {
    const char* name;
    FitMethod method;
    MapOf map;
    bool inPixels;
    double limit;
  } cases[] = {
      {"affine, 1 m", FitMethod::kAffine, AffineMap, false, 1},
      {"helmert, 1 m", FitMethod::kHelmert, HelmertMap, false, 1},
      {"poly2, 1 m", FitMethod::kPoly2, QuadraticMap, false, 1},
      {"projective, 1 m", FitMethod::kProjective, ProjectiveMap, false, 1},
      {"affine, 2 px", FitMethod::kAffine, AffineMap, true, 2},  // 5 m are some 10 pixels
      {"helmert, 2 px", FitMethod::kHelmert, HelmertMap, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FitPoint> points = ThreeMovedPoints(c.map);
    FitOptions options = Options(c.method);
    const FitResult before = FitPoints(points, options, "moved.gcp");
    ASSERT_TRUE(before.Succeeded()) << before.failure;
    EXPECT_EQ(before.used, 40u);
    EXPECT_TRUE(before.disabled.empty());
    EXPECT_EQ(before.enabled, std::vector<bool>(40, true));  // without the limit, nothing changes

    options.maxResidual = c.limit;
    options.maxResidualInPixels = c.inPixels;
    const FitResult r = FitPoints(points, options, "moved.gcp");
    ASSERT_TRUE(r.Succeeded()) << r.failure;
    EXPECT_EQ(r.disabled, (std::vector<std::size_t>{29, 17, 5}));
    EXPECT_EQ(r.used, 37u);
    EXPECT_TRUE(r.limitMet);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(r.enabled[i], i != 5 && i != 17 && i != 29) << i;
      if (r.enabled[i]) {
        EXPECT_LE(c.inPixels ? r.residuals[i].residualPixels : r.residuals[i].residual, c.limit) << i;
      }
    }
    // The disabled points keep their residuals, from the fit of the others.
    EXPECT_NEAR(r.residuals[29].residual, 50, 0.2);
    EXPECT_LT(r.rms, 0.1);
    EXPECT_TRUE(AllFinite(r));
  }
}

// A limit below the noise disables points down to the method's minimum, whose fit is exact.
TEST(PointFitTest, MaxResidualStopsAtTheMethodsMinimum) {
  for (FitMethod method : {FitMethod::kHelmert, FitMethod::kAffine, FitMethod::kPoly2, FitMethod::kPoly3, FitMethod::kProjective}) {
    SCOPED_TRACE(std::string(FitMethodName(method)));
    FitOptions options = Options(method);
    options.maxResidual = 1e-3;
    const FitResult r = FitPoints(ThreeMovedPoints(AffineMap), options, "moved.gcp");
    ASSERT_TRUE(r.Succeeded()) << r.failure;
    EXPECT_EQ(r.used, MinimumPoints(method));
    EXPECT_EQ(r.disabled.size(), 40 - MinimumPoints(method));
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.enabled.begin(), r.enabled.end(), true)), MinimumPoints(method));
    EXPECT_TRUE(r.limitMet);
    EXPECT_TRUE(AllFinite(r));
  }
}

// A refit that would determine no transformation keeps the point: here the largest residual is
// point 1's, and without it the map coordinates lie on one line.
TEST(PointFitTest, MaxResidualKeepsAPointWhoseLossLeavesNoTransformation) {
  const std::vector<FitPoint> points = {
      {0, 0, 10, 20, true}, {100, 0, 100, 0, true}, {0, 100, 0, 100, true}, {200, 200, -100, 200, true}};
  FitOptions options = Options(FitMethod::kAffine);
  options.maxResidual = 1e-3;
  const FitResult r = FitPoints(points, options, "square.gcp");
  ASSERT_TRUE(r.Succeeded()) << r.failure;
  EXPECT_TRUE(r.disabled.empty());
  EXPECT_EQ(r.used, 4u);
  EXPECT_FALSE(r.limitMet);
  EXPECT_GT(r.residuals[0].residual, r.residuals[1].residual);
  EXPECT_GT(r.residuals[0].residual, r.residuals[3].residual);
}

// Of equal largest residuals, the first point in file order goes: the four corners of a square
// whose third map point is off share one residual (equal up to rounding).
TEST(PointFitTest, MaxResidualDisablesTheFirstOfEqualResiduals) {
  const std::vector<FitPoint> points = {{2, 0, 2, 0, true}, {0, 0, 0, 0, true}, {2, 2, 6, 2, true}, {0, 2, 0, 2, true}};
  FitOptions options = Options(FitMethod::kAffine);
  const FitResult all = FitPoints(points, options, "square.gcp");
  ASSERT_TRUE(all.Succeeded()) << all.failure;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(all.residuals[i].residual, 1, 1e-14) << i;
  options.maxResidual = 0.5;
  const FitResult r = FitPoints(points, options, "square.gcp");
  ASSERT_TRUE(r.Succeeded()) << r.failure;
  EXPECT_EQ(r.disabled, std::vector<std::size_t>{0});
  EXPECT_EQ(r.enabled, (std::vector<bool>{false, true, true, true}));
}

// Outliers: enabled points whose map residual is above mean + K * sd (sd over n - 1).
TEST(PointFitTest, OutliersAreAboveMeanPlusKStandardDeviations) {
  std::vector<FitPoint> points = PointsOf(ImagePoints(30, 31), AffineMap);
  AddNoise(points, 0.01, 37);
  points[6].mapX += 3;
  points[11].mapY += 100;
  points[11].enabled = false;  // far off, but disabled: no outlier
  for (const double k : {0.0, 1.0, 2.0, 100.0}) {
    SCOPED_TRACE(k);
    FitOptions options = Options(FitMethod::kAffine);
    options.outlierSd = k;
    const FitResult r = FitPoints(points, options, "noisy.gcp");
    ASSERT_TRUE(r.Succeeded()) << r.failure;
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (i != 11) sum += r.residuals[i].residual;
    const double mean = sum / 29;
    double squares = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (i != 11) squares += (r.residuals[i].residual - mean) * (r.residuals[i].residual - mean);
    const double threshold = mean + k * std::sqrt(squares / 28);
    EXPECT_NEAR(r.outlierThreshold, threshold, 1e-12);
    std::size_t marked = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(r.outlier[i], i != 11 && r.residuals[i].residual > threshold) << i;
      marked += r.outlier[i] ? 1 : 0;
    }
    EXPECT_FALSE(r.outlier[11]);
    // K = 2 marks point 7 alone, K = 0 every point above the mean, K = 100 none.
    const std::size_t expected = k == 2 ? 1 : k == 100 ? 0 : marked;
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(r.outlier[6], k <= 2);
    EXPECT_TRUE(k != 0 || marked > 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Peers: GDAL's GCP polynomial transformer and numpy's least squares, through /usr/bin/python3

// GDAL: the points' fitted map coordinates by gdal.Transformer (METHOD=GCP_POLYNOMIAL of
// argv[2]'s order, from the enabled points), after a first line with gdal.GCPsToGeoTransform.
constexpr const char* kGdalScript = R"(import sys
from osgeo import gdal
gdal.UseExceptions()
rows = [[float(v) for v in line.split()] for line in open(sys.argv[1])]
gcps = [gdal.GCP(r[2], r[3], 0, r[0], r[1]) for r in rows if r[4] == 1]
ds = gdal.GetDriverByName("MEM").Create("", 10, 10)
ds.SetGCPs(gcps, "")
t = gdal.Transformer(ds, None, ["METHOD=GCP_POLYNOMIAL", "MAX_GCP_ORDER=" + sys.argv[2]])
print(*[repr(v) for v in gdal.GCPsToGeoTransform(gcps, 1)])
for r in rows:
    ok, xyz = t.TransformPoint(0, r[0], r[1])
    print(repr(xyz[0]), repr(xyz[1]))
)";

// numpy: helmert (argv[2] "helmert", on pixel and minus the line) or projective, both
// directions, on the same normalised equations as FitPoints; per point the fitted map X, Y and
// the fitted pixel and line.
constexpr const char* kNumpyScript = R"(import sys
import numpy as np
rows = np.array([[float(v) for v in line.split()] for line in open(sys.argv[1])])
helmert = sys.argv[2] == "helmert"
on = rows[:, 4] == 1
image = rows[:, 0:2].copy()
if helmert:
    image[:, 1] = -image[:, 1]
world = rows[:, 2:4].copy()
def normalise(xy):
    mean = xy[on].sum(axis=0) / on.sum()
    scale = np.abs(xy[on] - mean).max()
    return mean, scale if scale > 0 else 1.0
def fit(src, dst):
    ms, ss = normalise(src)
    md, sd = normalise(dst)
    u = (src - ms) / ss
    t = (dst - md) / sd
    U, T = u[on], t[on]
    o, z = np.ones(len(U)), np.zeros(len(U))
    if helmert:
        a = np.vstack([np.column_stack([U[:, 0], -U[:, 1], o, z]), np.column_stack([U[:, 1], U[:, 0], z, o])])
    else:
        a = np.vstack([np.column_stack([o, U[:, 0], U[:, 1], z, z, z, -U[:, 0] * T[:, 0], -U[:, 1] * T[:, 0]]),
                       np.column_stack([z, z, z, o, U[:, 0], U[:, 1], -U[:, 0] * T[:, 1], -U[:, 1] * T[:, 1]])])
    c = np.linalg.lstsq(a, np.concatenate([T[:, 0], T[:, 1]]), rcond=None)[0]
    if helmert:
        f = np.column_stack([c[0] * u[:, 0] - c[1] * u[:, 1] + c[2], c[1] * u[:, 0] + c[0] * u[:, 1] + c[3]])
    else:
        d = 1 + c[6] * u[:, 0] + c[7] * u[:, 1]
        f = np.column_stack([(c[0] + c[1] * u[:, 0] + c[2] * u[:, 1]) / d, (c[3] + c[4] * u[:, 0] + c[5] * u[:, 1]) / d])
    return md + sd * f
fm = fit(image, world)
fi = fit(world, image)
if helmert:
    fi[:, 1] = -fi[:, 1]
for a, b in zip(fm, fi):
    print(repr(a[0]), repr(a[1]), repr(b[0]), repr(b[1]))
)";

class FitPeerTest : public testing::TempDirTest {
 protected:
  // Runs script (written to a file) on the points; its output as numbers, one row per line.
  std::vector<std::vector<double>> Run(const char* script, const std::vector<FitPoint>& points, const std::string& argument) {
    testing::WriteText(File("peer.py"), script);
    std::string text;
    char line[200];
    for (const FitPoint& p : points) {
      std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %d\n", p.imageX, p.imageY, p.mapX, p.mapY, p.enabled ? 1 : 0);
      text += line;
    }
    testing::WriteText(File("points.txt"), text);
    int status = 0;
    const std::string out = testing::RunCommand(
        "/usr/bin/python3 '" + File("peer.py") + "' '" + File("points.txt") + "' " + argument + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    std::string row;
    while (std::getline(lines, row)) {
      std::istringstream fields(row);
      std::vector<double>& numbers = rows.emplace_back();
      std::string field;
      while (fields >> field) numbers.push_back(std::strtod(field.c_str(), nullptr));
    }
    return rows;
  }

  // Points of a transformation with +-0.5 m of noise, every seventh one disabled.
  static std::vector<FitPoint> NoisyPoints(std::size_t count, MapOf map, std::uint32_t seed) {
    std::vector<FitPoint> points = PointsOf(ImagePoints(count, seed), map);
    AddNoise(points, 0.5, seed + 1);
    for (std::size_t i = 3; i < points.size(); i += 7) points[i].enabled = false;
    return points;
  }
};

bool HasPython(const char* module) {
  int status = 0;
  testing::RunCommand(std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1", status);
  return status == 0;
}

// affine, poly2 and poly3 give the fitted map coordinates of GDAL's polynomial transformer of
// the same order, at the enabled points and the disabled ones; affine's world file is GDAL's
// GCPsToGeoTransform moved to the centre of the top-left pixel.
TEST_F(FitPeerTest, PolynomialsMatchGdalsTransformer) {
  if (!HasPython("osgeo.gdal")) GTEST_SKIP() << "GDAL's Python module is not installed";
  const struct {
    FitMethod method;
    const char* order;
    std::size_t count;
    MapOf map;
  } cases[] = {
      {FitMethod::kAffine, "1", 1000, AffineMap},  {FitMethod::kAffine, "1", 5, CubicMap},
      {FitMethod::kPoly2, "2", 1000, QuadraticMap}, {FitMethod::kPoly2, "2", 9, CubicMap},
      {FitMethod::kPoly3, "3", 1000, CubicMap},    {FitMethod::kPoly3, "3", 200, ProjectiveMap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FitMethodName(c.method)) + " on " + std::to_string(c.count) + " points");
    const std::vector<FitPoint> points = NoisyPoints(c.count, c.map, static_cast<std::uint32_t>(c.count));
    const FitResult r = FitPoints(points, Options(c.method), "peer.gcp");
    ASSERT_TRUE(r.Succeeded()) << r.failure;
    const std::vector<std::vector<double>> rows = Run(kGdalScript, points, c.order);
    ASSERT_EQ(rows.size(), points.size() + 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(rows[i + 1].size(), 2u);
      EXPECT_NEAR(points[i].mapX + r.residuals[i].dx, rows[i + 1][0], 1e-6) << i;
      EXPECT_NEAR(points[i].mapY + r.residuals[i].dy, rows[i + 1][1], 1e-6) << i;
    }
    if (c.method == FitMethod::kAffine) {
      ASSERT_TRUE(r.transform.has_value());
      ASSERT_EQ(rows[0].size(), 6u);
      GeoTransform gdal{};
      std::copy(rows[0].begin(), rows[0].end(), gdal.begin());
      const std::array<double, 6> ours = WorldFileTerms(*r.transform);
      const std::array<double, 6> theirs = WorldFileTerms(gdal);
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(ours[k], theirs[k], 1e-12) << k;  // pixel sizes and rotation terms
      for (std::size_t k = 4; k < 6; ++k) EXPECT_NEAR(ours[k], theirs[k], 1e-6) << k;   // the centre of the first pixel
    }
  }
}

// helmert and projective give numpy's least-squares solution of the same normalised equations,
// in both directions.
TEST_F(FitPeerTest, HelmertAndProjectiveMatchNumpy) {
  if (!HasPython("numpy")) GTEST_SKIP() << "numpy is not installed";
  const struct {
    FitMethod method;
    std::size_t count;
    MapOf map;
  } cases[] = {
      {FitMethod::kHelmert, 1000, HelmertMap},       {FitMethod::kHelmert, 300, AffineMap},
      {FitMethod::kHelmert, 3, QuadraticMap},        {FitMethod::kProjective, 1000, ProjectiveMap},
      {FitMethod::kProjective, 300, QuadraticMap},   {FitMethod::kProjective, 6, CubicMap},
  };
  for (const auto& c : cases) {
    const std::string name(FitMethodName(c.method));
    SCOPED_TRACE(name + " on " + std::to_string(c.count) + " points");
    const std::vector<FitPoint> points = NoisyPoints(c.count, c.map, static_cast<std::uint32_t>(c.count) + 100);
    const FitResult r = FitPoints(points, Options(c.method), "peer.gcp");
    ASSERT_TRUE(r.Succeeded()) << r.failure;
    const std::vector<std::vector<double>> rows = Run(kNumpyScript, points, name);
    ASSERT_EQ(rows.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 4u);
      EXPECT_NEAR(points[i].mapX + r.residuals[i].dx, rows[i][0], 1e-6) << i;
      EXPECT_NEAR(points[i].mapY + r.residuals[i].dy, rows[i][1], 1e-6) << i;
      EXPECT_NEAR(points[i].imageX + r.residuals[i].dxPixels, rows[i][2], 1e-6) << i;
      EXPECT_NEAR(points[i].imageY + r.residuals[i].dyPixels, rows[i][3], 1e-6) << i;
    }
  }
}

}  // namespace
}  // namespace lodrin
