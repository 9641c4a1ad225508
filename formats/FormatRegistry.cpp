#include "formats/FormatRegistry.h"

#include <algorithm>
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

// The sources.
std::unique_ptr<PointSource> GcpSource(const std::string& path, const FormatOptions&) {
  return std::make_unique<GcpFileSource>(path);
}
std::unique_ptr<PointSource> ShapeSource(const std::string& path, const FormatOptions& options) {
  return std::make_unique<ShapeSetSource>(
      path, ShapeSourceOptions{options.allTypes, options.gcp.nameField, options.gcp.tableColumns});
}
std::unique_ptr<PointSource> PointsSource(const std::string& path, const FormatOptions&) {
  return std::make_unique<QgisPointsSource>(path);
}
std::unique_ptr<PointSource> GdalSource(const std::string& path, const FormatOptions&) {
  return std::make_unique<GdalOptionFileSource>(path);
}
std::unique_ptr<PointSource> XmlSource(const std::string& path, const FormatOptions&) {
  return std::make_unique<GdalXmlSource>(path);
}
std::unique_ptr<PointSource> OdmSource(const std::string& path, const FormatOptions& options) {
  return std::make_unique<OdmListSource>(path, options.image);
}
std::unique_ptr<PointSource> CsvSource(const std::string& path, const FormatOptions&) {
  return std::make_unique<CsvPointsSource>(path);
}

// The sinks. --prj states the coordinate system of the targets that hold one as text; a point
// set takes it as its .prj (ShapeSetFormat::prjPath), and .gcp and CSV targets hold none.
std::unique_ptr<PointSink> StatedBy(std::unique_ptr<PointSink> inner, const FormatOptions& options) {
  return std::make_unique<CoordinateSystemSink>(std::move(inner), options.shape.prjPath, options.shape.prjRead, "");
}
std::unique_ptr<PointSink> GcpSink(const std::string& path, const FormatOptions& options) {
  return std::make_unique<GcpFileSink>(path, options.gcp, options.messages);
}
std::unique_ptr<PointSink> ShapeSink(const std::string& path, const FormatOptions& options) {
  return std::make_unique<PointSetSink>(path, options.shape);
}
std::unique_ptr<PointSink> PointsSink(const std::string& path, const FormatOptions& options) {
  return StatedBy(std::make_unique<QgisPointsSink>(path), options);
}
std::unique_ptr<PointSink> GdalSink(const std::string& path, const FormatOptions& options) {
  return StatedBy(std::make_unique<GdalOptionFileSink>(path), options);
}
std::unique_ptr<PointSink> OdmSink(const std::string& path, const FormatOptions& options) {
  return StatedBy(std::make_unique<OdmListSink>(path, options.image, options.crs), options);
}
std::unique_ptr<PointSink> CsvSink(const std::string& path, const FormatOptions&) {
  return std::make_unique<CoordinateSystemSink>(std::make_unique<CsvPointsSink>(path), "", nullptr,
                                                "coordinate system not kept: a CSV file holds none");
}

using enum PointFormat;
using enum CoordinateSystemForm;

// names, Z, flag, image coordinates, disabled points, coordinate system
constexpr std::array<FormatRow, 7> kRows = {{
    {kGcp, "gcp", "GCP file", {".gcp"}, {true, true, true, true, true, kNone}, ".gcp", kShp,
     "  gcp      name, flag, image X and Y, X, Y, Z; no coordinate system\n", GcpSource, GcpSink},
    // Names, Z, flags and image coordinates with --keep-names, --z and --all-columns.
    {kShp, "shp", "shape file", {".shp"}, {true, true, true, true, true, kPrjWkt}, ".shp", kGcp,
     "  shp      a point set: X and Y; names, flags, image coordinates and Z with the\n"
     "           options below; the coordinate system as WKT in a .prj\n",
     ShapeSource, ShapeSink},
    {kPoints, "points", "QGIS points file", {".points"}, {false, false, true, true, true, kText}, ".points", kGcp,
     "  points   no names (read as 1, 2, ...), no Z; the image line written negated\n", PointsSource, PointsSink},
    {kGdal, "gdal", "GDAL option file", {}, {false, true, false, true, false, kText}, ".gcps.txt", kGcp,
     "  gdal     an option file for gdal_translate: no names, only enabled points;\n"
     "           also read: the GCP list of .vrt and .aux.xml files\n",
     GdalSource, GdalSink},
    {kGdalXml, "gdal", "GDAL XML file", {".vrt", ".xml", ".aux.xml"}, {true, true, false, true, false, kText}, "",
     kGcp, "", XmlSource, nullptr},
    {kOdm, "odm", "OpenDroneMap GCP list", {}, {true, true, false, true, false, kOdmHeader}, ".gcp_list.txt", kGcp,
     "  odm      only enabled points, all on one image (--image); its coordinate system\n"
     "           as EPSG:<code>, a PROJ string or WGS84 UTM <zone><N|S>\n",
     OdmSource, OdmSink},
    {kCsv, "csv", "CSV file", {".csv"}, {true, true, true, true, true, kNone}, ".csv", kGcp,
     "  csv      name,used,image_x,image_y,x,y,z; no coordinate system\n", CsvSource, CsvSink},
}};

// RowOf indexes the table by the format.
constexpr bool InFormatOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<std::size_t>(kRows[i].format) != i) return false;
  return true;
}
static_assert(InFormatOrder(), "kRows follows the order of PointFormat");

bool HasTwoDots(std::string_view text) { return text.find('.', text.find('.') + 1) != std::string_view::npos; }

}  // namespace

std::span<const FormatRow> FormatRows() { return kRows; }

const FormatRow& RowOf(PointFormat format) { return kRows[static_cast<std::size_t>(format)]; }

std::string_view FormatName(PointFormat format) { return RowOf(format).name; }

std::string FormatNames(std::string_view separator, std::string_view lastSeparator) {
  std::vector<std::string_view> names;
  for (const FormatRow& row : kRows)
    if (std::find(names.begin(), names.end(), row.name) == names.end()) names.push_back(row.name);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? lastSeparator : separator;
    text += names[i];
  }
  return text;
}

std::optional<PointFormat> FormatOfName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (const FormatRow& row : kRows)
    if (UpperAscii(row.name) == upper) return row.format;
  return std::nullopt;
}

std::string_view FormatKind(PointFormat format) { return RowOf(format).kind; }

std::optional<PointFormat> FormatOfPath(std::string_view path) {
  const std::string ext = UpperAscii(ExtractExtension(path));
  if (ext.empty()) return std::nullopt;
  for (const FormatRow& row : kRows)
    for (const std::string_view known : row.extensions)
      if (!known.empty() && UpperAscii(known) == ext) return row.format;
  return std::nullopt;
}

// A name that two rows share: the extension tells which.
PointFormat FormatFrom(PointFormat named, std::string_view path) {
  const std::optional<PointFormat> byPath = FormatOfPath(path);
  if (byPath && RowOf(*byPath).name == RowOf(named).name) return *byPath;
  return *FormatOfName(RowOf(named).name);
}

PointFormat DefaultTarget(PointFormat from) { return RowOf(from).defaultTarget; }

bool SameFormat(PointFormat from, PointFormat to) { return from == to; }

bool StatesCoordinateSystem(PointFormat format) {
  return RowOf(format).holds.coordinateSystem != CoordinateSystemForm::kNone;
}

std::string_view OutputEnding(PointFormat to) { return RowOf(to).ending; }

// A file name that is nothing but a double extension (".aux.xml") keeps it but for the last
// extension, as any other name. The double extensions are the rows' endings and extensions of
// two dots.
std::string StemOf(std::string_view path) {
  const std::size_t nameStart = platform::NameStartOnAnySystem(path);
  const std::string upper = UpperAscii(path.substr(nameStart));
  const auto endsIn = [&upper](std::string_view known) {
    const std::string ending = UpperAscii(known);
    return HasTwoDots(known) && upper.size() > ending.size() && upper.ends_with(ending);
  };
  for (const FormatRow& row : kRows) {
    for (const std::string_view known : row.extensions)
      if (endsIn(known)) return std::string(path.substr(0, path.size() - known.size()));
    if (endsIn(row.ending)) return std::string(path.substr(0, path.size() - row.ending.size()));
  }
  return ReplaceExtension(path, "");
}

// The part is named by its file name without folder and extension; bytes a file name cannot
// hold on any system become '_'.
std::string OutputPathOf(PointFormat to, std::string_view input, std::string_view part) {
  std::string path = StemOf(input);
  if (!part.empty()) {
    std::string name = ReplaceExtension(part.substr(platform::NameStartOnAnySystem(part)), "");
    for (char& c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    if (!name.empty()) path += "." + name;
  }
  return path + std::string(OutputEnding(to));
}

// Of the options, only an OpenDroneMap list's image selects a part of an input.
std::string SelectedPart(PointFormat from, std::string_view image) {
  return from == PointFormat::kOdm ? std::string(image) : std::string();
}

std::unique_ptr<PointSource> MakeSource(PointFormat from, const std::string& path, const FormatOptions& options) {
  return RowOf(from).makeSource(path, options);
}

std::unique_ptr<PointSink> MakeSink(PointFormat to, const std::string& path, const FormatOptions& options) {
  const SinkMaker make = RowOf(to).makeSink;
  return make != nullptr ? make(path, options) : nullptr;
}

}  // namespace lodrin
