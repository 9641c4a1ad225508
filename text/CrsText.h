// A coordinate system is carried as the text its file states: WKT from a .prj, a QGIS points
// file or a GDAL file; "EPSG:<code>", a PROJ string or "WGS84 UTM <zone><N|S>" from an
// OpenDroneMap list. Nothing here transforms coordinates; it only tells the forms apart and
// turns one into another where that is exact.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lodrin {

// Whether the text is WKT: it starts (after blanks) with a WKT keyword of a coordinate system
// (PROJCS, GEOGCS, GEOCCS, COMPD_CS, VERT_CS, LOCAL_CS, PROJCRS, GEOGCRS, GEODCRS, BOUNDCRS,
// COMPOUNDCRS, VERTCRS, ENGCRS, ...) followed by '[' or '('.
bool IsWkt(std::string_view text);

// The text on one line: each run of CR, LF and tabs becomes one blank, and blanks at both ends
// go. WKT means the same on one line.
std::string OneLine(std::string_view text);

// The EPSG code the WKT gives its whole coordinate system: the AUTHORITY["EPSG","<code>"] (WKT1)
// or ID["EPSG",<code>] (WKT2) directly inside the outermost element, not those of its parts.
std::optional<int> EpsgOfWkt(std::string_view wkt);

// Whether the text is a coordinate system in one of the forms an OpenDroneMap list states:
// "EPSG:<code>", a PROJ string ("+proj=..."), or "WGS84 UTM <zone 1-60><N|S>".
bool IsOdmCrs(std::string_view text);

// The text as GDAL's -a_srs takes it: WKT, "EPSG:<code>" and PROJ strings as they are;
// "WGS84 UTM <zone><N|S>" as its EPSG code (EPSG:326zz north, EPSG:327zz south).
std::string GdalSrsText(std::string_view text);

}  // namespace lodrin
