/*
 * Turns the argument list of a call into an Options value or one error text, and builds the help
 * text. A Parser walks the arguments in order, looks each option up in the table kSpecs and passes
 * it through Store to Apply, which checks the value and writes it into Options; whatever is not an
 * option becomes a file name. While storing, the Parser also notes facts that Options alone cannot
 * show, such as whether --fit itself was given. Rules that span several options are checked after
 * the last argument, since options may come in any order. The help text is written by hand except
 * for the format names and format rows.
 */
#include "app/cli/cli_options.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "text/CrsText.h"
#include "text/NumberText.h"

namespace lodrin::cli {

namespace {

// Ties a row of kSpecs to the code that stores the option. A new option needs a row there, a case
// in ApplyFlag or ApplyValue according to its takesValue, and a paragraph in UsageText. Both
// switches have an empty default, so an option without a case is accepted and changes nothing.
enum class Id {
  kHelp,
  kVersion,
  kVerbose,
  kQuiet,
  kTo,
  kFrom,
  kImage,
  kCrs,
  kOutputDir,
  kAllTypes,
  kDecimals,
  kDecimalsZ,
  kNoClobber,
  kStrict,
  kSync,
  kNameField,
  kAllColumns,
  kKeepNames,
  kZ,
  kPrj,
  kFit,
  kOutlierSd,
  kMaxResidual,
  kReportOnly,
  kReportCsv,
  kWorldFile
};

// What the parser must know of an option before it looks at its value. The rules for the value
// itself are in ApplyValue.
struct Spec {
  Id id;
  char shortName;  // '\0' when the option has no short form
  // Without the leading dashes. It is compared whole and with its letter case, so "--verb" does
  // not stand for "--verbose".
  std::string_view longName;
  // Decides whether "=value" is allowed, whether the next argument may be used up, and which of
  // ApplyValue and ApplyFlag stores the option.
  bool takesValue;
};

// The rows are searched, not indexed by Id, so their order is free. The size must equal the number
// of rows: more rows do not compile, while a size too large leaves a zeroed row whose empty name
// would match "--=x" and act as kHelp.
constexpr std::array<Spec, 26> kSpecs = {{
    {Id::kHelp, 'h', "help", false},
    {Id::kVersion, 'V', "version", false},
    {Id::kVerbose, 'v', "verbose", false},
    {Id::kQuiet, 'q', "quiet", false},
    {Id::kTo, 't', "to", true},
    {Id::kFrom, '\0', "from", true},
    {Id::kImage, '\0', "image", true},
    {Id::kCrs, '\0', "crs", true},
    {Id::kOutputDir, 'o', "output-dir", true},
    {Id::kAllTypes, '\0', "all-types", false},
    {Id::kDecimals, '\0', "decimals", true},
    {Id::kDecimalsZ, '\0', "decimals-z", true},
    {Id::kNoClobber, 'n', "no-clobber", false},
    {Id::kStrict, '\0', "strict", false},
    {Id::kSync, '\0', "sync", false},
    {Id::kNameField, '\0', "name-field", true},
    {Id::kAllColumns, '\0', "all-columns", false},
    {Id::kKeepNames, '\0', "keep-names", false},
    {Id::kZ, '\0', "z", false},
    {Id::kPrj, '\0', "prj", true},
    {Id::kFit, '\0', "fit", true},
    {Id::kOutlierSd, '\0', "outlier-sd", true},
    {Id::kMaxResidual, '\0', "max-residual", true},
    {Id::kReportOnly, '\0', "report-only", false},
    {Id::kReportCsv, '\0', "report-csv", true},
    {Id::kWorldFile, '\0', "world-file", true},
}};

// The options that only mean something with --fit.
constexpr bool NeedsFit(Id id) {
  // kFit itself is not in the list. Store uses the answer to remember the first such option, for
  // the error when --fit is absent.
  return id == Id::kOutlierSd || id == Id::kMaxResidual || id == Id::kReportOnly || id == Id::kReportCsv ||
         id == Id::kWorldFile;
}

// The result points into the constant table, so it stays valid for the whole run; null means an
// unknown name.
const Spec* FindLong(std::string_view name) {
  for (const Spec& spec : kSpecs)
    if (spec.longName == name) return &spec;
  return nullptr;
}

// The test for '\0' keeps the rows without a short form from matching a zero character in an
// argument.
const Spec* FindShort(char letter) {
  for (const Spec& spec : kSpecs)
    if (spec.shortName != '\0' && spec.shortName == letter) return &spec;
  return nullptr;
}

// A number of decimals: one digit, 0 to 9.
std::optional<int> Decimals(std::string_view value) {
  // The length test refuses the empty text, "10" and "+3" alike; "7" passes and gives '7' - '0' =
  // 7.
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') return std::nullopt;
  return value[0] - '0';
}

// A finite number written plainly (digits, '.', an exponent; no ',' and no blanks, which the
// file readers allow); none for any other text.
std::optional<double> PlainNumber(std::string_view value) {
  // The character test comes first so that words such as "inf" and "nan", or a number with blanks
  // around it, never reach the conversion.
  if (value.empty() || value.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
    return std::nullopt;
  // Text made of allowed characters can still be no number, "e-" for example. The fallback NaN
  // then fails the test for a finite number below, which refuses an infinite result as well.
  const double number = StrToFloatDefault(value, std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// The fit's options, made on the first option of the fit.
FitOptions& FitOf(Options& options) {
  // Made only when absent, so "--outlier-sd 3 --fit affine" keeps the 3 when the method arrives.
  // It follows that a filled options.fit does not prove that --fit was given; Parser::fit_ records
  // that.
  if (!options.fit) options.fit.emplace();
  return *options.fit;
}

// Stores a flag (an option that takes no value).
void ApplyFlag(Id id, Options& options) {
  switch (id) {
    case Id::kHelp:
      options.help = true;
      break;
    case Id::kVersion:
      options.version = true;
      break;
    case Id::kVerbose:
      // The last of --verbose and --quiet wins here; the parser notices separately that both were
      // given.
      options.verbosity = Verbosity::kVerbose;
      break;
    case Id::kQuiet:
      options.verbosity = Verbosity::kQuiet;
      break;
    case Id::kAllTypes:
      options.allTypes = true;
      break;
    case Id::kNoClobber:
      options.noClobber = true;
      break;
    case Id::kStrict:
      options.strict = true;
      break;
    case Id::kSync:
      options.sync = true;
      break;
    case Id::kAllColumns:
      // One flag serves both directions: reading the columns of an input table and writing them to
      // an output table.
      options.gcp.tableColumns = true;
      options.shape.allColumns = true;
      break;
    case Id::kKeepNames:
      options.shape.keepNames = true;
      break;
    case Id::kZ:
      options.shape.z = true;
      break;
    case Id::kReportOnly:
      // Unlike --outlier-sd and --max-residual, this does not create options.fit, and neither do
      // --report-csv and --world-file. They rely on the check in CheckTogether that --fit is
      // there.
      options.reportOnly = true;
      break;
    default:
      break;
  }
}

// Stores an option's value; returns an error text or nothing.
std::optional<std::string> ApplyValue(const Spec& spec, std::string_view value, Options& options) {
  // Messages use the long name even when the short form was typed: "-t foo" is answered with "--to
  // takes ...".
  const std::string option = "--" + std::string(spec.longName);
  switch (spec.id) {
    case Id::kNameField:
      // An empty value arrives from "--name-field=" or from an empty argument, both of which the
      // parser passes on; refusing it is left to each case here.
      if (value.empty()) return option + " needs a field name";
      options.gcp.nameField.assign(value);
      break;
    case Id::kPrj:
      // The batch takes an empty prjPath for no projection file, so storing an empty name would
      // drop the option without a word.
      if (value.empty()) return option + " needs a file name";
      options.shape.prjPath.assign(value);
      break;
    case Id::kTo:
    case Id::kFrom: {
      // Both options accept the same names here. Whether the pair makes a conversion is decided
      // for each file in PlanFile, because the input format may come from the extension.
      const std::optional<PointFormat> format = FormatOfName(value);
      if (!format) return option + " takes " + FormatNames(", ", " or ") + ", not '" + std::string(value) + "'";
      if (spec.id == Id::kTo) options.target = *format;
      else options.from = *format;
      break;
    }
    case Id::kImage:
      if (value.empty()) return option + " needs an image file name";
      options.image.assign(value);
      break;
    // Checked here too, so that a wrong form is a usage error before any file is read.
    case Id::kCrs:
      if (!IsOdmCrs(value))
        return option + " takes EPSG:<code>, a PROJ string (+proj=...) or WGS84 UTM <zone><N|S>, not '" +
               std::string(value) + "'";
      options.crs.assign(value);
      break;
    case Id::kOutputDir:
      // An empty outputDir means "next to the input" to PlanFile, so it cannot also stand for a
      // folder.
      if (value.empty()) return option + " needs a folder name";
      options.outputDir.assign(value);
      break;
    case Id::kDecimals:
    case Id::kDecimalsZ: {
      const std::optional<int> decimals = Decimals(value);
      if (!decimals) return option + " takes a number from 0 to 9, not '" + std::string(value) + "'";
      // Each option writes its own member, so --decimals and --decimals-z may come in either
      // order.
      if (spec.id == Id::kDecimals) options.gcp.decimals = *decimals;
      else options.gcp.decimalsZ = *decimals;
      break;
    }
    case Id::kFit: {
      const std::optional<FitMethod> method = FitMethodOfName(value);
      if (!method)
        return option + " takes helmert, affine, poly2, poly3 or projective, not '" + std::string(value) +
               "'";
      // Only the method is replaced; limits stored by an earlier option of the fit stay.
      FitOf(options).method = *method;
      break;
    }
    case Id::kOutlierSd: {
      const std::optional<double> k = PlainNumber(value);
      // 0 is allowed, unlike for --max-residual. A negative number does reach this test, as the
      // argument after an option is taken even when it starts with '-'.
      if (!k || *k < 0) return option + " takes a number of 0 or more, not '" + std::string(value) + "'";
      FitOf(options).outlierSd = *k;
      break;
    }
    // R in map units, or Rpx in pixels; 0 is refused, as every point but the method's minimum
    // would go.
    case Id::kMaxResidual: {
      // A second view, so that the suffix can be cut off while the error still quotes the value as
      // typed.
      std::string_view number = value;
      // "2.5px" sets pixels and leaves "2.5". A bare "px" fails the length test, stays whole and
      // is then refused by PlainNumber, as is the mixed spelling "2Px".
      const bool pixels = number.size() > 2 && (number.ends_with("px") || number.ends_with("PX"));
      if (pixels) number.remove_suffix(2);
      const std::optional<double> limit = PlainNumber(number);
      if (!limit || *limit <= 0)
        return option + " takes a number above 0 in map units, or in pixels with px (2.5px), not '" +
               std::string(value) + "'";
      FitOf(options).maxResidual = *limit;
      // Set on every use together with the limit, so that "--max-residual 2px --max-residual 3"
      // ends as 3 map units and not 3 pixels.
      FitOf(options).maxResidualInPixels = pixels;
      break;
    }
    case Id::kReportCsv:
    case Id::kWorldFile:
      // The batch reads an empty path as "do not write this file", so an empty name is refused
      // here.
      if (value.empty()) return option + " needs a file name";
      (spec.id == Id::kReportCsv ? options.reportCsv : options.worldFile).assign(value);
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Stores one option; returns an error text or nothing.
std::optional<std::string> Apply(const Spec& spec, std::string_view value, Options& options) {
  // Only options with a value can be refused; a flag always succeeds.
  if (spec.takesValue) return ApplyValue(spec, value, options);
  ApplyFlag(spec.id, options);
  return std::nullopt;
}

std::string Display(const Spec& spec) {
  // Gives "--output-dir (-o)", or "--crs" for an option without a short form. ShortGroup uses it
  // so that a user who typed one letter sees which option it is.
  return spec.shortName != '\0' ? "--" + std::string(spec.longName) + " (-" + spec.shortName + ")"
                                : "--" + std::string(spec.longName);
}

// Reads the arguments once, in order; the first error ends the reading.
class Parser {
 public:
  // Keeps a reference, and the values handed around are views into these strings, so the arguments
  // must outlive the parser. Options receives copies.
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}
  // Meant for one call per parser: neither next_ nor result_ is reset.
  ParseResult Run();

 private:
  // Stores one option; false, with the error, when it is refused.
  bool Store(const Spec& spec, std::string_view value);
  // Returns false in every case, so that a caller can record the error and stop with a single
  // return statement.
  bool Fail(std::string error) {
    result_.error = std::move(error);
    return false;
  }
  // The argument after the option, as its value.
  bool NextValue(std::string_view& value) {
    // False only at the end of the arguments. The next one is taken whatever it looks like: in
    // "--to --quiet" the text "--quiet" becomes the value of --to, and a "--" is used up the same
    // way.
    if (next_ >= args_.size()) return false;
    value = args_[next_++];
    return true;
  }
  // "--name" or "--name=value" (body is what follows "--").
  bool Long(std::string_view body);
  // "-abc": flags, possibly ending in one that takes a value (attached or the next argument).
  bool ShortGroup(std::string_view group);

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;  // the argument to read next
  // When its error is set, the options hold what was read up to that point and are not a complete
  // command line.
  ParseResult result_;
  // The checks of the whole command line, after its last argument.
  void CheckTogether();

  // --quiet and --verbose exclude each other even when one of them is repeated.
  bool quiet_ = false;
  bool verbose_ = false;
  // Kept apart from options.fit, which FitOf also fills for --outlier-sd and --max-residual.
  bool fit_ = false;      // --fit was given
  std::string needsFit_;  // the first option given that needs --fit
};

ParseResult Parser::Run() {
  Options& options = result_.options;
  bool optionsEnded = false;
  while (next_ < args_.size()) {
    // next_ moves on before the argument is handled, so NextValue finds the one that follows it.
    const std::string& arg = args_[next_++];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);  // also "-" and the empty text: names, not options
    } else if (arg == "--") {
      // Only the first "--" is dropped; a later one is a file name, since optionsEnded is tested
      // first.
      optionsEnded = true;
    } else if (!(arg[1] == '-' ? Long(std::string_view(arg).substr(2)) : ShortGroup(arg))) {
      // The error is already in result_. The checks below are skipped, so they cannot replace it,
      // and a bad option is reported even when --help came before it.
      return result_;
    }
  }
  if (quiet_ && verbose_) {
    result_.error = "--quiet and --verbose exclude each other";
  } else if (options.files.empty() && !options.help && !options.version) {
    // --help and --version lift only the need for a file; the checks in CheckTogether still apply
    // to them.
    result_.error = "no input file";
  } else {
    CheckTogether();
  }
  return result_;
}

// Runs only when no error was found before, and keeps to one error: the first rule that is broken.
void Parser::CheckTogether() {
  const Options& options = result_.options;
  // Must stay the first test. --world-file sets needsFit_, so passing this point with a worldFile
  // means that --fit was stored and options.fit holds a value, which the next test reads without
  // asking.
  if (!fit_ && !needsFit_.empty()) {
    result_.error = needsFit_ + " needs --fit METHOD";
  } else if (!options.worldFile.empty() && !GivesWorldFile(options.fit->method)) {
    result_.error = "--world-file needs --fit helmert or --fit affine: a world file holds no " +
                    std::string(FitMethodName(options.fit->method)) + " transformation";
  } else if ((!options.reportCsv.empty() || !options.worldFile.empty()) && options.files.size() > 1) {
    // With both files given the message names --report-csv. Three inputs give "--report-csv names
    // one file, which cannot serve 3 input files".
    result_.error = std::string(options.reportCsv.empty() ? "--world-file" : "--report-csv") +
                    " names one file, which cannot serve " + std::to_string(options.files.size()) +
                    " input files: convert them one by one";
  }
}

// Every option, long or short, passes through here, which makes it the place to note what the
// later checks need.
bool Parser::Store(const Spec& spec, std::string_view value) {
  if (spec.id == Id::kQuiet) quiet_ = true;
  if (spec.id == Id::kVerbose) verbose_ = true;
  if (spec.id == Id::kFit) fit_ = true;
  // Kept from the first such option on, so the message names the one that stands first on the
  // command line.
  if (NeedsFit(spec.id) && needsFit_.empty()) needsFit_ = "--" + std::string(spec.longName);
  if (auto error = Apply(spec, value, result_.options)) return Fail(*error);
  return true;
}

bool Parser::Long(std::string_view body) {
  // The first '=' ends the name, and later ones belong to the value: "--crs=+proj=utm" splits into
  // "crs" and "+proj=utm".
  const std::size_t eq = body.find('=');
  // Without a '=', eq is npos and substr(0, eq) is the whole body. The value is left out, so
  // errors quote only the name.
  const std::string option = "--" + std::string(body.substr(0, eq));
  const Spec* spec = FindLong(body.substr(0, eq));
  if (spec == nullptr) return Fail("unknown option '" + option + "'");
  std::string_view value;
  if (eq != std::string_view::npos) {
    if (!spec->takesValue) return Fail(option + " takes no value");
    // May be empty: "--to=" hands an empty value to ApplyValue and does not fall back on the next
    // argument.
    value = body.substr(eq + 1);
  } else if (spec->takesValue && !NextValue(value)) {
    return Fail(option + " needs a value");
  }
  return Store(*spec, value);
}

bool Parser::ShortGroup(std::string_view group) {
  // Starts at 1 because the group still has its leading '-'.
  for (std::size_t k = 1; k < group.size(); ++k) {
    const Spec* spec = FindShort(group[k]);
    if (spec == nullptr) return Fail(std::string("unknown option '-") + group[k] + "'");
    if (!spec->takesValue) {
      // Flags take effect one by one, so "-vn" is the same as "-v -n".
      if (!Store(*spec, {})) return false;
      continue;
    }
    // The rest of the group is the value, taken literally: "-voDIR" sets verbose and the folder
    // "DIR", while "-t=gcp" gives "=gcp" with its '='.
    std::string_view value = group.substr(k + 1);
    // The next argument is used only when nothing is attached, as in "-vo DIR".
    if (value.empty() && !NextValue(value)) return Fail(Display(*spec) + " needs a value");
    // Ends the group, as the letters left in it were the value and must not be read as options.
    return Store(*spec, value);
  }
  return true;
}

// The lines of --help's list of formats, from their rows.
std::string FormatUsage() {
  std::string text;
  // The rows are joined with nothing between them, so each must bring its own line end; the help
  // text continues directly after the last one.
  for (const FormatRow& row : FormatRows()) text += row.usage;
  return text;
}

}  // namespace

// The parser lives only for this call. The result holds its own strings, so args may go away
// afterwards.
ParseResult ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Run(); }

std::string UsageText() {
  // Used for both --to and --from below, so the two entries list the same names.
  const std::string names = FormatNames("|", "|");
  // Printed as it stands, blanks and line ends included. The defaults and ranges named in it are
  // plain text and the option list is not made from kSpecs, so a change to an option or a default
  // must be repeated here.
  return R"(Usage: lodrin-convert [OPTIONS] FILE...
Convert control points between ESRI shape files, GCP text files and the GCP files of
QGIS, GDAL, OpenDroneMap and CSV.

Each FILE is read by its extension (letter case ignored) or as --from names it:
  .shp        a shape file set: every vertex becomes one control point
  .gcp        a GCP text file: every line one point
  .points     a QGIS Georeferencer points file
  .vrt .xml   the GCP list of a GDAL XML file (read only)
  .csv        a CSV file whose first line names its columns
  .txt        a GDAL option file or an OpenDroneMap list, read with --from gdal
              or --from odm
Without --to a .shp becomes a .gcp, a .gcp a point set (.shp .shx .DBF) and every other
format a .gcp. A file of another extension is read as a GCP file with --to shp and as a
shape file with --to gcp. No file is converted to its own format.
The outputs go next to their input, under its name without the extension (and without
.gcps.txt, .gcp_list.txt or .aux.xml): NAME.gcp, NAME.shp, NAME.points, NAME.gcps.txt
(gdal), NAME.gcp_list.txt (odm), NAME.csv. They replace existing files of those names
(unless --no-clobber). No input file is ever overwritten, also not by the output of
another file of the same call.

Formats (image coordinates are GDAL's pixel and line, from the top-left corner):
)" + FormatUsage() + R"(What a target cannot hold is named by --verbose.

Options:
  -t, --to )" + names + R"(
                         the format to write (default: see above)
      --from )" + names + R"(
                         the format of the input files, whatever their extension
                         (gdal: a .vrt or .xml as GDAL XML, others as option files)
  -o, --output-dir DIR   write the outputs into DIR (which must exist)
  -n, --no-clobber       convert no file any of whose outputs already exists; such a
                         file fails and the existing outputs stay as they are
      --sync             write each output through to the disk before it is reported,
                         so that it survives a power failure (slower)
  -v, --verbose          also report each converted file with its number of points,
                         what was passed over in reading it and what its target
                         could not hold
  -q, --quiet            print nothing
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Shape file input:
      --all-types        also read PolygonZ, MultiPointZ, PointM, PolyLineM, PolygonM,
                         MultiPointM and MultiPatch shapes (skipped by default)
      --name-field FIELD
                         name each point after FIELD of its record in the set's dBase
                         table (.dbf); the vertices of a record with several get
                         VALUE-1, VALUE-2, ...; blanks in a name become _
      --all-columns      take the flag and the image coordinates from the table's
                         USED, IMAGE_X and IMAGE_Y fields where it has them

GCP output:
      --decimals N       decimals of the GCP values, 0 to 9 (default 3)
      --decimals-z N     decimals of the Z values alone, 0 to 9 (default: --decimals)

Point set output:
      --keep-names       the table's NAME field holds each point's own name
      --z                write a PointZ set with each point's MapZ
      --all-columns      also write the table fields USED, IMAGE_X and IMAGE_Y

Coordinate systems and OpenDroneMap lists:
      --prj FILE         write a copy of FILE as a point set's .prj; the coordinate
                         system of a .points, GDAL or OpenDroneMap output (in place
                         of the input's)
      --crs TEXT         the coordinate system line of an OpenDroneMap list written:
                         EPSG:<code>, a PROJ string or WGS84 UTM <zone><N|S>
      --image NAME       the image of the points of an OpenDroneMap list written
                         (needed); of a list read, the image whose points are read

Reading:
      --strict           fail a file from which anything would be passed over, writing
                         nothing: of a GCP file a skipped comment line, an unreadable
                         number, text after an end mark, binary data, more than 7
                         fields or CR line ends without LF; of the other formats
                         unknown options or columns, extra fields, NaN elevations
                         (without it such a file converts with a warning)

Fitting the points (image coordinates to map coordinates, least squares):
      --fit METHOD       fit the enabled points and report how far each lies off the
                         fit, on stdout after the conversion (-q silences it):
                         helmert (shift, rotation, one scale; 2 points at least),
                         affine (first order; 3), poly2 (second order; 6), poly3
                         (third order; 10), projective (plane to plane; 4). Residuals
                         are fitted minus measured: dx, dy, residual in map units
                         (the fit image -> map), dx_px, dy_px, residual_px in pixels
                         (the fit map -> image); RMS = sqrt(mean of squared
                         residuals) over the enabled points. A .points output
                         carries the pixel residuals (dY upwards, as QGIS shows it)
      --outlier-sd K     mark an enabled point whose residual is above the mean plus
                         K standard deviations of the enabled points' residuals
                         (default 2)
      --max-residual R   while an enabled point's residual is above R (map units; Rpx:
                         pixels), disable the one with the largest and fit again, down
                         to the method's fewest points; the output's flags and -v
                         name the points disabled
      --report-only      fit and report, write no output file
      --report-csv FILE  write the table as CSV: name,used,dx,dy,residual,dx_px,
                         dy_px,residual_px (one input file only)
      --world-file FILE  write the image's world file (helmert or affine; one input
                         file only): pixel size X, the two rotation terms, pixel size
                         Y (negative for a north-up image), X and Y of the centre of
                         the top-left pixel

Exit status: 0 when every file was converted, 1 when any failed, 2 for a usage error.
)";
}

}  // namespace lodrin::cli
