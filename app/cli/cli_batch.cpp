#include "app/cli/cli_batch.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/fit_report.h"
#include "app/cli/progress.h"
#include "app/convert.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "platform/text_file.h"
#include "shape/Projection.h"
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
  for (const std::string& output : AllOutputsOf(job))
    if (Exists(output) && (source.empty() || FileKey(output) != source)) return output;
  return std::nullopt;
}

// The types only --all-types reads give no points without it: for a failure for want of points
// of a set whose header names one of them, the remark that says so, to append to its status;
// empty for any other outcome.
std::string AllTypesRemark(const ConvertResult& result) {
  if (result.failure != ConvertFailure::kNoPoints) return {};
  switch (result.shapeType) {
    case shape_type::kPolygonZ:
    case shape_type::kMultiPointZ:
    case shape_type::kPointM:
    case shape_type::kPolyLineM:
    case shape_type::kPolygonM:
    case shape_type::kMultiPointM:
    case shape_type::kMultiPatch:
      return "; its type " + std::string(ShapeTypeName(result.shapeType)) + " is read with --all-types";
    default:
      return {};
  }
}

// A conversion that an exception ended: the kind nearest to one that could not go through its
// input; the text says why.
ConvertResult FailedOnException(std::string why) {
  ConvertResult result;
  result.status = std::move(why);
  result.failure = ConvertFailure::kInputUnreadable;
  return result;
}

std::vector<std::string> PathsOf(const std::vector<SetFile>& files) {
  std::vector<std::string> paths;
  for (const SetFile& file : files) paths.push_back(file.path);
  return paths;
}

}  // namespace

namespace {

// Why a file has no format to be read in; the extension it has says what to do.
std::string UnknownFormat(const std::string& file) {
  if (UpperAscii(ExtractExtension(file)) == ".TXT") return "a .txt file is read with --from gdal or --from odm";
  return "not a file of a known format (.shp, .gcp, .points, .csv, .vrt, .xml); --from names its format";
}

// "a GCP file", "an OpenDroneMap GCP list" (the kinds all start with a capital).
std::string WithArticle(std::string_view kind) {
  const bool vowel = !kind.empty() && std::string_view("AEIOU").find(kind.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(kind);
}

Direction DirectionOf(PointFormat from, PointFormat to) {
  if (from == PointFormat::kShp && to == PointFormat::kGcp) return Direction::kShapeToGcp;
  if (from == PointFormat::kGcp && to == PointFormat::kShp) return Direction::kGcpToShape;
  return Direction::kNone;
}

}  // namespace

Job PlanFile(const std::string& file, const Options& options) {
  Job job;
  job.input = file;
  const std::optional<PointFormat> target = options.target;
  std::optional<PointFormat> from = options.from ? FormatFrom(*options.from, file) : FormatOfPath(file);
  // Before there were other formats, --to chose the direction of a file of any extension: the
  // other of the two.
  if (!from && target == PointFormat::kGcp) from = PointFormat::kShp;
  if (!from && target == PointFormat::kShp) from = PointFormat::kGcp;
  if (!from) {
    job.error = UnknownFormat(file);
    return job;
  }
  job.from = *from;
  job.to = target.value_or(DefaultTarget(job.from));
  if (options.fit && job.from == PointFormat::kShp && !options.gcp.tableColumns) {
    job.error =
        "--fit needs image coordinates, which a shape file set holds only in its table's IMAGE_X and "
        "IMAGE_Y fields: read them with --all-columns";
    return job;
  }
  for (const std::string* fitFile : {&options.reportCsv, &options.worldFile})
    if (options.fit && !fitFile->empty()) job.fitFiles.push_back(*fitFile);
  if (options.fit && options.reportOnly) return job;
  // Reading a file into its own format could only copy it (or, for a .shp read as GCP text and
  // the like, give garbage).
  if (SameFormat(job.from, job.to)) {
    job.error = WithArticle(FormatKind(job.from)) + " is not converted to its own format (--to " +
                std::string(FormatName(job.to)) + ")";
    return job;
  }
  job.direction = DirectionOf(job.from, job.to);
  job.output = OutputPathOf(job.to, file, SelectedPart(job.from, options.image));
  if (job.to == PointFormat::kShp) job.shape = options.shape;
  if (!options.outputDir.empty()) {
    std::string dir = options.outputDir;
    if (dir.back() != '/') dir += '/';
    job.output = dir + platform::FileNameOf(job.output);
  }
  return job;
}

std::vector<std::string> InputsOf(const Job& job) {
  if (job.error.empty() && job.from == PointFormat::kShp) {
    std::vector<std::string> inputs = IndexFileCandidates(job.input);
    inputs.insert(inputs.begin(), job.input);
    return inputs;
  }
  return {job.input};
}

// A point set written from a source that may state a coordinate system may get a .prj from it
// (without --prj): the .prj counts as an output, whether or not the source states one.
std::vector<std::string> OutputsOf(const Job& job) {
  if (!job.error.empty() || job.output.empty()) return {};
  if (job.to != PointFormat::kShp) return {job.output};
  std::vector<std::string> outputs = PathsOf(ShapeSetFiles(job.output, job.shape));
  if (job.shape.prjPath.empty() && StatesCoordinateSystem(job.from))
    outputs.push_back(ReplaceExtension(job.output, ".prj"));
  return outputs;
}

std::vector<std::string> AllOutputsOf(const Job& job) {
  std::vector<std::string> outputs = OutputsOf(job);
  if (job.error.empty()) outputs.insert(outputs.end(), job.fitFiles.begin(), job.fitFiles.end());
  return outputs;
}

namespace {

// One lodrin-convert call: its jobs in order, the files no output may replace, and the outputs
// written so far. Each job is refused, converted or left alone by the steps below, in order.
class Batch {
 public:
  Batch(const Options& options, const Streams& streams);
  // Converts every job in order; the exit status.
  int Run();

 private:
  bool Quiet() const { return options_.verbosity == Verbosity::kQuiet; }
  bool Verbose() const { return options_.verbosity == Verbosity::kVerbose; }
  // Plans every file of the call and records the files they read.
  void Plan();
  // Why the job's output may not be written because of the call's other files; empty if none.
  std::string Clash(const Job& job) const;
  // Clears what a killed run left of the job's outputs; with --no-clobber, the refusal when one
  // of them exists; empty otherwise.
  std::string ClearOutputs(const Job& job) const;
  // Runs the job's conversion behind a progress bar.
  ConvertResult Convert(const Job& job) const;
  const ShapeSetFormat& ShapeFormat() const;
  // Says what the conversion gave and records the outputs of a converted job.
  void Report(const Job& job, const ConvertResult& result, bool replaced);
  // The fit's report on stdout and its files (--report-csv, --world-file); false after a
  // failure to write one, which fails the job.
  bool ReportFit(const Job& job, const ConvertResult& result);
  void Fail(const std::string& file, const std::string& reason);

  const Options& options_;
  const Streams& streams_;
  std::vector<Job> jobs_;
  // Every file any job of the call reads -> the file named in the call it belongs to.
  std::map<std::string, std::string> inputs_;
  // The projection file (--prj), read by every GCP file of the call; empty without one.
  std::string prjKey_;
  // The call's set format, its --prj file read once at the first conversion (ShapeFormat).
  mutable ShapeSetFormat shape_;
  mutable bool prjRead_ = false;
  // The outputs written in this call -> the input they came from.
  std::map<std::string, std::string> written_;
  int failures_ = 0;
};

Batch::Batch(const Options& options, const Streams& streams) : options_(options), streams_(streams) { Plan(); }

// Every file named in the call is protected, whether it comes before or after the file whose
// output would hit it, and whether or not it could be converted itself.
void Batch::Plan() {
  jobs_.reserve(options_.files.size());
  for (const std::string& file : options_.files) {
    jobs_.push_back(PlanFile(file, options_));
    for (const std::string& path : InputsOf(jobs_.back())) inputs_.emplace(FileKey(path), file);
  }
  if (!options_.shape.prjPath.empty()) prjKey_ = FileKey(options_.shape.prjPath);
}

int Batch::Run() {
  platform::SetSyncOutputs(options_.sync);
  for (const Job& job : jobs_) {
    std::string refusal = job.error;
    if (refusal.empty()) refusal = Clash(job);
    if (refusal.empty()) refusal = ClearOutputs(job);
    if (!refusal.empty()) {
      Fail(job.input, refusal);
      continue;
    }
    // -v says when an earlier output was there and is now replaced.
    const bool replaced = Verbose() && ExistingOutput(job, prjKey_).has_value();
    Report(job, Convert(job), replaced);
  }
  std::fflush(streams_.out);
  return failures_ == 0 ? 0 : 1;
}

// No output may replace the projection file (except the set's own .prj when it is that file,
// which is then left as it is), a file the call reads, or an output written earlier in the call.
std::string Batch::Clash(const Job& job) const {
  const std::string projection = job.to == PointFormat::kShp
                                     ? PathOfRole(ShapeSetFiles(job.output, job.shape), SetFileRole::kProjection)
                                     : std::string();
  std::map<std::string, std::string> own;  // the job's outputs so far
  for (const std::string& output : AllOutputsOf(job)) {
    const std::string key = FileKey(output);
    const std::string refused = "not converted: its output " + output;
    if (auto same = own.find(key); same != own.end())
      return refused + " is named twice (by the conversion, --report-csv or --world-file)";
    own.emplace(key, output);
    if (!prjKey_.empty() && key == prjKey_ && output != projection)
      return refused + " would overwrite the projection file " + options_.shape.prjPath;
    if (auto in = inputs_.find(key); in != inputs_.end())
      return refused + " would overwrite the input " + (in->second == job.input ? std::string("file itself") : in->second);
    if (auto out = written_.find(key); out != written_.end())
      return refused + " was already written from " + out->second + " in this call";
  }
  return {};
}

// What a killed run left of the outputs goes first, so that --no-clobber and a failure see the
// outputs whole.
std::string Batch::ClearOutputs(const Job& job) const {
  if (job.to == PointFormat::kShp && !job.output.empty()) {
    RemoveSetLeftovers(job.output);
  } else if (!job.output.empty()) {
    platform::RemoveLeftovers(std::span<const std::string>(&job.output, 1));
  }
  for (const std::string& file : job.fitFiles)
    platform::RemoveLeftovers(std::span<const std::string>(&file, 1));
  if (!options_.noClobber) return {};
  const auto existing = ExistingOutput(job, prjKey_);
  return existing ? "not converted: its output " + *existing + " already exists (--no-clobber)" : std::string();
}

// The --prj file is read once for the call, when the first input is converted: every input
// gets the same text, or the same failure.
const ShapeSetFormat& Batch::ShapeFormat() const {
  if (!prjRead_) {
    shape_ = options_.shape;
    if (!shape_.prjPath.empty()) shape_.prjRead = ReadProjectionOnce(shape_.prjPath);
    prjRead_ = true;
  }
  return shape_;
}

// The conversion shows no message: nobody could answer a box here, and the status text names
// the file and the reason already. An exception ends only this job, as a failure.
ConvertResult Batch::Convert(const Job& job) const {
  ConvertOptions convert;
  convert.allTypes = options_.allTypes;
  convert.gcp = options_.gcp;
  convert.shape = ShapeFormat();
  convert.image = options_.image;
  convert.crs = options_.crs;
  convert.strict = options_.strict;
  convert.fit = options_.fit;
  convert.reportOnly = options_.reportOnly;
  // The report of any input but a shape set is always gathered: what was passed over in
  // reading it is said even without -v.
  convert.report = Verbose() || job.from != PointFormat::kShp;
  ProgressBar bar(streams_.err, streams_.terminal && !Quiet(), job.input);
  convert.progress = [&bar](std::uint64_t done, std::uint64_t total) { bar.Update(done, total); };
  ConvertResult result;
  try {
    result = ConvertFormats(job.from, job.to, job.input, job.output, convert);
  } catch (const std::bad_alloc&) {
    result = FailedOnException("out of memory");
  } catch (const std::exception& error) {
    result = FailedOnException(std::string("unexpected error: ") + error.what());
  }
  bar.Clear();
  return result;
}

void Batch::Report(const Job& job, const ConvertResult& result, bool replaced) {
  if (!result.Succeeded()) {
    const bool remark = job.from == PointFormat::kShp && !options_.allTypes;
    Fail(job.input, remark ? result.status + AllTypesRemark(result) : result.status);
    return;
  }
  for (const std::string& output : AllOutputsOf(job)) written_.emplace(FileKey(output), job.input);
  // The warning names what --strict would have refused but for what nearly every file of a
  // kind notices (values rounded); what the target cannot hold is only said with -v.
  const std::string report = OneLine(result.ReportText());
  const std::string warning = OneLine(result.warning);
  if (!Quiet() && !warning.empty())
    std::fprintf(streams_.err, "lodrin-convert: %s: warning: %s; converted anyway (--strict refuses such files)\n",
                 job.input.c_str(), warning.c_str());
  if (Verbose() && job.output.empty())
    std::fprintf(streams_.out, "%s: %llu point%s, no output written (--report-only)%s%s\n", job.input.c_str(),
                 static_cast<unsigned long long>(result.points), result.points == 1 ? "" : "s",
                 report.empty() ? "" : "; ", report.c_str());
  else if (Verbose())
    std::fprintf(streams_.out, "%s -> %s%s: %llu point%s%s%s\n", job.input.c_str(), job.output.c_str(),
                 replaced ? " (replaced)" : "", static_cast<unsigned long long>(result.points),
                 result.points == 1 ? "" : "s", report.empty() ? "" : "; ", report.c_str());
  if (result.fit) ReportFit(job, result);
}

// The report comes first, so that a file that cannot be written still leaves the user the
// numbers; such a failure fails the job (its output was written already and stays).
bool Batch::ReportFit(const Job& job, const ConvertResult& result) {
  const FitResult& fit = *result.fit;
  if (!Quiet()) {
    const std::string text = FitReportText(job.input, fit, result.pointNames, *options_.fit);
    std::fwrite(text.data(), 1, text.size(), streams_.out);
  }
  struct File {
    const std::string& path;
    std::string text;
  };
  std::vector<File> files;
  if (!options_.reportCsv.empty())
    files.push_back({options_.reportCsv, FitReportCsv(fit, result.pointNames)});
  if (!options_.worldFile.empty()) {
    if (!fit.transform) {
      Fail(job.input, "no world file: the " + std::string(FitMethodName(fit.method)) +
                          " fit gives no affine transformation");
      return false;
    }
    files.push_back({options_.worldFile, WorldFileText(*fit.transform)});
  }
  for (const File& file : files) {
    try {
      platform::TextOutFile out;
      out.Create(file.path);
      out.Write(file.text);
      out.Close();
    } catch (const EInOutError& error) {
      Fail(job.input, "Cannot write the output file " + file.path + ": " + error.what());
      return false;
    }
  }
  return true;
}

void Batch::Fail(const std::string& file, const std::string& reason) {
  ++failures_;
  if (!Quiet()) std::fprintf(streams_.err, "lodrin-convert: %s: %s\n", file.c_str(), OneLine(reason).c_str());
}

}  // namespace

int RunBatch(const Options& options, const Streams& streams) { return Batch(options, streams).Run(); }

}  // namespace lodrin::cli
