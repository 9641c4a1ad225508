// The fitted source in-process: it reads its inner source whole, passes a failure of it on, fits
// the points and serves them with the flags --max-residual leaves and the pixel residuals, names
// intact after the inner source has moved on.
#include "fit/FittedSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/point_stream_support.h"

namespace lodrin {
namespace {

using testing::OwnedPoint;

// Points from a list; each name lives in one buffer that the next point overwrites, as the
// readers' names do. failAt: the point whose reading fails (-1: none).
class ListSource final : public PointSource {
 public:
  ListSource(std::vector<OwnedPoint> points, int failAt = -1) : points_(std::move(points)), failAt_(failAt) {}
  std::vector<std::string> InputFiles() const override { return {"list.gcp"}; }
  bool Open(const ReadRequest& request) override {
    allFields_ = request.allFields;
    return true;
  }
  const PointSetInfo& Info() const override { return info_; }
  bool Next(ControlPoint& point) override {
    if (next_ >= points_.size()) return false;
    if (static_cast<int>(next_) == failAt_)
      return Fail(ConvertFailure::kInputUnreadable, "Cannot read the GCP file list.gcp: line 3", "list.gcp");
    const OwnedPoint& p = points_[next_++];
    buffer_ = p.name;
    point = {buffer_, p.enabled, p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ};
    return true;
  }
  std::uint64_t Done() const override { return next_; }
  std::uint64_t Total() const override { return points_.size(); }
  void Report(std::vector<ReportItem>& items) const override { items.push_back({"inner remark", true}); }
  bool allFields_ = false;

 private:
  std::vector<OwnedPoint> points_;
  int failAt_;
  PointSetInfo info_;
  std::size_t next_ = 0;
  std::string buffer_;
};

// A grid of 12 points fitted exactly by an affine transformation, with long names (no short
// string kept inside the string object), and the one at index 4 moved by 40 map units.
std::vector<OwnedPoint> Grid() {
  std::vector<OwnedPoint> points;
  for (int i = 0; i < 12; ++i) {
    const double p = 100.0 * (i % 4) + 3.0 * (i / 4), l = 90.0 * (i / 4) + 2.0 * (i % 4);
    points.push_back({"a long name of point number " + std::to_string(i), true, p, l, 500000 + 0.5 * p + 0.05 * l,
                      6100000 + 0.04 * p - 0.5 * l, 7});
  }
  points[4].mapX += 40;
  return points;
}

TEST(FittedSource, ServesThePointsWithFlagsAndPixelResiduals) {
  FitOptions options;
  options.method = FitMethod::kAffine;
  options.maxResidual = 1;
  auto inner = std::make_unique<ListSource>(Grid());
  ListSource* list = inner.get();
  FittedSource source(std::move(inner), options, "list.gcp");
  // Every field is read, whatever the sink keeps: the fit needs the image coordinates.
  const testing::Read read = testing::ReadSource(source, {false, false});
  EXPECT_TRUE(list->allFields_);
  ASSERT_TRUE(read.ok) << read.failure.status;
  const std::vector<OwnedPoint> grid = Grid();
  ASSERT_EQ(read.points.size(), grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    OwnedPoint expected = grid[i];
    expected.enabled = i != 4;
    EXPECT_EQ(read.points[i], expected);
  }
  const FitResult& fit = source.Result();
  EXPECT_EQ(fit.disabled, std::vector<std::size_t>{4});
  EXPECT_EQ(source.Names()[11], "a long name of point number 11");
  EXPECT_EQ(testing::ReportText(read.report),
            "inner remark [strict]\ndisabled by --max-residual: a long name of point number 4\n");

  // The residuals go with each point, in pixels.
  FittedSource again(std::make_unique<ListSource>(Grid()), options, "list.gcp");
  ASSERT_TRUE(again.Open({true, false}));
  ControlPoint point;
  for (std::size_t i = 0; again.Next(point); ++i) {
    ASSERT_TRUE(point.residuals.has_value());
    EXPECT_EQ(point.residuals->pixel, fit.residuals[i].dxPixels);
    EXPECT_EQ(point.residuals->line, fit.residuals[i].dyPixels);
    EXPECT_EQ(point.residuals->length, fit.residuals[i].residualPixels);
  }
}

TEST(FittedSource, FailuresOfTheInnerSourceAndOfTheFit) {
  struct Case {
    const char* what;
    std::vector<OwnedPoint> points;
    int failAt;
    FitMethod method;
    ConvertFailure kind;
    std::string status;
  };
  std::vector<OwnedPoint> noImage = Grid();
  for (OwnedPoint& p : noImage) p.imageX = p.imageY = 0;
  const Case cases[] = {
      {"inner failure", Grid(), 3, FitMethod::kAffine, ConvertFailure::kInputUnreadable,
       "Cannot read the GCP file list.gcp: line 3"},
      // Three rows of points: no third-order polynomial in the line.
      {"three rows for poly3", Grid(), -1, FitMethod::kPoly3, ConvertFailure::kNoFit,
       "Cannot fit the points of list.gcp: the enabled points determine no poly3 transformation (their image "
       "coordinates repeat or lie on one line or curve)"},
      {"no image coordinates", noImage, -1, FitMethod::kAffine, ConvertFailure::kNoFit,
       "Cannot fit the points of list.gcp: every enabled point is at pixel 0, line 0 (no image coordinates)"},
      {"empty", {}, -1, FitMethod::kHelmert, ConvertFailure::kNoFit,
       "helmert needs at least 2 enabled points; list.gcp has 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitOptions options;
    options.method = c.method;
    FittedSource source(std::make_unique<ListSource>(c.points, c.failAt), options, "list.gcp");
    EXPECT_FALSE(source.Open({true, false}));
    EXPECT_EQ(source.Failure().kind, c.kind);
    EXPECT_EQ(source.Failure().status, c.status);
    ControlPoint point;
    EXPECT_FALSE(source.Next(point));
  }
}

// Image coordinates that are 0 on one axis only are image coordinates: points in the first
// column (pixel 0) or on the first row (line 0) fit.
TEST(FittedSource, PointsOnTheImagesFirstColumnOrRowFit) {
  const struct {
    const char* what;
    double pixelStep, lineStep;
  } cases[] = {{"pixel 0, lines apart", 0, 100}, {"line 0, pixels apart", 100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OwnedPoint> points;
    for (int i = 0; i < 3; ++i) {
      const double p = c.pixelStep * i, l = c.lineStep * i;
      points.push_back({"P" + std::to_string(i), true, p, l, 500000 + 0.5 * p, 6100000 - 0.5 * l, 0});
    }
    FitOptions options;
    options.method = FitMethod::kHelmert;
    FittedSource source(std::make_unique<ListSource>(points), options, "list.gcp");
    ASSERT_TRUE(source.Open({true, false})) << source.Failure().status;
    EXPECT_EQ(source.Result().used, 3u);
    EXPECT_LT(source.Result().rms, 1e-6);
  }
}

}  // namespace
}  // namespace lodrin
