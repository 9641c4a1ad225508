// The conversions of one lodrin-convert call: which direction and output each file gets, the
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
  Direction direction = Direction::kNone;
  std::string output;  // the .gcp, or the .shp of the shape files
  ShapeSetFormat shape;  // what the point set holds (GCP to shape only)
  std::string error;   // set when the file cannot be converted at all
};

// The direction by the extension (.shp, .gcp, any letter case); --to decides for other
// extensions, and a --to that contradicts a .shp or .gcp extension is an error of that file
// (reading a .shp file as GCP text or a .gcp file as a shape file can only give garbage).
// The output is the input with the new extension, moved into outputDir when one is given.
Job PlanFile(const std::string& file, const Options& options);

// The files a job reads (a .shp with both spellings of its index) and the files it writes.
std::vector<std::string> InputsOf(const Job& job);
std::vector<std::string> OutputsOf(const Job& job);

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
