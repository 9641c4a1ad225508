// The values a target's fixed decimals change: how many, the largest change, and whether the
// map coordinates look like degrees, where 3 decimals lose some 100 m. Reported as "3 values
// rounded to 3 decimals, largest change 0.00049": with --verbose, and refused by --strict;
// without --verbose only when degrees lose more than 1e-7, with the way to keep them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/PointStream.h"

namespace lodrin {

class RoundedValues {
 public:
  // advice: how to keep more decimals, for the warning about degrees ("--decimals 9 keeps
  // them"); empty: none is given.
  explicit RoundedValues(std::string advice = {}) : advice_(std::move(advice)) {}

  // A value written with `decimals` decimals (0 to 9); mapXY: it is a map X or Y, which the
  // test for degrees looks at.
  void Note(double value, int decimals, bool mapXY = false) {
    const double scale = kPow10[decimals];
    const double scaled = value * scale;
    if (!(std::fabs(scaled) < kExactIntegers)) {  // too large to lose a decimal, or no number
      if (mapXY && std::isfinite(value)) degrees_ = false;
      return;
    }
    // An integer below 2^53 over an exact power of ten is the double the written text reads as.
    const double written = std::nearbyint(scaled) / scale;
    if (mapXY) {
      if (std::fabs(value) > 180) degrees_ = false;
      if (written != value) mapChange_ = std::fmax(mapChange_, std::fabs(written - value));
    }
    if (written == value) return;
    ++count_;
    largest_ = std::fmax(largest_, std::fabs(written - value));
    if (decimals_ < 0 || decimals < decimals_) decimals_ = decimals;
  }
  // The map Y of a point, which degrees hold within +-90.
  void NoteLatitude(double y) {
    if (std::fabs(y) > 90) degrees_ = false;
  }

  void Report(std::vector<ReportItem>& items) const;

 private:
  static constexpr double kPow10[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  // Degrees that lose more than this are worth a warning (about 1 cm).
  static constexpr double kDegreesLoss = 1e-7;

  std::string advice_;
  std::uint64_t count_ = 0;
  double largest_ = 0;
  int decimals_ = -1;  // the fewest decimals a changed value was written with
  double mapChange_ = 0;
  bool degrees_ = true;
};

}  // namespace lodrin
