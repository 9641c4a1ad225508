#include "fit/PointFit.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>

#include "fit/LeastSquares.h"

namespace lodrin {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

struct Xy {
  double x = 0;
  double y = 0;
};

bool Finite(double v) { return std::isfinite(v); }

// Each side (image, map) is solved on its coordinates moved to the mean of the enabled points
// and divided by one scale for both axes: u = (x - mean x) / s, v = (y - mean y) / s with
// s = max over the enabled points of max(|x - mean x|, |y - mean y|), or 1 when that is 0. The
// means are the sums in file order divided by the count. So every enabled point's coordinate,
// and every product of up to three of them, lies in [-1, 1], and six- or seven-digit map
// coordinates keep their last digits.
struct Normalisation {
  double meanX = 0;
  double meanY = 0;
  double scale = 1;

  Xy To(Xy p) const { return {(p.x - meanX) / scale, (p.y - meanY) / scale}; }
  Xy From(Xy p) const { return {meanX + p.x * scale, meanY + p.y * scale}; }
  bool IsFinite() const { return Finite(meanX) && Finite(meanY) && Finite(scale); }
};

Normalisation NormalisationOf(std::span<const Xy> points, const std::vector<bool>& enabled, std::size_t count) {
  Normalisation n;
  double sumX = 0;
  double sumY = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!enabled[i]) continue;
    sumX += points[i].x;
    sumY += points[i].y;
  }
  n.meanX = sumX / static_cast<double>(count);
  n.meanY = sumY / static_cast<double>(count);
  double scale = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!enabled[i]) continue;
    scale = std::max({scale, std::fabs(points[i].x - n.meanX), std::fabs(points[i].y - n.meanY)});
  }
  n.scale = scale == 0 ? 1 : scale;  // not finite: the caller fails
  return n;
}

// The polynomial methods' terms, the same for X and Y: 1, u, v, u², uv, v², u³, u²v, uv², v³.
void Terms(Xy p, std::span<double> terms) {
  const double u = p.x;
  const double v = p.y;
  const double all[10] = {1, u, v, u * u, u * v, v * v, u * u * u, u * u * v, u * v * v, v * v * v};
  for (std::size_t k = 0; k < terms.size(); ++k) terms[k] = all[k];
}

// One direction of a fit (image -> map, or map -> image) on normalised coordinates:
// helmert:    x' = c0 u - c1 v + c2,  y' = c1 u + c0 v + c3 (v is minus the line on the image);
// affine, poly2, poly3: x' = sum cx[k] term[k], y' = sum cy[k] term[k];
// projective: x' = (c0 + c1 u + c2 v) / (1 + c6 u + c7 v), y' = (c3 + c4 u + c5 v) / (the same),
//             solved as the linear problem x' = c0 + c1 u + c2 v - c6 u x' - c7 v x' (and y').
struct Solver;

struct Model {
  const Solver* solver = nullptr;
  Normalisation from;
  Normalisation to;
  std::vector<double> cx;  // helmert and projective: all coefficients
  std::vector<double> cy;

  Xy Apply(Xy point) const;
};

// The model of a fit on normalised coordinates at the point n.
Xy ApplyHelmert(const Model& m, Xy n) {
  const std::vector<double>& cx = m.cx;
  return {cx[0] * n.x - cx[1] * n.y + cx[2], cx[1] * n.x + cx[0] * n.y + cx[3]};
}

Xy ApplyProjective(const Model& m, Xy n) {
  const std::vector<double>& cx = m.cx;
  const double d = 1 + cx[6] * n.x + cx[7] * n.y;
  return {(cx[0] + cx[1] * n.x + cx[2] * n.y) / d, (cx[3] + cx[4] * n.x + cx[5] * n.y) / d};
}

Xy ApplyPolynomial(const Model& m, Xy n) {
  Xy out;
  std::array<double, 10> terms{};
  const std::span<double> used(terms.data(), m.cx.size());
  Terms(n, used);
  for (std::size_t k = 0; k < used.size(); ++k) {
    out.x += m.cx[k] * used[k];
    out.y += m.cy[k] * used[k];
  }
  return out;
}

// The linear problem of projective has a solution even for points that no projective
// transformation fits, such as three on one image line and a fourth off it whose map points do
// not lie so: its matrix [[c1 c2 c0] [c4 c5 c3] [c6 c7 1]] is then (nearly) singular, or the
// line where the denominator is 0 runs between the points, sending some of the image between
// them to infinity. Neither counts as a fit.
bool ProperProjective(const Model& m, std::span<const Xy> from, const std::vector<bool>& enabled) {
  const std::vector<double>& c = m.cx;
  const double rows[3][3] = {{c[1], c[2], c[0]}, {c[4], c[5], c[3]}, {c[6], c[7], 1}};
  double bound = 1;  // |det| is at most the product of the rows' lengths
  for (const auto& row : rows) bound *= std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  const double det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                     rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                     rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
  if (!(std::fabs(det) > kRankTolerance * bound)) return false;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (!enabled[i]) continue;
    const Xy n = m.from.To(from[i]);
    if (!(1 + c[6] * n.x + c[7] * n.y > 0)) return false;
  }
  return true;
}

// helmert and affine: the image -> map model as a GeoTransform on pixel and line.
// The image side of helmert holds (pixel, -line): X = t0 + a pixel + b line, Y = t3 + b pixel - a line.
GeoTransform HelmertTransform(const Model& m) {
  const double ratio = m.to.scale / m.from.scale;
  const double a = ratio * m.cx[0];
  const double b = ratio * m.cx[1];
  return {m.to.meanX + m.to.scale * m.cx[2] - a * m.from.meanX + b * m.from.meanY, a, b,
          m.to.meanY + m.to.scale * m.cx[3] - b * m.from.meanX - a * m.from.meanY, b, -a};
}

GeoTransform AffineTransform(const Model& m) {
  const double ratio = m.to.scale / m.from.scale;
  const double px = ratio * m.cx[1];
  const double lx = ratio * m.cx[2];
  const double py = ratio * m.cy[1];
  const double ly = ratio * m.cy[2];
  return {m.to.meanX + m.to.scale * m.cx[0] - px * m.from.meanX - lx * m.from.meanY, px, lx,
          m.to.meanY + m.to.scale * m.cy[0] - py * m.from.meanX - ly * m.from.meanY, py, ly};
}

// The rows of the least-squares problem for one enabled point, u normalised on the from side
// and t on the to side; r is the next row.
struct Problem {
  ColumnMatrix& a;
  ColumnMatrix& b;
  std::size_t r = 0;

  // One row of the matrix and its right-hand side.
  void Put(std::initializer_list<double> row, double rhs) {
    std::size_t k = 0;
    for (const double v : row) a(r, k++) = v;
    b(r, 0) = rhs;
    ++r;
  }
};

void PutHelmert(Problem& p, Xy u, Xy t) {
  p.Put({u.x, -u.y, 1, 0}, t.x);
  p.Put({u.y, u.x, 0, 1}, t.y);
}

void PutProjective(Problem& p, Xy u, Xy t) {
  p.Put({1, u.x, u.y, 0, 0, 0, -u.x * t.x, -u.y * t.x}, t.x);
  p.Put({0, 0, 0, 1, u.x, u.y, -u.x * t.y, -u.y * t.y}, t.y);
}

// One row for both axes: the terms, with X and Y on the right.
void PutPolynomial(Problem& p, Xy u, Xy t) {
  std::array<double, 10> row{};
  const std::size_t terms = p.a.Columns();
  Terms(u, std::span<double>(row.data(), terms));
  for (std::size_t k = 0; k < terms; ++k) p.a(p.r, k) = row[k];
  p.b(p.r, 0) = t.x;
  p.b(p.r, 1) = t.y;
  ++p.r;
}

// How a kind of model is solved and used.
struct Solver {
  // One system over both axes, two rows per point (helmert, projective); otherwise one row per
  // point with X and Y as two right-hand sides.
  bool joint;
  // Works on (pixel, -line), so that its rotation need not mirror (helmert).
  bool negatedLine;
  void (*put)(Problem& problem, Xy u, Xy t);
  Xy (*apply)(const Model& m, Xy n);
  // Whether a solution is a transformation at all; null: every one is.
  bool (*proper)(const Model& m, std::span<const Xy> from, const std::vector<bool>& enabled);
  // The image -> map GeoTransform (used where the method gives a world file); null: none.
  GeoTransform (*transform)(const Model& m);
  // Why points determine no transformation, the same in both directions; empty: the reason
  // names the side that failed.
  std::string_view degenerate;
};

constexpr Solver kHelmertSolver{true, true, PutHelmert, ApplyHelmert, nullptr, HelmertTransform, ""};
constexpr Solver kPolynomialSolver{false, false, PutPolynomial, ApplyPolynomial, nullptr, AffineTransform, ""};
constexpr Solver kProjectiveSolver{true, false, PutProjective, ApplyProjective, ProperProjective, nullptr,
                                   " (their image or map coordinates repeat, or too many of them lie on one line)"};

// One fit method.
struct MethodRow {
  FitMethod method;
  std::string_view name;
  std::size_t terms;    // unknowns of the system (per axis where it is not joint)
  std::size_t minimum;  // enabled points at least
  bool worldFile;       // gives the transformation and so the image's world file
  const Solver* solver;
};

constexpr std::array<MethodRow, 5> kMethods{{
    {FitMethod::kHelmert, "helmert", 4, 2, true, &kHelmertSolver},
    {FitMethod::kAffine, "affine", 3, 3, true, &kPolynomialSolver},
    {FitMethod::kPoly2, "poly2", 6, 6, false, &kPolynomialSolver},
    {FitMethod::kPoly3, "poly3", 10, 10, false, &kPolynomialSolver},
    {FitMethod::kProjective, "projective", 8, 4, false, &kProjectiveSolver},
}};

constexpr bool InMethodOrder() {
  for (std::size_t i = 0; i < kMethods.size(); ++i)
    if (static_cast<std::size_t>(kMethods[i].method) != i) return false;
  return true;
}
static_assert(InMethodOrder(), "kMethods follows the order of FitMethod");

const MethodRow& RowOf(FitMethod method) { return kMethods[static_cast<std::size_t>(method)]; }

Xy Model::Apply(Xy point) const { return to.From(solver->apply(*this, from.To(point))); }

enum class Outcome : std::uint8_t { kFitted, kDegenerate, kNotFinite };

struct Fitted {
  Outcome outcome = Outcome::kFitted;
  Model model;
};

// The least-squares fit of from -> to over the enabled points (count of them, at least the
// method's minimum).
Fitted FitModel(const MethodRow& method, std::span<const Xy> from, std::span<const Xy> to,
                const std::vector<bool>& enabled, std::size_t count) {
  const Solver& solver = *method.solver;
  Fitted fitted;
  Model& model = fitted.model;
  model.solver = &solver;
  model.from = NormalisationOf(from, enabled, count);
  model.to = NormalisationOf(to, enabled, count);
  if (!model.from.IsFinite() || !model.to.IsFinite()) {
    fitted.outcome = Outcome::kNotFinite;
    return fitted;
  }
  const bool joint = solver.joint;
  ColumnMatrix a(joint ? 2 * count : count, method.terms);
  ColumnMatrix b(a.Rows(), joint ? 1 : 2);
  Problem problem{a, b};
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (!enabled[i]) continue;
    solver.put(problem, model.from.To(from[i]), model.to.To(to[i]));
  }
  LeastSquaresSolution solution = SolveLeastSquares(std::move(a), std::move(b));
  if (!solution.FullRank()) {
    fitted.outcome = Outcome::kDegenerate;
    return fitted;
  }
  model.cx = std::move(solution.x[0]);
  if (!joint) model.cy = std::move(solution.x[1]);
  for (const std::vector<double>* c : {&model.cx, &model.cy})
    for (double v : *c)
      if (!Finite(v)) fitted.outcome = Outcome::kNotFinite;
  if (fitted.outcome == Outcome::kFitted && solver.proper != nullptr && !solver.proper(model, from, enabled))
    fitted.outcome = Outcome::kDegenerate;
  return fitted;
}

// One fit of the enabled points in both directions, and every point's residuals.
struct Attempt {
  std::string failure;
  std::vector<PointResiduals> residuals;
  std::optional<GeoTransform> transform;
};

// A polynomial past the first order is also stopped by points on a curve.
std::string NoTransformation(std::string_view setName, const MethodRow& method, bool mapToImage) {
  std::string text = std::string(setName) + ": the enabled points determine no " + std::string(method.name) +
                     " transformation";
  if (!method.solver->degenerate.empty()) return text + std::string(method.solver->degenerate);
  if (mapToImage) text += " from map to image";
  text += mapToImage ? " (their map coordinates repeat or lie on one line" : " (their image coordinates repeat or lie on one line";
  if (!method.solver->joint && method.terms > 3) text += " or curve";
  return text + ")";
}

std::string NotFinite(std::string_view setName, const MethodRow& method) {
  return std::string(setName) + ": the " + std::string(method.name) +
         " fit gives numbers too large to hold (coordinates too large, or points that nearly determine no transformation)";
}

Attempt FitOnce(const MethodRow& method, std::span<const Xy> image, std::span<const Xy> map, const std::vector<bool>& enabled,
                std::size_t count, std::string_view setName) {
  Attempt attempt;
  const Fitted forward = FitModel(method, image, map, enabled, count);
  if (forward.outcome != Outcome::kFitted) {
    attempt.failure = forward.outcome == Outcome::kDegenerate ? NoTransformation(setName, method, false) : NotFinite(setName, method);
    return attempt;
  }
  const Fitted backward = FitModel(method, map, image, enabled, count);
  if (backward.outcome != Outcome::kFitted) {
    attempt.failure = backward.outcome == Outcome::kDegenerate ? NoTransformation(setName, method, true) : NotFinite(setName, method);
    return attempt;
  }
  // helmert's image side is (pixel, -line): its line residual changes sign back.
  const double lineSign = method.solver->negatedLine ? -1 : 1;
  attempt.residuals.resize(image.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    PointResiduals& r = attempt.residuals[i];
    const Xy m = forward.model.Apply(image[i]);
    r.dx = m.x - map[i].x;
    r.dy = m.y - map[i].y;
    r.residual = std::sqrt(r.dx * r.dx + r.dy * r.dy);
    const Xy p = backward.model.Apply(map[i]);
    r.dxPixels = p.x - image[i].x;
    r.dyPixels = lineSign * (p.y - image[i].y);
    r.residualPixels = std::sqrt(r.dxPixels * r.dxPixels + r.dyPixels * r.dyPixels);
    if (!Finite(r.residual) || !Finite(r.residualPixels)) {
      attempt.failure = NotFinite(setName, method);
      return attempt;
    }
  }
  if (method.worldFile) {
    attempt.transform = method.solver->transform(forward.model);
    for (double v : *attempt.transform)
      if (!Finite(v)) attempt.failure = NotFinite(setName, method);
  }
  return attempt;
}

}  // namespace

std::string_view FitMethodName(FitMethod method) { return RowOf(method).name; }

std::optional<FitMethod> FitMethodOfName(std::string_view name) {
  for (const MethodRow& row : kMethods)
    if (SameLetters(name, row.name)) return row.method;
  return std::nullopt;
}

std::size_t MinimumPoints(FitMethod method) { return RowOf(method).minimum; }

bool GivesWorldFile(FitMethod method) { return RowOf(method).worldFile; }

// The fit of the enabled points, then --max-residual's loop over it, then the RMS errors and
// the outliers of the last fit.
FitResult FitPoints(std::span<const FitPoint> points, const FitOptions& options, std::string_view setName) {
  FitResult result;
  const MethodRow& method = RowOf(options.method);
  result.method = options.method;
  std::vector<bool> enabled(points.size());
  std::vector<Xy> image(points.size());
  std::vector<Xy> map(points.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const FitPoint& p = points[i];
    enabled[i] = p.enabled;
    if (p.enabled) ++count;
    if (!Finite(p.imageX) || !Finite(p.imageY) || !Finite(p.mapX) || !Finite(p.mapY)) {
      result.failure = std::string(setName) + ": point " + std::to_string(i + 1) + " has a coordinate that is not a finite number";
      return result;
    }
    // helmert works on (pixel, -line), so that its rotation need not mirror.
    image[i] = {p.imageX, method.solver->negatedLine ? -p.imageY : p.imageY};
    map[i] = {p.mapX, p.mapY};
  }
  const std::size_t minimum = method.minimum;
  if (count < minimum) {
    result.failure = std::string(method.name) + " needs at least " + std::to_string(minimum) + " enabled points; " +
                     std::string(setName) + " has " + std::to_string(count);
    return result;
  }
  Attempt attempt = FitOnce(method, image, map, enabled, count, setName);
  if (!attempt.failure.empty()) {
    result.failure = std::move(attempt.failure);
    return result;
  }

  const auto limited = [&](const PointResiduals& r) { return options.maxResidualInPixels ? r.residualPixels : r.residual; };
  if (options.maxResidual) {
    const double limit = *options.maxResidual;
    while (count > minimum) {
      // The largest residual above the limit; residuals that agree to nine digits, such as
      // those of points placed symmetrically, count as equal, and the first of them goes.
      std::size_t worst = points.size();
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (!enabled[i] || !(limited(attempt.residuals[i]) > limit)) continue;
        if (worst == points.size() || limited(attempt.residuals[i]) > limited(attempt.residuals[worst]) * (1 + 1e-9)) worst = i;
      }
      if (worst == points.size()) break;
      // A refit that determines no transformation keeps the point and the fit before it.
      enabled[worst] = false;
      Attempt refit = FitOnce(method, image, map, enabled, count - 1, setName);
      if (!refit.failure.empty()) {
        enabled[worst] = true;
        break;
      }
      attempt = std::move(refit);
      --count;
      result.disabled.push_back(worst);
    }
    for (std::size_t i = 0; i < points.size(); ++i)
      if (enabled[i] && !(limited(attempt.residuals[i]) <= limit)) result.limitMet = false;
  }

  double sumSquares = 0;
  double sumSquaresPixels = 0;
  double sum = 0;
  double largestCoordinate = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!enabled[i]) continue;
    const PointResiduals& r = attempt.residuals[i];
    sumSquares += r.dx * r.dx + r.dy * r.dy;
    sumSquaresPixels += r.dxPixels * r.dxPixels + r.dyPixels * r.dyPixels;
    sum += r.residual;
    largestCoordinate = std::max({largestCoordinate, std::fabs(map[i].x), std::fabs(map[i].y)});
  }
  const auto n = static_cast<double>(count);
  result.rms = std::sqrt(sumSquares / n);
  result.rmsPixels = std::sqrt(sumSquaresPixels / n);
  if (!Finite(result.rms) || !Finite(result.rmsPixels)) {
    result.failure = NotFinite(setName, method);
    return result;
  }

  // Outliers: map residual above mean + K * sd (sd over n - 1). Residuals within the rounding of
  // the map coordinates (1e-12 of the largest) are none: a fit that is exact up to rounding has
  // no outlier, whatever its noise's spread.
  const double mean = sum / n;
  double spread = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!enabled[i]) continue;
    const double d = attempt.residuals[i].residual - mean;
    spread += d * d;
  }
  const double sd = count > 1 ? std::sqrt(spread / (n - 1)) : 0;
  result.outlierThreshold = mean + options.outlierSd * sd;
  // A threshold past the largest double (a huge K) marks nothing and stays a number.
  if (!Finite(result.outlierThreshold)) result.outlierThreshold = std::numeric_limits<double>::max();
  const double noise = 1e-12 * largestCoordinate;
  result.outlier.assign(points.size(), false);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double r = attempt.residuals[i].residual;
    result.outlier[i] = enabled[i] && count > 1 && r > result.outlierThreshold && r > noise;
  }

  result.used = count;
  result.enabled = std::move(enabled);
  result.residuals = std::move(attempt.residuals);
  result.transform = attempt.transform;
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
