// GCP to shape: every point line of a GCP file becomes one record of a point shape file set.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/convert.h"
#include "app/convert_internal.h"
#include "gcp/GCPStream.h"
#include "platform/fs.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"
#include "shape/Shape.h"
#include "support/RLMap.h"
#include "support/helpers.h"

namespace lodrin {

namespace {

// A projection file is a line or two of text; anything larger is not one.
constexpr std::uint64_t kMaxProjectionBytes = std::uint64_t{1} << 20;

// The bytes of the projection file at path; an error text when it cannot be taken.
std::string ReadProjection(const std::string& path, std::string& text) {
  const std::string prefix = "Cannot read the projection file " + path + ": ";
  platform::MappedFile file;
  if (const std::string kind = platform::NonRegularKind(path); !kind.empty())
    return prefix + "it is " + kind + ", not a regular file";
  if (int rc = file.OpenFile(path)) return prefix + platform::SystemMessage(rc);
  if (file.Size() == 0) return prefix + "it is empty";
  if (file.Size() > kMaxProjectionBytes) return prefix + "it is larger than 1 MiB";
  text.resize(static_cast<std::size_t>(file.Size()));
  const std::size_t read = file.ReadAt(0, std::as_writable_bytes(std::span<char>(text)));
  if (read != text.size() || file.Changed()) return prefix + kFileChangedMessage;
  return {};
}

}  // namespace


// allTypes and the GCP format concern shape input and GCP output and have no effect here.
std::string LegacyConvertGcpToShape(const std::string& inputPath, const std::string& outputPath, const ConvertOptions& options, std::string* reportOut, std::uint64_t* pointCountOut) {
  if (pointCountOut != nullptr) *pointCountOut = 0;
  if (reportOut != nullptr) reportOut->clear();
  const ShapeSetFormat& format = options.shape;
  if (platform::IsReplacementTemporary(inputPath))
    return "Nothing converted: " + inputPath + " is a temporary file of Lodrin (left by an interrupted conversion)";
  // Never write over the input: any of the output files may be it (a .shx or .DBF chosen as
  // GCP input, or a .shp under the GCP file type), also through a link.
  for (const SetFile& output : ShapeSetFiles(outputPath, format)) {
    if (platform::SameFile(inputPath, output.path))
      return "Nothing converted: the output file " + output.path + " is the input file " + inputPath;
  }
  // The projection is read before anything else, so that a wrong name fails at once. A
  // projection file that is the set's own .prj already is left as it is.
  std::string projection;
  if (!format.prjPath.empty() && !platform::SameFile(format.prjPath, ReplaceExtension(outputPath, ".prj"))) {
    if (std::string failure = ReadProjection(format.prjPath, projection); !failure.empty()) return failure;
  }

  TShapeFile shape;
  shape.SetMode(ShapeFileMode::Write);
  shape.SetShapeType(shape_type::kPoint);
  shape.SetWriteFormat(format, std::move(projection));
  // Each point line goes to the shape writer as it is read: only what the format keeps of it
  // (by default its X and Y; the writer numbers the records itself), so the file's points are
  // never held as a list. Progress is reported from the first point on and counts lines of a
  // typical length, since the number of points is not known before the end.
  const bool allFields = format.keepNames || format.z || format.allColumns;
  GcpReadReport report;
  const bool reported = options.strict || reportOut != nullptr;
  constexpr std::uint64_t kTypicalLineBytes = 64;
  constexpr std::uint64_t kProgressStep = 1 << 16;
  std::uint64_t total = 0;
  // What the table cannot keep: names longer than its NAME field, image coordinates too wide
  // for N(24,3) (stored as asterisks, which read back as no value).
  std::uint64_t namesCut = 0;
  std::uint64_t valuesStarred = 0;
  std::uint64_t firstCut = 0, firstStarred = 0;  // the point numbers, from 1
  char fieldText[ShapeSetFormat::kImageFieldLength];
  std::string error;
  const bool read = ReadGcpPoints(
      inputPath, allFields, reported ? &report : nullptr,
      [&](const GcpLinePoint& point, std::uint64_t at, std::uint64_t size) {
        if (allFields) {
          const std::uint64_t number = static_cast<std::uint64_t>(shape.PointsAdded()) + 1;
          if (format.keepNames && FitNameField(point.name).size() < point.name.size() && namesCut++ == 0)
            firstCut = number;
          if (format.allColumns) {
            const std::uint64_t starred = (ImageFieldText(point.imageX, fieldText) == 0 ? 1 : 0) +
                                          (ImageFieldText(point.imageY, fieldText) == 0 ? 1 : 0);
            if (starred > 0 && valuesStarred == 0) firstStarred = number;
            valuesStarred += starred;
          }
          shape.AddPoint(ShapePointRow{point.name, point.mapX, point.mapY, point.mapZ, point.enabled, point.imageX,
                                       point.imageY});
        } else {
          shape.AddPoint({}, point.mapX, point.mapY);
        }
        if (options.progress && (++total == 1 || total % kProgressStep == 0))
          options.progress(at / kTypicalLineBytes, size / kTypicalLineBytes);
      },
      error);
  if (!read) {
    if (!FileExists(inputPath)) return "Cannot read the GCP file: " + inputPath + " does not exist";
    if (error == kFileChangedMessage) return "Cannot read the GCP file " + inputPath + ": " + kFileChangedMessage;
    return "Cannot read the GCP file " + inputPath + ": it is empty or cannot be read";
  }
  std::string text = report.Text();
  const auto add = [&text](const std::string& item) { text += (text.empty() ? "" : "; ") + item; };
  if (namesCut > 0)
    add(std::to_string(namesCut) + (namesCut == 1 ? " name" : " names") + " cut to " +
        std::to_string(ShapeSetFormat::kMaxNameField) + " bytes (first: point " + std::to_string(firstCut) + ")");
  if (valuesStarred > 0)
    add(std::to_string(valuesStarred) + (valuesStarred == 1 ? " image coordinate" : " image coordinates") +
        " too wide for N(24,3), stored as asterisks (first: point " + std::to_string(firstStarred) + ")");
  if (reportOut != nullptr) *reportOut = text;
  if (options.strict && !text.empty()) return "Not converted under --strict: " + text;
  total = static_cast<std::uint64_t>(shape.PointsAdded());

  if (!shape.WriteFiles(outputPath))
    return "Cannot write the output file " + shape.WriteErrorFile() + ": " +
           (shape.LastError() > 0 ? platform::OutputFailureText(shape.WriteErrorFile(), shape.LastError())
                                  : ShapeErrorText(shape.LastError()));
  if (pointCountOut != nullptr) *pointCountOut = total;
  if (options.progress) options.progress(total, total);
  return std::string(kSuccessfulFinish);
}

// A stand-in over the text-returning body until the driver loop takes its place.
ConvertResult ConvertGcpToShapeWith(const std::string& inputPath, const std::string& outputPath,
                                    const ConvertOptions& options) {
  ConvertResult result;
  std::string report;
  result.status = LegacyConvertGcpToShape(inputPath, outputPath, options, options.report ? &report : nullptr, &result.points);
  if (!report.empty()) result.report.push_back(report);
  result.failure = ClassifyStatus(result.status);
  return result;
}

std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath) {
  ConvertOptions options;
  options.messages = platform::ShowMessage;
  return ConvertGcpToShapeWith(inputPath, outputPath, options).status;
}

}  // namespace lodrin
