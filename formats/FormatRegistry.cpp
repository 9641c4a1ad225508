#include "formats/FormatRegistry.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "formats/CsvPoints.h"
#include "formats/GdalGcp.h"
#include "formats/OdmGcpList.h"
#include "formats/QgisPoints.h"
#include "gcp/GcpFileSink.h"
#include "gcp/GcpFileSource.h"
#include "platform/path_name.h"
#include "shape/PointSetSink.h"
#include "shape/Projection.h"
#include "shape/ShapeSetSource.h"
#include "support/helpers.h"

namespace lodrin {

namespace {

struct FormatRow {
  PointFormat format;
  std::string_view name;
  std::string_view kind;
  std::string_view ending;  // of an output; empty for a format that is not written
};

constexpr std::array<FormatRow, 7> kFormats = {{
    {PointFormat::kGcp, "gcp", "GCP file", ".gcp"},
    {PointFormat::kShp, "shp", "shape file", ".shp"},
    {PointFormat::kPoints, "points", "QGIS points file", ".points"},
    {PointFormat::kGdal, "gdal", "GDAL option file", ".gcps.txt"},
    {PointFormat::kGdalXml, "gdal", "GDAL XML file", ""},
    {PointFormat::kOdm, "odm", "OpenDroneMap GCP list", ".gcp_list.txt"},
    {PointFormat::kCsv, "csv", "CSV file", ".csv"},
}};

const FormatRow& RowOf(PointFormat format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return row;
  return kFormats[0];  // not reached: every format has a row
}

// The double extensions a stem loses with the last one, upper-case.
constexpr std::array<std::string_view, 3> kDoubleExtensions = {".GCPS.TXT", ".GCP_LIST.TXT", ".AUX.XML"};

// A sink that states another coordinate system than the source's (the --prj file's), or that
// says that its target holds none; everything else is the wrapped sink's.
class CoordinateSystemSink final : public PointSink {
 public:
  // prjPath: the file whose text replaces the source's coordinate system (empty: none), prjRead
  // its read shared by the call (null: read here); lostNote: what the report says when the
  // source states one that the target cannot hold (empty: nothing).
  CoordinateSystemSink(std::unique_ptr<PointSink> inner, std::string prjPath,
                       std::shared_ptr<const ProjectionRead> prjRead, std::string lostNote)
      : inner_(std::move(inner)),
        prjPath_(std::move(prjPath)),
        prjRead_(std::move(prjRead)),
        lostNote_(std::move(lostNote)) {}

  std::vector<std::string> OutputFiles() const override { return inner_->OutputFiles(); }
  bool KeepsAllFields() const override { return inner_->KeepsAllFields(); }
  // The projection file is read first, so that a wrong name fails before any input is read.
  bool Prepare() override {
    if (!prjPath_.empty()) {
      const ProjectionError error = ReadProjectionFile(prjPath_, projection_, prjRead_.get());
      if (!error.text.empty()) {
        const ConvertFailure kind = error.changed   ? ConvertFailure::kInputChanged
                                    : error.missing ? ConvertFailure::kInputMissing
                                                    : ConvertFailure::kInputUnreadable;
        return Fail(kind, error.text, prjPath_, error.systemCode);
      }
    }
    return Passed(inner_->Prepare());
  }
  bool Begin(const PointSetInfo& info) override {
    if (prjPath_.empty()) {
      lost_ = !info.coordinateSystem.empty();
      return Passed(inner_->Begin(info));
    }
    PointSetInfo stated = info;
    stated.coordinateSystem = projection_;
    lost_ = !projection_.empty();
    return Passed(inner_->Begin(stated));
  }
  bool Put(const ControlPoint& point) override { return inner_->Put(point) || Passed(false); }
  std::uint64_t PointsLeftOut() const override { return inner_->PointsLeftOut(); }
  bool Commit() override { return Passed(inner_->Commit()); }
  void Report(std::vector<ReportItem>& items) const override {
    inner_->Report(items);
    if (lost_ && !lostNote_.empty()) items.push_back({lostNote_, false});
  }

 private:
  // The wrapped sink's outcome, its failure made this sink's.
  bool Passed(bool ok) {
    if (ok) return true;
    const PointsFailure& failure = inner_->Failure();
    return Fail(failure.kind, failure.status, failure.file, failure.systemCode);
  }

  std::unique_ptr<PointSink> inner_;
  std::string prjPath_;
  std::shared_ptr<const ProjectionRead> prjRead_;
  std::string lostNote_;
  std::string projection_;
  bool lost_ = false;
};

}  // namespace

std::string_view FormatName(PointFormat format) { return RowOf(format).name; }

std::optional<PointFormat> FormatOfName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (const FormatRow& row : kFormats)
    if (row.format != PointFormat::kGdalXml && UpperAscii(row.name) == upper) return row.format;
  return std::nullopt;
}

std::string_view FormatKind(PointFormat format) { return RowOf(format).kind; }

std::optional<PointFormat> FormatOfPath(std::string_view path) {
  const std::string ext = UpperAscii(ExtractExtension(path));
  if (ext == ".SHP") return PointFormat::kShp;
  if (ext == ".GCP") return PointFormat::kGcp;
  if (ext == ".POINTS") return PointFormat::kPoints;
  if (ext == ".CSV") return PointFormat::kCsv;
  if (ext == ".VRT" || ext == ".XML") return PointFormat::kGdalXml;
  return std::nullopt;
}

PointFormat FormatFrom(PointFormat named, std::string_view path) {
  if (named != PointFormat::kGdal && named != PointFormat::kGdalXml) return named;
  return FormatOfPath(path) == PointFormat::kGdalXml ? PointFormat::kGdalXml : PointFormat::kGdal;
}

PointFormat DefaultTarget(PointFormat from) {
  return from == PointFormat::kGcp ? PointFormat::kShp : PointFormat::kGcp;
}

bool SameFormat(PointFormat from, PointFormat to) { return from == to; }

bool StatesCoordinateSystem(PointFormat format) {
  switch (format) {
    case PointFormat::kShp:
    case PointFormat::kPoints:
    case PointFormat::kGdal:
    case PointFormat::kGdalXml:
    case PointFormat::kOdm:
      return true;
    case PointFormat::kGcp:
    case PointFormat::kCsv:
      break;
  }
  return false;
}

std::string_view OutputEnding(PointFormat to) { return RowOf(to).ending; }

// A file name that is nothing but a double extension (".aux.xml") keeps it but for the last
// extension, as any other name.
std::string StemOf(std::string_view path) {
  const std::size_t nameStart = platform::NameStartOnAnySystem(path);
  const std::string upper = UpperAscii(path.substr(nameStart));
  for (const std::string_view ending : kDoubleExtensions) {
    if (upper.size() > ending.size() && upper.ends_with(ending))
      return std::string(path.substr(0, path.size() - ending.size()));
  }
  return ReplaceExtension(path, "");
}

std::string OutputPathOf(PointFormat to, std::string_view input) { return StemOf(input) + std::string(OutputEnding(to)); }

std::unique_ptr<PointSource> MakeSource(PointFormat from, const std::string& path, const FormatOptions& options) {
  switch (from) {
    case PointFormat::kGcp:
      return std::make_unique<GcpFileSource>(path);
    case PointFormat::kShp:
      return std::make_unique<ShapeSetSource>(
          path, ShapeSourceOptions{options.allTypes, options.gcp.nameField, options.gcp.tableColumns});
    case PointFormat::kPoints:
      return std::make_unique<QgisPointsSource>(path);
    case PointFormat::kGdal:
      return std::make_unique<GdalOptionFileSource>(path);
    case PointFormat::kGdalXml:
      return std::make_unique<GdalXmlSource>(path);
    case PointFormat::kOdm:
      return std::make_unique<OdmListSource>(path, options.image);
    case PointFormat::kCsv:
      return std::make_unique<CsvPointsSource>(path);
  }
  return nullptr;
}

// --prj states the coordinate system of the targets that hold one as text; a point set takes
// it as its .prj (ShapeSetFormat::prjPath), and .gcp and CSV targets hold none.
std::unique_ptr<PointSink> MakeSink(PointFormat to, const std::string& path, const FormatOptions& options) {
  const std::string& prj = options.shape.prjPath;
  const std::shared_ptr<const ProjectionRead>& read = options.shape.prjRead;
  switch (to) {
    case PointFormat::kGcp:
      return std::make_unique<GcpFileSink>(path, options.gcp, options.messages);
    case PointFormat::kShp:
      return std::make_unique<PointSetSink>(path, options.shape);
    case PointFormat::kPoints:
      return std::make_unique<CoordinateSystemSink>(std::make_unique<QgisPointsSink>(path), prj, read, "");
    case PointFormat::kGdal:
      return std::make_unique<CoordinateSystemSink>(std::make_unique<GdalOptionFileSink>(path), prj, read, "");
    case PointFormat::kOdm:
      return std::make_unique<CoordinateSystemSink>(
          std::make_unique<OdmListSink>(path, options.image, options.crs), prj, read, "");
    case PointFormat::kCsv:
      return std::make_unique<CoordinateSystemSink>(std::make_unique<CsvPointsSink>(path), "", nullptr,
                                                    "coordinate system not kept: a CSV file holds none");
    case PointFormat::kGdalXml:
      break;
  }
  return nullptr;
}

}  // namespace lodrin
