// What the sources and sinks of the formats take of a conversion's options: one value, handed
// whole to whichever source and sink a conversion makes.
#pragma once

#include <string>

#include "gcp/GCPFormat.h"
#include "platform/ui_hooks.h"
#include "shape/ShapeSetFormat.h"

namespace lodrin {

struct FormatOptions {
  // Shape input: also read the types the default reader leaves out (TShapeFile::SetAllTypes).
  bool allTypes = false;
  // What the GCP file written from a shape set holds (shape to GCP only).
  GcpFormat gcp;
  // What a point set holds (any source to shape). Its prjPath also states the coordinate
  // system of a .points, GDAL or OpenDroneMap target, in place of the source's.
  ShapeSetFormat shape;
  // OpenDroneMap: the image of the points written; of a list with points on several images,
  // the one whose points are read. Empty: none (a list of one image is read whole).
  std::string image;
  // OpenDroneMap output: its coordinate system line (EPSG:<code>, a PROJ string or
  // WGS84 UTM <zone><N|S>); empty: from the source's coordinate system.
  std::string crs;
  // Messages for the user that a conversion shows while it runs (the GCP writer's "Error in
  // output file:\r<system message>"). Empty: none is shown; the status text says what failed
  // anyway.
  platform::MessageSink messages;
};

}  // namespace lodrin
