// The least-squares fits of control points: known transformations, failures, and peers.
#include <gtest/gtest.h>

#include "gcp/PointFit.h"

namespace lodrin {
namespace {

TEST(PointFitTest, MethodNames) {
  EXPECT_EQ(FitMethodOfName("Poly3"), FitMethod::kPoly3);
  EXPECT_FALSE(FitMethodOfName("poly4").has_value());
}

}  // namespace
}  // namespace lodrin
