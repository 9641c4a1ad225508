// Number text from the standard library's std::to_chars and std::from_chars (the native builds,
// POSIX and Windows alike; Windows' C library has no correctly rounded strtod).
#include "platform/number_chars.h"

namespace lodrin::platform {

namespace {

// More room than any of these texts takes; the callers give what each function asks for.
constexpr std::size_t kRoom = 1 + 309 + 1 + 1100;

}  // namespace

char* WriteShortestChars(char* first, double value) { return std::to_chars(first, first + kRoom, value).ptr; }

char* WriteFixedChars(char* first, double value, int decimals) {
  return std::to_chars(first, first + kRoom, value, std::chars_format::fixed, decimals).ptr;
}

char* WriteScientificChars(char* first, double value, int digitsAfterPoint) {
  return std::to_chars(first, first + kRoom, value, std::chars_format::scientific, digitsAfterPoint).ptr;
}

std::from_chars_result ReadDoubleChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

}  // namespace lodrin::platform
