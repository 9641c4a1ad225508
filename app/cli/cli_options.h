// The command line of lodrin-convert: a small parser of its own (no window toolkit, nothing
// beyond the standard library, the same on every platform), kept free of I/O so that it can
// be tested as a plain function.
//
// Syntax: lodrin-convert [OPTIONS] FILE...
//   -h, --help                 -V, --version
//   -v, --verbose              -q, --quiet
//   -t, --to gcp|shp|points|gdal|odm|csv
//   --from gcp|shp|points|gdal|odm|csv
//   --image NAME               --crs TEXT
//   -o, --output-dir DIR
//   --all-types                --decimals N (0 to 9)
//   --decimals-z N (0 to 9)
//   -n, --no-clobber           --strict
//   --name-field FIELD         --all-columns
//   --keep-names               --z
//   --prj FILE                 --sync
//   --fit METHOD               --outlier-sd K
//   --max-residual R[px]       --report-only
//   --report-csv FILE          --world-file FILE
// Long options take their value as the next argument or after '=' (--to=gcp); short ones as the
// next argument or attached (-tgcp, -oout); flag letters may be grouped (-vq is two flags).
// Options and files may come in any order; "--" ends the options, and "-" alone is a file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/PointFit.h"
#include "formats/FormatRegistry.h"
#include "gcp/GCPFormat.h"
#include "shape/ShapeSetFormat.h"

namespace lodrin::cli {

enum class Verbosity { kNormal, kQuiet, kVerbose };

struct Options {
  bool help = false;
  bool version = false;
  Verbosity verbosity = Verbosity::kNormal;
  std::optional<PointFormat> target;  // --to: the output format; none: the input's decides (DefaultTarget)
  std::optional<PointFormat> from;  // --from: the format of every input; none: by extension
  std::string image;  // --image: the image of an OpenDroneMap list's points
  std::string crs;    // --crs: the coordinate system line of an OpenDroneMap list written
  std::string outputDir;  // empty: each output goes next to its input
  bool allTypes = false;
  bool noClobber = false;  // a file any of whose outputs exists is not converted
  bool strict = false;     // a file from which anything would be passed over fails
  bool sync = false;       // every output reaches the disk before it is reported
  GcpFormat gcp;           // what a .gcp written from a shape set holds (--decimals, --decimals-z, --name-field, --all-columns)
  ShapeSetFormat shape;    // what a point set holds (--keep-names, --z, --all-columns, --prj)
  // --fit METHOD with --outlier-sd and --max-residual; none without --fit.
  std::optional<FitOptions> fit;
  bool reportOnly = false;  // --report-only: fit and report, write no output
  std::string reportCsv;    // --report-csv: the fit's table as CSV; empty: none
  std::string worldFile;    // --world-file: the image's world file; empty: none
  std::vector<std::string> files;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is valid
  bool ok() const noexcept { return error.empty(); }
};

// args are the arguments after the program name. A repeated option takes its last value.
// Errors: an unknown option, a missing or invalid value, a value given to a flag
// (--quiet=1), --quiet together with --verbose, and no file (unless --help or --version). The
// values of --to and --from are format names in any letter case; --crs takes the forms an
// OpenDroneMap list states. --outlier-sd, --max-residual, --report-only, --report-csv and
// --world-file need --fit; --world-file only with helmert or affine; --report-csv and
// --world-file only with one input file (one name cannot serve several).
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();

}  // namespace lodrin::cli
