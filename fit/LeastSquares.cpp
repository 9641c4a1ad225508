#include "fit/LeastSquares.h"

#include <cmath>
#include <utility>

namespace lodrin {

namespace {

double SquaredNorm(std::span<const double> column, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < column.size(); ++i) sum += column[i] * column[i];
  return sum;
}

// Applies the reflection I - beta v v^T, with v = (v0, a[from+1..]) taken from the stored
// column, to rows from.. of target.
void Reflect(std::span<const double> v, double v0, double beta, std::size_t from, std::span<double> target) {
  double dot = v0 * target[from];
  for (std::size_t i = from + 1; i < target.size(); ++i) dot += v[i] * target[i];
  const double factor = beta * dot;
  target[from] -= factor * v0;
  for (std::size_t i = from + 1; i < target.size(); ++i) target[i] -= factor * v[i];
}

}  // namespace

// Householder QR with column pivoting: step j moves the remaining column of largest norm (over
// rows j..) to place j, then reflects it onto e_j. The remaining norms are summed afresh at
// every step rather than downdated, which costs a second pass per step but never loses them
// to cancellation. R's diagonal then falls in size, and its first entry below
// rankTolerance * |R(0, 0)| marks the rank.
LeastSquaresSolution SolveLeastSquares(ColumnMatrix a, ColumnMatrix rhs, double rankTolerance) {
  LeastSquaresSolution solution;
  const std::size_t rows = a.Rows();
  const std::size_t columns = a.Columns();
  if (rhs.Rows() != rows || columns == 0) return solution;

  std::vector<std::size_t> order(columns);
  for (std::size_t j = 0; j < columns; ++j) order[j] = j;
  std::vector<double> diagonal(columns, 0.0);
  std::vector<double> heads(columns, 0.0);  // v0 of each reflection
  std::vector<double> betas(columns, 0.0);  // 0: no reflection (a zero column)
  const std::size_t steps = rows < columns ? rows : columns;

  for (std::size_t j = 0; j < steps; ++j) {
    std::size_t pivot = j;
    double pivotNorm = SquaredNorm(a.Column(j), j);
    for (std::size_t c = j + 1; c < columns; ++c) {
      const double norm = SquaredNorm(a.Column(c), j);
      if (norm > pivotNorm) {
        pivot = c;
        pivotNorm = norm;
      }
    }
    if (pivot != j) {
      std::swap(order[j], order[pivot]);
      std::span<double> x = a.Column(j);
      std::span<double> y = a.Column(pivot);
      for (std::size_t i = 0; i < rows; ++i) std::swap(x[i], y[i]);
    }
    std::span<double> column = a.Column(j);
    const double norm = std::sqrt(pivotNorm);
    if (!(norm > 0)) break;  // what is left is zero (or not a number): the rank is reached
    const double x0 = column[j];
    const double alpha = -std::copysign(norm, x0);
    heads[j] = x0 - alpha;
    betas[j] = 1 / (norm * (norm + std::fabs(x0)));
    diagonal[j] = alpha;
    for (std::size_t c = j + 1; c < columns; ++c) Reflect(column, heads[j], betas[j], j, a.Column(c));
    for (std::size_t c = 0; c < rhs.Columns(); ++c) Reflect(column, heads[j], betas[j], j, rhs.Column(c));
  }

  const double largest = std::fabs(diagonal[0]);
  for (std::size_t j = 0; j < steps; ++j) {
    const double size = std::fabs(diagonal[j]);
    if (!(size > 0) || !(size > rankTolerance * largest) || !std::isfinite(size)) break;
    ++solution.rank;
  }
  if (solution.rank < columns) return solution;

  for (std::size_t c = 0; c < rhs.Columns(); ++c) {
    std::span<const double> b = rhs.Column(c);
    std::vector<double> z(columns);
    for (std::size_t k = columns; k-- > 0;) {
      double sum = b[k];
      for (std::size_t j = k + 1; j < columns; ++j) sum -= a(k, j) * z[j];
      z[k] = sum / diagonal[k];
    }
    std::vector<double>& x = solution.x.emplace_back(columns);
    for (std::size_t j = 0; j < columns; ++j) x[order[j]] = z[j];
  }
  return solution;
}

}  // namespace lodrin
