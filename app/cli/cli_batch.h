// The conversions of one lodrin-convert call: which formats and output each file gets, the
// guard that no output of the call lands on any of its inputs or on another file's output, the
// --no-clobber check for outputs that exist already, and the reports on stdout and stderr.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "app/command_line.h"
#include "shape/ShapeSetFormat.h"

namespace lodrin::cli {

struct Job {
  std::string input;
  PointFormat from = PointFormat::kGcp;  // the input's format
  PointFormat to = PointFormat::kShp;    // the output's format
  // The window's two conversions by their direction; kNone for the others and a refused file.
  Direction direction = Direction::kNone;
  std::string output;    // the output file, or the .shp of a point set; empty with --report-only
  ShapeSetFormat shape;  // what the point set holds (shape output only)
  std::string error;   // set when the file cannot be converted at all
  // What --report-csv and --world-file write besides the output, in that order (with --fit).
  std::vector<std::string> fitFiles;
};

// The input's format by its extension (.shp, .gcp, .points, .csv, .vrt, .xml, any letter case)
// or by --from; the target by --to, else DefaultTarget. A file of another extension without
// --from is read as GCP text with --to shp and as a shape set with --to gcp (as before there
// were other formats); otherwise it is an error of that file, and so is a target of the input's
// own format. The output is the input's stem with the target's ending (OutputPathOf), moved
// into outputDir when one is given. With --report-only there is no output, and no target is
// refused. --fit on a shape set needs --all-columns: only its table can hold image coordinates.
Job PlanFile(const std::string& file, const Options& options);

// The files a job reads (a .shp with both spellings of its index) and the files it writes (a
// point set's files, with the .prj that a source's coordinate system may give).
std::vector<std::string> InputsOf(const Job& job);
std::vector<std::string> OutputsOf(const Job& job);
// OutputsOf and the files of --report-csv and --world-file: what the batch's guards cover.
std::vector<std::string> AllOutputsOf(const Job& job);

struct Streams {
  std::FILE* out;         // --verbose reports
  std::FILE* err;         // failures and the progress bar
  bool terminal = false;  // err is a terminal
};

// Converts every file of options in order and reports as options ask. Returns the exit
// status: 0 when every file was converted, 1 when any failed (a file left alone by
// --no-clobber counts as failed).
int RunBatch(const Options& options, const Streams& streams);

}  // namespace lodrin::cli
