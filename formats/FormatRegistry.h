// The control point file formats a conversion reads and writes, one row each (FormatRows): their
// names on the command line, how an input's format is told, what each holds, the names of the
// outputs, and the source and the sink of each format. A new format is one row here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/FormatOptions.h"
#include "support/PointStream.h"

namespace lodrin {

enum class PointFormat : std::uint8_t {
  kGcp,      // this program's tab-separated .gcp text
  kShp,      // an ESRI shape file set (read: any shapes' vertices; written: a point set)
  kPoints,   // QGIS Georeferencer .points
  kGdal,     // GDAL option file (-gcp lines, -a_srs)
  kGdalXml,  // the GCP list of GDAL's XML files (.vrt, .aux.xml); read only
  kOdm,      // OpenDroneMap gcp_list.txt
  kCsv,      // CSV with a header naming its columns
};

// What a file of a format can hold.
enum class CoordinateSystemForm : std::uint8_t {
  kNone,       // no coordinate system
  kPrjWkt,     // WKT in a .prj beside the file
  kText,       // a line of the file itself (#CRS: of .points, -a_srs, GDAL XML's SRS)
  kOdmHeader,  // OpenDroneMap's first line: EPSG:<code>, a PROJ string or WGS84 UTM <zone><N|S>
};
struct FormatHolds {
  bool names = false;
  bool z = false;
  bool flag = false;              // each point's enabled flag
  bool imageCoordinates = false;  // pixel and line
  bool disabledPoints = false;    // points whose flag is off are written (not left out)
  CoordinateSystemForm coordinateSystem = CoordinateSystemForm::kNone;
};

// How a conversion makes the source and the sink of a format, from the file's path and the
// options, handed on whole.
using SourceMaker = std::unique_ptr<PointSource> (*)(const std::string& path, const FormatOptions& options);
using SinkMaker = std::unique_ptr<PointSink> (*)(const std::string& path, const FormatOptions& options);

// One format: everything the program knows of it outside its reader and its writer.
struct FormatRow {
  PointFormat format;
  // The name --from and --to take; a name that two rows share (gdal) names the first of them,
  // and the other is told by its extension (FormatFrom).
  std::string_view name;
  std::string_view kind;  // the kind of file in messages: "GCP file", "shape file", ...
  // The extensions an input is recognised by, letter case ignored (empty: by --from only). One
  // of two dots (.aux.xml) is recognised by its last and lost whole from a stem.
  std::array<std::string_view, 3> extensions;
  FormatHolds holds;
  // What an output's name ends in; empty for a format that is not written.
  std::string_view ending;
  // The target when none is chosen.
  PointFormat defaultTarget;
  // The format's lines in --help's list of formats (empty: said in another row's).
  std::string_view usage;
  SourceMaker makeSource;
  SinkMaker makeSink;  // null for a format that is not written
};

// Every format, in the order of PointFormat: the order of --help's lists and of the names.
std::span<const FormatRow> FormatRows();
const FormatRow& RowOf(PointFormat format);

// The name --from and --to take: gcp, shp, points, gdal, odm, csv (GDAL XML is "gdal" too).
std::string_view FormatName(PointFormat format);
// The distinct names of the rows in their order, joined: "gcp|shp|..." with separator "|", or
// "gcp, shp, ... or csv" with separator ", " and lastSeparator " or ".
std::string FormatNames(std::string_view separator, std::string_view lastSeparator);
// The format of a --from or --to name, letter case ignored; "gdal" gives the option file.
std::optional<PointFormat> FormatOfName(std::string_view name);
// The kind of file in messages: "GCP file", "shape file", "QGIS points file", ...
std::string_view FormatKind(PointFormat format);

// The format an input has by its extension, letter case ignored: .shp, .gcp, .points, .csv,
// and .vrt or .xml for GDAL XML; none for any other (a .txt may be an option file or an
// OpenDroneMap list alike).
std::optional<PointFormat> FormatOfPath(std::string_view path);
// The format of an input named with --from: gdal reads a .vrt or .xml as GDAL XML and any other
// file as an option file; the other names give their format whatever the extension.
PointFormat FormatFrom(PointFormat named, std::string_view path);
// The target when none is chosen: a shape set gives a .gcp, a .gcp a point set, and every
// other format a .gcp.
PointFormat DefaultTarget(PointFormat from);
// Whether writing `to` from `from` would only copy a file into its own format (refused).
// GDAL XML to an option file is a conversion.
bool SameFormat(PointFormat from, PointFormat to);
// Whether a source of the format can state a coordinate system.
bool StatesCoordinateSystem(PointFormat format);

// What an output's name ends in: .gcp, .shp, .points, .gcps.txt, .gcp_list.txt, .csv.
std::string_view OutputEnding(PointFormat to);
// The path without the extension of its file name, and without the double extensions
// .gcps.txt, .gcp_list.txt and .aux.xml (letter case ignored): "d/scan.tif.aux.xml" gives
// "d/scan.tif", "survey.gcps.txt" gives "survey".
std::string StemOf(std::string_view path);
// The output of a target beside its input: the stem with the target's ending. part names the
// part of the input that options select (SelectedPart), which the name then carries
// ("gcp_list.DJI_0022.gcp"), so that two runs over parts of one input write different files.
std::string OutputPathOf(PointFormat to, std::string_view input, std::string_view part = {});
// What the options select of an input of the format, for its outputs' names: an OpenDroneMap
// list's image (--image); empty when they select all of it.
std::string SelectedPart(PointFormat from, std::string_view image);

// The source that reads a file of the format, with what options say of it (--all-types,
// --name-field, --all-columns for shape sets; --image for OpenDroneMap lists).
std::unique_ptr<PointSource> MakeSource(PointFormat from, const std::string& path, const FormatOptions& options);
// The sink that writes a file of the format; null for a format that cannot be written. The
// projection file of options (--prj) states the coordinate system of a .points, GDAL or
// OpenDroneMap target, in place of the source's.
std::unique_ptr<PointSink> MakeSink(PointFormat to, const std::string& path, const FormatOptions& options);

}  // namespace lodrin
