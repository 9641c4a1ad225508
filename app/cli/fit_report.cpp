#include "app/cli/fit_report.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "platform/number_chars.h"
#include "text/NumberText.h"

namespace lodrin::cli {

namespace {

// Significant digits: of the RMS error in the table, of a transformation's terms.
constexpr int kTableDigits = 4;
constexpr int kTermDigits = 10;
// How many names a line of the summary lists.
constexpr std::size_t kListedNames = 10;

// The decimals that give |value| `digits` significant digits, from 0 to kMaxDecimals; a value
// that rounds to 0 at kMaxDecimals gets kMaxDecimals. Worked out on the value's fixed text, not
// with a logarithm, so that it is the same on every platform.
int DecimalsFor(double value, int digits) {
  char text[kMaxFixedChars];
  const std::string_view fixed(
      text, static_cast<std::size_t>(WriteFixed(text, value < 0 ? -value : value, kMaxDecimals) - text));
  const std::size_t point = fixed.find('.');
  const std::size_t first = fixed.find_first_of("123456789");
  if (first == std::string_view::npos) return kMaxDecimals;
  // The power of ten of the first digit, plus one: 2 for 47.31, 0 for 0.5, -1 for 0.0123.
  const int magnitude =
      first < point ? static_cast<int>(point - first) : -static_cast<int>(first - point - 1);
  return std::clamp(digits - magnitude, 0, kMaxDecimals);
}

// The fixed text of value, without the sign of a value that rounds to zero ("-0.000").
std::string Fixed(double value, int decimals) {
  char text[kMaxFixedChars];
  std::string fixed(text, WriteFixed(text, value, decimals));
  if (fixed.front() == '-' && fixed.find_first_of("123456789") == std::string::npos) fixed.erase(0, 1);
  return fixed;
}

// A term of the summary: `digits` significant digits, trailing zeros dropped. A small term (the
// pixel size of a scan in degrees, 0.000005957...) takes as many decimals as its digits need,
// beyond the 9 of the table, and never an exponent.
std::string Term(double value, int digits = kTermDigits) {
  constexpr int kTermDecimals = 30;
  char buffer[1 + 309 + 1 + kTermDecimals];
  const auto fixed = [&](int decimals) {
    return std::string(buffer, platform::WriteFixedChars(buffer, value, decimals));
  };
  const std::string full = fixed(kTermDecimals);
  const std::size_t point = full.find('.');
  const std::size_t first = full.find_first_of("123456789");
  int decimals = kTermDecimals;
  if (first != std::string::npos) {
    const int magnitude = first < point ? static_cast<int>(point - first) : -static_cast<int>(first - point - 1);
    decimals = std::clamp(digits - magnitude, 0, kTermDecimals);
  }
  std::string text = fixed(decimals);
  if (text.front() == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// A name on one line of the table: control characters (a CSV name may hold a line break) as '?'.
std::string OneLineName(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

std::string NameOf(std::span<const std::string> names, std::size_t index) {
  return index < names.size() ? OneLineName(names[index]) : std::to_string(index + 1);
}

// "A, B, C", the first kListedNames and then "... (N in all)".
std::string ListNames(std::span<const std::string> names, const std::vector<std::size_t>& indices) {
  std::string text;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (k == kListedNames) return text + ", ... (" + std::to_string(indices.size()) + " in all)";
    text += (k == 0 ? "" : ", ") + NameOf(names, indices[k]);
  }
  return text;
}

std::string Points(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " point" : " points");
}

void PadLeft(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

void PadRight(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

constexpr std::array<std::string_view, 8> kColumns = {"name",     "used",  "dx",    "dy",
                                                      "residual", "dx_px", "dy_px", "residual_px"};

std::array<double, 6> ValuesOf(const PointResiduals& r) {
  return {r.dx, r.dy, r.residual, r.dxPixels, r.dyPixels, r.residualPixels};
}

// Rounding for reading: the numbers of one unit (map units; pixels) share one number of
// decimals, so that they line up at the decimal point: the decimals that give that unit's RMS
// error 4 significant digits, from 0 to 9 (9 when the RMS error rounds to 0 there). A point far
// off the others then shows all its integer digits, never an exponent.
struct ReadingDecimals {
  int map = 0;
  int pixels = 0;
};

ReadingDecimals DecimalsOf(const FitResult& fit) {
  return {DecimalsFor(fit.rms, kTableDigits), DecimalsFor(fit.rmsPixels, kTableDigits)};
}

// The cells of a point's line but its flag: the name, then the six numbers.
std::array<std::string, 7> CellsOf(const FitResult& fit, std::span<const std::string> names, std::size_t i,
                                   const ReadingDecimals& decimals) {
  std::array<std::string, 7> cells;
  cells[0] = NameOf(names, i);
  const std::array<double, 6> values = ValuesOf(fit.residuals[i]);
  for (std::size_t v = 0; v < values.size(); ++v)
    cells[v + 1] = Fixed(values[v], v < 3 ? decimals.map : decimals.pixels);
  return cells;
}

// Two passes over the points, the first for the widths of the columns, so that a file of
// millions of points needs no copy of its cells.
void AppendTable(std::string& out, const FitResult& fit, std::span<const std::string> names) {
  const ReadingDecimals decimals = DecimalsOf(fit);
  const std::size_t count = fit.residuals.size();
  std::array<std::size_t, kColumns.size()> width{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) width[c] = kColumns[c].size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<std::string, 7> cells = CellsOf(fit, names, i, decimals);
    width[0] = std::max(width[0], cells[0].size());
    for (std::size_t v = 1; v < cells.size(); ++v) width[v + 1] = std::max(width[v + 1], cells[v].size());
  }
  PadRight(out, kColumns[0], width[0]);
  for (std::size_t c = 1; c < kColumns.size(); ++c) {
    out += "  ";
    if (c == 1)
      PadRight(out, kColumns[c], width[c]);
    else
      PadLeft(out, kColumns[c], width[c]);
  }
  out += '\n';
  std::vector<bool> byLimit(count, false);
  for (const std::size_t index : fit.disabled)
    if (index < count) byLimit[index] = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<std::string, 7> row = CellsOf(fit, names, i, decimals);
    PadRight(out, row[0], width[0]);
    out += "  ";
    PadRight(out, fit.enabled[i] ? "yes" : "no", width[1]);
    for (std::size_t v = 1; v < 7; ++v) {
      out += "  ";
      PadLeft(out, row[v], width[v + 1]);
    }
    if (fit.outlier[i])
      out += "  outlier";
    else if (byLimit[i])
      out += "  disabled by --max-residual";
    out += '\n';
  }
}

void AppendSummary(std::string& out, const FitResult& fit, std::span<const std::string> names,
                   const FitOptions& options) {
  const ReadingDecimals decimals = DecimalsOf(fit);
  out += "dx, dy, residual in map units, dx_px, dy_px, residual_px in pixels; fitted minus measured\n";
  out += "RMS error: " + Fixed(fit.rms, decimals.map) + " map units, " +
         Fixed(fit.rmsPixels, decimals.pixels) + " pixels\n";
  if (fit.transform) {
    const TransformTerms terms = DescribeTransform(*fit.transform);
    out += "Transformation: pixel size X " + Term(terms.pixelSizeX) + ", Y " + Term(terms.pixelSizeY) +
           " map units; rotation " + Term(terms.rotationDegrees) + " degrees; top-left corner X " +
           Term(terms.shiftX) + ", Y " + Term(terms.shiftY) + "\n";
  }
  std::vector<std::size_t> outliers;
  for (std::size_t i = 0; i < fit.outlier.size(); ++i)
    if (fit.outlier[i]) outliers.push_back(i);
  out += "Outliers: residual above " + Fixed(fit.outlierThreshold, decimals.map) + " map units (mean + " +
         ShortestText(options.outlierSd) + " standard deviations of the used points' residuals): " +
         (outliers.empty() ? std::string("none")
                           : Points(outliers.size()) + " (" + ListNames(names, outliers) + ")") +
         "\n";
  if (!options.maxResidual) return;
  const double limit = *options.maxResidual;
  out +=
      "--max-residual " + ShortestText(limit) + (options.maxResidualInPixels ? " pixels: " : " map units: ");
  out += fit.disabled.empty()
             ? std::string("no point disabled")
             : "disabled " + Points(fit.disabled.size()) + " (" + ListNames(names, fit.disabled) + ")";
  if (fit.limitMet) {
    out += "; every used point is within it\n";
    return;
  }
  std::size_t above = 0;
  for (std::size_t i = 0; i < fit.residuals.size(); ++i) {
    const PointResiduals& r = fit.residuals[i];
    if (fit.enabled[i] && (options.maxResidualInPixels ? r.residualPixels : r.residual) > limit) ++above;
  }
  out += "; not met: " + Points(above) + " used still above it, and no more can be disabled\n";
}

// RFC 4180: a name holding the separator, a quote or a line break is quoted, its quotes
// doubled; so is one holding byte 26 (as the CSV writer of points does).
void AppendCsvName(std::string& out, std::string_view name) {
  if (name.find_first_of(",\"\r\n\x1a") == std::string_view::npos) {
    out += name;
    return;
  }
  out += '"';
  for (const char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string FitReportText(std::string_view file, const FitResult& fit, std::span<const std::string> names,
                          const FitOptions& options) {
  std::string out = "Fit of " + std::string(file) + ": " + std::string(FitMethodName(fit.method)) + ", " +
                    std::to_string(fit.used) + " of " + Points(fit.residuals.size()) + " used\n";
  AppendTable(out, fit, names);
  AppendSummary(out, fit, names, options);
  return out;
}

std::string FitReportCsv(const FitResult& fit, std::span<const std::string> names) {
  std::string out = "name,used,dx,dy,residual,dx_px,dy_px,residual_px\r\n";
  for (std::size_t i = 0; i < fit.residuals.size(); ++i) {
    AppendCsvName(out, i < names.size() ? std::string_view(names[i]) : std::string_view());
    out += fit.enabled[i] ? ",1" : ",0";
    for (const double value : ValuesOf(fit.residuals[i])) {
      char text[kMaxShortestChars];
      out += ',';
      out.append(text, WriteShortest(text, value));
    }
    out += "\r\n";
  }
  return out;
}

std::string WorldFileText(const GeoTransform& transform) {
  std::string out;
  for (const double term : WorldFileTerms(transform)) {
    char text[kMaxShortestChars];
    out.append(text, WriteShortest(text, term));
    out += '\n';
  }
  return out;
}

}  // namespace lodrin::cli
