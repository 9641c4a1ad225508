/*
 * Turns a stream of control points into a point shape file set. Prepare loads the projection text,
 * Begin hands it to the shape object together with the format, Put gathers the points there, and
 * Commit writes the files in one step. Prepare must run before Begin, which moves the text away.
 * Put also counts the values the table cannot hold whole, and Report turns those counts into
 * messages.
 */
#include "shape/PointSetSink.h"

#include <utility>

#include "platform/fs.h"
#include "platform/replace_file.h"
#include "shape/Projection.h"
#include "support/helpers.h"
#include "text/CrsText.h"

namespace lodrin {

// judged_ reads the member format_, since the parameter has been moved from by then; format_ must
// therefore stay declared before judged_.
PointSetSink::PointSetSink(std::string path, ShapeSetFormat format)
    : path_(std::move(path)), format_(std::move(format)), judged_(format_.keepNames || format_.allColumns) {}

std::vector<std::string> PointSetSink::OutputFiles() const {
  std::vector<std::string> paths;
  for (SetFile& file : ShapeSetFiles(path_, format_)) paths.push_back(std::move(file.path));
  if (format_.prjPath.empty()) paths.push_back(ReplaceExtension(path_, ".prj"));
  return paths;
}

// A projection file that is the set's own .prj already is left as it is.
bool PointSetSink::Prepare() {
  if (format_.prjPath.empty() ||
      platform::SameFile(format_.prjPath, PathOfRole(ShapeSetFiles(path_, format_), SetFileRole::kProjection)))
    return true;
  const ProjectionError error = ReadProjectionFile(format_.prjPath, projection_, format_.prjRead.get());
  if (error.text.empty()) return true;
  const ConvertFailure kind = error.changed   ? ConvertFailure::kInputChanged
                              : error.missing ? ConvertFailure::kInputMissing
                                              : ConvertFailure::kInputUnreadable;
  return Fail(kind, error.text, format_.prjPath, error.systemCode);
}

bool PointSetSink::Begin(const PointSetInfo& info) {
  if (format_.prjPath.empty() && !info.coordinateSystem.empty()) {
    if (IsWkt(info.coordinateSystem)) projection_ = info.coordinateSystem;
    else crsNotKept_ = OneLine(info.coordinateSystem);
  }
  // Write state comes first: SetWriteFormat does nothing outside it or once points are added, and
  // AddPoint drops points unless the type is Point.
  shape_.SetMode(ShapeFileMode::Write);
  shape_.SetShapeType(shape_type::kPoint);
  shape_.SetWriteFormat(format_, std::move(projection_));
  return true;
}

// Only what the format keeps of a point is gathered (by default its X and Y; the writer
// numbers the records itself).
bool PointSetSink::Put(const ControlPoint& point) {
  // Judging comes before AddPoint, because Judge takes the point's number from the count of points
  // added so far.
  if (judged_) Judge(point);
  shape_.AddPoint(point);
  return true;
}

void PointSetSink::Judge(const ControlPoint& point) {
  const std::uint64_t number = static_cast<std::uint64_t>(shape_.PointsAdded()) + 1;
  // The counter rises only for a name that is cut, as && stops before it otherwise; its old value
  // 0 marks the first cut.
  if (format_.keepNames && FitNameField(point.name).size() < point.name.size() && namesCut_++ == 0)
    firstCut_ = number;
  if (format_.allColumns) {
    char text[ShapeSetFormat::kImageFieldLength];
    // Counts values, not points: if point 7 is the first too wide, and in both coordinates,
    // valuesStarred_ becomes 2 and firstStarred_ 7.
    const std::uint64_t starred =
        (ImageFieldText(point.imageX, text) == 0 ? 1 : 0) + (ImageFieldText(point.imageY, text) == 0 ? 1 : 0);
    if (starred > 0 && valuesStarred_ == 0) firstStarred_ = number;
    valuesStarred_ += starred;
    rounded_.Note(point.imageX, ShapeSetFormat::kImageFieldDecimals);
    rounded_.Note(point.imageY, ShapeSetFormat::kImageFieldDecimals);
  }
}

bool PointSetSink::Commit() {
  if (shape_.WriteFiles(path_)) return true;
  const std::string& file = shape_.WriteErrorFile();
  const std::int32_t code = shape_.LastError();
  // A positive code is a system error and is passed on to Fail; the other codes get their text
  // from ShapeErrorText and are passed as 0.
  return Fail(ConvertFailure::kOutput,
              "Cannot write the output file " + file + ": " +
                  (code > 0 ? platform::OutputFailureText(file, code) : ShapeErrorText(code)),
              file, code > 0 ? code : 0);
}

void PointSetSink::Report(std::vector<ReportItem>& items) const {
  if (!crsNotKept_.empty())
    items.push_back({"coordinate system " + crsNotKept_ + " not kept: a .prj holds only WKT", false});
  if (namesCut_ > 0)
    items.push_back({std::to_string(namesCut_) + (namesCut_ == 1 ? " name" : " names") + " cut to " +
                     std::to_string(ShapeSetFormat::kMaxNameField) + " bytes (first: point " +
                     std::to_string(firstCut_) + ")"});
  if (valuesStarred_ > 0)
    items.push_back(
        {std::to_string(valuesStarred_) + (valuesStarred_ == 1 ? " image coordinate" : " image coordinates") +
         " too wide for N(24,3), stored as asterisks (first: point " + std::to_string(firstStarred_) + ")"});
  rounded_.Report(items);
}

}  // namespace lodrin
