// Placeholders until the conversion drivers are written.
#include "app/convert.h"

namespace lodrin {
std::string ConvertShapeToGcp(const std::string&, const std::string&) { return "Not available yet"; }
std::string ConvertGcpToShape(const std::string&, const std::string&) { return "Not available yet"; }
}  // namespace lodrin
