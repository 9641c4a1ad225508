// Number text of the GCP file: parsing with StrToFloatDefault and the fixed-point and general
// formats the writer and the point's text columns use. Nothing here depends on the C or C++
// locale: the decimal mark is always '.' on output, and '.' or ',' on input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lodrin {

// The number the text holds, or defaultValue when the text is not a valid number.
// Leading and trailing spaces and tabs are ignored. The decimal mark is the first '.', or the
// first ',' when there is no '.'. Valid text: an optional sign, digits, optionally the mark and
// digits, optionally 'E'/'e', an optional sign and at least one digit; either digit run before
// the exponent may be empty, but the text must not be empty or a sign alone.
// Range: a valid text whose value is too large for a double ("1e400", "-1e400") gives
// defaultValue, like an invalid text, so the result is never an infinity; a value too small
// for it ("1e-400") is not an error and gives what it rounds to, a subnormal or a signed zero.
double StrToFloatDefault(std::string_view text, double defaultValue);
// Whether StrToFloatDefault takes the text for a valid number too large for a double
// ("1e400"), which a message calls out of range rather than no number.
bool NumberOutOfRange(std::string_view text);

// Fixed-point output: the value correctly rounded to `decimals` digits after '.', with a '-'
// for every value whose sign bit is set (so -0.0 and -0.0001 give "-0.000"), no '.' when
// decimals is 0. The text is exactly that of std::to_chars(chars_format::fixed, decimals) for
// every value, infinities and NaNs included ("inf", "-inf", "nan", "-nan"); huge magnitudes are
// written with all their integer digits. decimals is clamped to 0..kMaxDecimals.
inline constexpr int kMaxDecimals = 9;
// Room for the longest fixed text: sign, 309 integer digits, '.', kMaxDecimals digits.
inline constexpr std::size_t kMaxFixedChars = 1 + 309 + 1 + kMaxDecimals;

// Writes the fixed text at first (room for kMaxFixedChars) and returns the end of it.
char* WriteFixed(char* first, double value, int decimals);

// The widest right-aligned field WriteFixedField writes (10 characters and up to 6 more decimals),
// and the room it needs at its destination.
inline constexpr std::size_t kMaxFieldWidth = 16;
inline constexpr std::size_t kFixedFieldRoom = kMaxFixedChars + kMaxFieldWidth + 8;

// Writes the fixed text right-aligned with spaces to width (at most kMaxFieldWidth; longer text
// stands whole) at first, which has room for kFixedFieldRoom bytes, and returns the end of it.
// Bytes past the end may be overwritten.
char* WriteFixedField(char* first, double value, int decimals, std::size_t width);

// Writes the decimal digits of value without leading zeros at first, which has room for 24
// bytes, and returns the end of them. Values below 10^8 (the running numbers of a file's points)
// go out in one 8-byte store, so that a reader copying them right after takes them from it.
char* WriteDecimal(char* first, std::uint64_t value);

// Appends the fixed text right-aligned with spaces to width; longer text is appended whole.
void AppendFixed(std::string& out, double value, int decimals, std::size_t width);

// Shortest output: the fewest significant digits that StrToFloatDefault reads back as exactly
// the same double, and among texts of that length the one closest to the value (ties to an even
// last digit). Magnitudes from 1e-5 up to below 1e16 (of the text's value) are written as plain
// decimals ("512345.678", "-0.5", "100", "0.000123"), all others as the digits, '.' after the
// first one when there are more, 'e', and the exponent with '-' but no '+' or leading zeros
// ("1e16", "1.5e-7", "5e-324"): a form strtod, Python's float() and Qt's toDouble all read.
// Zero gives "0", negative zero "-0"; infinities and NaNs give "inf", "-inf" and "nan".
// Room: sign, 17 digits, '.', "e-324", or 0.0000 and 17 digits, rounded up.
inline constexpr std::size_t kMaxShortestChars = 32;

// Writes the shortest text at first (room for kMaxShortestChars) and returns the end of it.
char* WriteShortest(char* first, double value);

// The shortest text as a string.
std::string ShortestText(double value);

// The general text form of a value: at most 15 significant digits, no trailing zeros, no '.'
// for whole numbers, fixed notation for magnitudes from 1e-4 to below 1e15 (after rounding),
// otherwise "d.dddE[-]x" (e.g. "1E15", "1.5E-5"). The decimal mark is '.' regardless of the
// user's settings, so the text reads back the same everywhere. Zero of either sign gives "0";
// infinities and NaNs give "INF", "-INF" and "NAN".
std::string FormatGeneral(double value);

}  // namespace lodrin
