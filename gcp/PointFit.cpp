#include "gcp/PointFit.h"

#include <cmath>
#include <numbers>

namespace lodrin {

namespace {

struct MethodRow {
  FitMethod method;
  std::string_view name;
  std::size_t minimum;
};

constexpr std::array<MethodRow, 5> kMethods{{
    {FitMethod::kHelmert, "helmert", 2},
    {FitMethod::kAffine, "affine", 3},
    {FitMethod::kPoly2, "poly2", 6},
    {FitMethod::kPoly3, "poly3", 10},
    {FitMethod::kProjective, "projective", 4},
}};

const MethodRow& RowOf(FitMethod method) { return kMethods[static_cast<std::size_t>(method)]; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view FitMethodName(FitMethod method) { return RowOf(method).name; }

std::optional<FitMethod> FitMethodOfName(std::string_view name) {
  for (const MethodRow& row : kMethods)
    if (SameLetters(name, row.name)) return row.method;
  return std::nullopt;
}

std::size_t MinimumPoints(FitMethod method) { return RowOf(method).minimum; }

FitResult FitPoints(std::span<const FitPoint> /*points*/, const FitOptions& options, std::string_view setName) {
  FitResult result;
  result.method = options.method;
  result.failure = std::string(setName) + ": the fit is not built yet";
  return result;
}

// Rows run along (t[1], t[4]) and columns along (t[2], t[5]); the rotation is that of the rows.
TransformTerms DescribeTransform(const GeoTransform& t) {
  TransformTerms terms;
  terms.pixelSizeX = std::sqrt(t[1] * t[1] + t[4] * t[4]);
  terms.pixelSizeY = std::sqrt(t[2] * t[2] + t[5] * t[5]);
  terms.rotationDegrees = std::atan2(t[4], t[1]) * (180 / std::numbers::pi);
  terms.shiftX = t[0];
  terms.shiftY = t[3];
  return terms;
}

// A world file names the centre of the top-left pixel, half a pixel and half a line in from
// the corner that the transformation's shift names.
std::array<double, 6> WorldFileTerms(const GeoTransform& t) {
  return {t[1], t[4], t[2], t[5], t[0] + 0.5 * t[1] + 0.5 * t[2], t[3] + 0.5 * t[4] + 0.5 * t[5]};
}

}  // namespace lodrin
