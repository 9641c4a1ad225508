// The text of floating-point numbers where the C++ libraries differ: the native builds take it
// from the standard library's std::to_chars and std::from_chars, the web build (whose C++ library
// has them for integers only) from its C library's printf and strtod, which are exact and
// locale-free there. Both give the same bytes for every value. The format code's own faster
// writers (text/NumberText.h) come first; these serve the values they leave.
#pragma once

#include <charconv>
#include <cstddef>

namespace lodrin::platform {

// The writers put the text at first, which has room for the text and returns its end; no NUL
// is added. Infinities and NaNs give "inf", "-inf", "nan" and "-nan"; a set sign bit gives '-'.

// Room for the shortest text below (sign, 17 digits, '.', "e-324", rounded up).
inline constexpr std::size_t kMaxShortestChars = 32;

// The shortest text that reads back as value, std::to_chars(first, last, value)'s plain form:
// the fewest significant digits that read back as value, closest to it, ties to an even digit;
// written as "%f" or "%e" would write those digits, whichever is shorter, "%f" on a tie
// ("100", "1e+05", "0.001", "1e-05", "1.5e+300").
char* WriteShortestChars(char* first, double value);

// The value correctly rounded to decimals (0 or more) digits after '.', as
// std::to_chars(..., std::chars_format::fixed, decimals): all integer digits, no exponent.
// Room: 1 + 309 + 1 + decimals bytes.
char* WriteFixedChars(char* first, double value, int decimals);

// The value correctly rounded to 1 + digitsAfterPoint significant digits in "d.ddde+xx" form, as
// std::to_chars(..., std::chars_format::scientific, digitsAfterPoint). Room: 8 + digitsAfterPoint
// bytes (sign, digit, '.', "e-308").
char* WriteScientificChars(char* first, double value, int digitsAfterPoint);

// Reads a decimal number in [first, last) as std::from_chars(first, last, value) does with
// chars_format::general: an optional '-', digits with an optional '.', an optional exponent,
// "inf", "infinity" or "nan" in any case; no leading spaces or '+'. The value is correctly rounded.
// A number too large for a double or one that rounds to zero from non-zero digits gives
// std::errc::result_out_of_range and leaves value unchanged; text that is no number gives
// std::errc::invalid_argument with ptr == first.
std::from_chars_result ReadDoubleChars(const char* first, const char* last, double& value);

}  // namespace lodrin::platform
