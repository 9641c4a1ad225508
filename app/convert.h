// The two conversion drivers. Each runs to its end, releases everything it created on every
// path and returns the status text: kSuccessfulFinish after a completed conversion, otherwise a
// text that says what failed. Neither ever writes over its input.
#pragma once

#include <string>
#include <string_view>

namespace lodrin {

inline constexpr std::string_view kSuccessfulFinish = "Successful finish";

// Every vertex of the shape file set at inputPath becomes one line of the GCP file outputPath.
std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath);

// Every point of the GCP file at inputPath becomes one record of the point shape file set named
// after outputPath (.shp, .shx, .DBF).
std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath);

}  // namespace lodrin
