#include "support/RoundedValues.h"

#include <cmath>

#include "platform/number_chars.h"

namespace lodrin {

namespace {

// A change as a message shows it: two significant digits ("0.00049", "1.5e-07").
std::string TwoDigits(double value) {
  if (value > 0 && std::isfinite(value)) {
    // Two digits as an integer over (or times) an exact power of ten: the double nearest them.
    const int step = static_cast<int>(std::floor(std::log10(value))) - 1;
    const double power = std::pow(10.0, std::abs(step));
    value = step < 0 ? std::nearbyint(value * power) / power : std::nearbyint(value / power) * power;
  }
  char text[platform::kMaxShortestChars];
  return std::string(text, platform::WriteShortestChars(text, value));
}

}  // namespace

void RoundedValues::Report(std::vector<ReportItem>& items) const {
  if (count_ == 0) return;
  std::string text = std::to_string(count_) + (count_ == 1 ? " value" : " values") + " rounded to " +
                     std::to_string(decimals_) + (decimals_ == 1 ? " decimal" : " decimals") + ", largest change " +
                     TwoDigits(largest_);
  const bool degrees = degrees_ && mapChange_ > kDegreesLoss;
  if (degrees && !advice_.empty()) text += " (the coordinates look like degrees: " + advice_ + ")";
  items.push_back({std::move(text), true, !degrees});
}

}  // namespace lodrin
