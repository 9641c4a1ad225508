// A small dense linear least-squares solver: minimises |A x - b| for one or more right-hand
// sides by Householder QR with column pivoting, and reports a rank-deficient A instead of
// returning numbers without meaning. Meant for tall, narrow systems (many rows, a dozen
// columns) whose entries the caller has brought to a moderate size.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace lodrin {

// A matrix stored column after column.
class ColumnMatrix {
 public:
  ColumnMatrix() = default;
  ColumnMatrix(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns), values_(rows * columns) {}

  std::size_t Rows() const noexcept { return rows_; }
  std::size_t Columns() const noexcept { return columns_; }
  double& operator()(std::size_t row, std::size_t column) { return values_[column * rows_ + row]; }
  double operator()(std::size_t row, std::size_t column) const { return values_[column * rows_ + row]; }
  std::span<double> Column(std::size_t column) { return {values_.data() + column * rows_, rows_}; }
  std::span<const double> Column(std::size_t column) const { return {values_.data() + column * rows_, rows_}; }

 private:
  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::vector<double> values_;
};

// A's columns count as dependent when a diagonal entry of R is at most this fraction of the
// largest one (in size).
inline constexpr double kRankTolerance = 1e-10;

struct LeastSquaresSolution {
  std::size_t rank = 0;  // the numerical rank of A
  // One solution per right-hand side (each A.Columns() long); empty unless A has full column
  // rank.
  std::vector<std::vector<double>> x;

  bool FullRank() const noexcept { return !x.empty(); }
};

// Solves min |A x - b| for every column b of rhs (rhs.Rows() == a.Rows()). A with fewer rows
// than columns, or with dependent columns, gives no solution, only its rank. The arithmetic is
// the same on every platform: plain IEEE operations in a fixed order, with the first column
// taken on a tie of pivots.
LeastSquaresSolution SolveLeastSquares(ColumnMatrix a, ColumnMatrix rhs, double rankTolerance = kRankTolerance);

}  // namespace lodrin
