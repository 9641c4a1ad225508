#include "app/cli/cli_batch.h"

#include <cstdint>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/convert.h"
#include "app/cli/progress.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "platform/ui_hooks.h"
#include "shape/Shape.h"
#include "support/helpers.h"

namespace lodrin::cli {

namespace {

// One key per file: the identity of an existing file (so links, and on case-blind file
// systems other spellings, meet), otherwise the absolute normalised path.
std::string FileKey(const std::string& path) {
  if (auto id = platform::ExistingFileIdentity(path)) return "id:" + id->Text();
  return "path:" + platform::NormalPathKey(path);
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Anything standing at the name counts, a link to a missing file included (writing would
// follow it).
bool Exists(const std::string& path) { return platform::AnythingAt(path); }

// The first output of the job that already exists, for --no-clobber; the file with the key
// `source` (the projection file, which a set's .prj may already be) does not count.
std::optional<std::string> ExistingOutput(const Job& job, const std::string& source) {
  for (const std::string& output : OutputsOf(job))
    if (Exists(output) && (source.empty() || FileKey(output) != source)) return output;
  return std::nullopt;
}

// The shape-to-GCP status of an input without a single point.
constexpr std::string_view kNoPoints = "No points in the shape file";

// The types only --all-types reads give no points without it: for a set whose header names one
// of them, the remark that says so, to append to kNoPoints; empty for any other set.
std::string AllTypesRemark(const std::string& input) {
  TShapeFile file;
  if (!file.Open(input)) return {};
  switch (file.ShapeType()) {
    case shape_type::kPolygonZ:
    case shape_type::kMultiPointZ:
    case shape_type::kPointM:
    case shape_type::kPolyLineM:
    case shape_type::kPolygonM:
    case shape_type::kMultiPointM:
    case shape_type::kMultiPatch:
      return "; its type " + std::string(ShapeTypeName(file.ShapeType())) + " is read with --all-types";
    default:
      return {};
  }
}

std::vector<std::string> PathsOf(const std::vector<SetFile>& files) {
  std::vector<std::string> paths;
  for (const SetFile& file : files) paths.push_back(file.path);
  return paths;
}

}  // namespace

Job PlanFile(const std::string& file, const Options& options) {
  Job job;
  job.input = file;
  const Direction byExtension = DirectionForPath(file);
  job.direction = byExtension;
  if (options.target != Target::kByExtension) {
    const Direction forced = options.target == Target::kGcp ? Direction::kShapeToGcp : Direction::kGcpToShape;
    if (byExtension == Direction::kShapeToGcp && forced != byExtension)
      job.error = "a shape file converts to .gcp; --to shp does not apply to it";
    if (byExtension == Direction::kGcpToShape && forced != byExtension)
      job.error = "a GCP file converts to .shp; --to gcp does not apply to it";
    job.direction = forced;
  } else if (byExtension == Direction::kNone) {
    job.error = "neither a .shp nor a .gcp file (--to gcp or --to shp chooses the direction)";
  }
  if (!job.error.empty()) {
    job.direction = Direction::kNone;
    return job;
  }
  job.output = OutputPathFor(job.direction, file);
  if (job.direction == Direction::kGcpToShape) job.shape = options.shape;
  if (!options.outputDir.empty()) {
    std::string dir = options.outputDir;
    if (dir.back() != '/') dir += '/';
    job.output = dir + platform::FileNameOf(job.output);
  }
  return job;
}

std::vector<std::string> InputsOf(const Job& job) {
  if (job.direction == Direction::kShapeToGcp) {
    std::vector<std::string> inputs = IndexFileCandidates(job.input);
    inputs.insert(inputs.begin(), job.input);
    return inputs;
  }
  return {job.input};
}

std::vector<std::string> OutputsOf(const Job& job) {
  switch (job.direction) {
    case Direction::kShapeToGcp:
      return {job.output};
    case Direction::kGcpToShape:
      return PathsOf(ShapeSetFiles(job.output, job.shape));
    case Direction::kNone:
      break;
  }
  return {};
}

int RunBatch(const Options& options, const Streams& streams) {
  const bool quiet = options.verbosity == Verbosity::kQuiet;
  const bool verbose = options.verbosity == Verbosity::kVerbose;
  auto fail = [&](const std::string& file, const std::string& reason) {
    if (!quiet) std::fprintf(streams.err, "lodrin-convert: %s: %s\n", file.c_str(), OneLine(reason).c_str());
  };

  std::vector<Job> jobs;
  jobs.reserve(options.files.size());
  // Every file named in the call is protected, whether it comes before or after the file
  // whose output would hit it, and whether or not it could be converted itself.
  std::map<std::string, std::string> inputs;
  for (const std::string& file : options.files) {
    jobs.push_back(PlanFile(file, options));
    for (const std::string& path : InputsOf(jobs.back())) inputs.emplace(FileKey(path), file);
  }
  // The projection file is read by every GCP file of the call: no output may replace it,
  // except the .prj of a set that it is already (which is then left as it is).
  const std::string prjKey = options.shape.prjPath.empty() ? std::string() : FileKey(options.shape.prjPath);

  // The GCP writer reports an output failure in a message box, which nobody could answer here;
  // the status text of the conversion names the file and the reason already.
  platform::SetMessageBoxHook([](platform::MessageKind, const std::string&) {});
  platform::SetSyncOutputs(options.sync);

  std::map<std::string, std::string> written;  // outputs of this call -> the input they came from
  int failures = 0;
  for (const Job& job : jobs) {
    if (!job.error.empty()) {
      fail(job.input, job.error);
      ++failures;
      continue;
    }
    const std::vector<std::string> outputs = OutputsOf(job);
    // The set's own .prj may be the projection file: that one is left as it is.
    const std::string projection = job.direction == Direction::kGcpToShape
                                       ? PathOfRole(ShapeSetFiles(job.output, job.shape), SetFileRole::kProjection)
                                       : std::string();
    std::string clash;
    for (const std::string& output : outputs) {
      const std::string key = FileKey(output);
      if (!prjKey.empty() && key == prjKey && output != projection) {
        clash = "not converted: its output " + output + " would overwrite the projection file " + options.shape.prjPath;
        break;
      }
      if (auto in = inputs.find(key); in != inputs.end()) {
        clash = "not converted: its output " + output + " would overwrite the input " +
                (in->second == job.input ? std::string("file itself") : in->second);
        break;
      }
      if (auto out = written.find(key); out != written.end()) {
        clash = "not converted: its output " + output + " was already written from " + out->second +
                " in this call";
        break;
      }
    }
    if (!clash.empty()) {
      fail(job.input, clash);
      ++failures;
      continue;
    }
    // What a killed run left of these outputs is dealt with first, so that --no-clobber and a
    // failure see the outputs whole.
    if (job.direction == Direction::kGcpToShape) {
      RemoveSetLeftovers(job.output);
    } else {
      platform::RemoveLeftovers(std::span<const std::string>(&job.output, 1));
    }
    if (options.noClobber) {
      if (const auto existing = ExistingOutput(job, prjKey)) {
        fail(job.input, "not converted: its output " + *existing + " already exists (--no-clobber)");
        ++failures;
        continue;
      }
    }

    ConvertOptions convert;
    convert.allTypes = options.allTypes;
    convert.gcp = options.gcp;
    convert.shape = options.shape;
    convert.strict = options.strict;
    std::uint64_t points = 0;
    std::string report;
    // A GCP file's read report is always gathered: what was not read is said even without -v.
    convert.report = verbose || job.direction == Direction::kGcpToShape;
    // -v says when an earlier output was there and is now replaced.
    const bool replaced = verbose && ExistingOutput(job, prjKey).has_value();
    ProgressBar bar(streams.err, streams.terminal && !quiet, job.input);
    convert.progress = [&bar](std::uint64_t done, std::uint64_t total) { bar.Update(done, total); };
    std::string status;
    try {
      const ConvertResult result = job.direction == Direction::kShapeToGcp
                                       ? ConvertShapeToGcpWith(job.input, job.output, convert)
                                       : ConvertGcpToShapeWith(job.input, job.output, convert);
      status = result.status;
      points = result.points;
      report = result.ReportText();
    } catch (const std::bad_alloc&) {
      status = "out of memory";
    } catch (const std::exception& error) {
      status = std::string("unexpected error: ") + error.what();
    }
    bar.Clear();
    if (status == kNoPoints && job.direction == Direction::kShapeToGcp && !options.allTypes)
      status += AllTypesRemark(job.input);
    if (status != kSuccessfulFinish) {
      fail(job.input, status);
      ++failures;
      continue;
    }
    for (const std::string& output : outputs) written.emplace(FileKey(output), job.input);
    if (!quiet && job.direction == Direction::kGcpToShape && !report.empty())
      std::fprintf(streams.err, "lodrin-convert: %s: warning: %s; converted anyway (--strict refuses such files)\n",
                   job.input.c_str(), OneLine(report).c_str());
    if (verbose)
      std::fprintf(streams.out, "%s -> %s%s: %llu point%s%s%s\n", job.input.c_str(), job.output.c_str(),
                   replaced ? " (replaced)" : "", static_cast<unsigned long long>(points), points == 1 ? "" : "s", report.empty() ? "" : "; ",
                   OneLine(report).c_str());
  }
  platform::SetMessageBoxHook(nullptr);
  std::fflush(streams.out);
  return failures == 0 ? 0 : 1;
}

}  // namespace lodrin::cli
