// GCP to shape: every point line of a GCP file becomes one record of a point shape file set.
#include <string>

#include "app/convert.h"
#include "gcp/GCPList.h"
#include "platform/fs.h"
#include "shape/Shape.h"
#include "support/helpers.h"

namespace lodrin {

std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath) {
  // Never write over the input: any of the three output files may be it (a .shx or .DBF
  // chosen as GCP input, or a .shp under the GCP file type), also through a link.
  for (const char* ext : {".shp", ".shx", ".DBF"}) {
    const std::string output = ReplaceExtension(outputPath, ext);
    if (platform::SameFile(inputPath, output))
      return "Nothing converted: the output file " + output + " is the input file " + inputPath;
  }

  TShapeFile shape;
  shape.SetMode(ShapeFileMode::Write);
  shape.SetShapeType(shape_type::kPoint);
  TGCPList list;
  if (!list.LoadFromFile(inputPath)) {
    if (!FileExists(inputPath)) return "Cannot read the GCP file: " + inputPath + " does not exist";
    return "Cannot read the GCP file " + inputPath;
  }
  // Only the ground X and Y reach the shape file; the name is dropped by AddPoint.
  for (int i = 0; i < list.Count(); ++i)
    shape.AddPoint(list.PointName(i), list.PointMapX(i), list.PointMapY(i));

  if (!shape.WriteFiles(outputPath))
    return "Cannot write the shape files " + ReplaceExtension(outputPath, ".shp");
  return std::string(kSuccessfulFinish);
}

}  // namespace lodrin
