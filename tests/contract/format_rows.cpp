#include "tests/contract/format_rows.h"

#include <string>

#include "gcp/NumberText.h"

namespace lodrin::testing {

namespace {

std::string XmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A VRT's GCP list, as GDAL writes it.
std::string VrtFixture(const std::vector<OwnedPoint>& points) {
  std::string text = "<VRTDataset rasterXSize=\"1000\" rasterYSize=\"1000\">\n  <GCPList Projection=\"\">\n";
  for (const OwnedPoint& p : points) {
    text += "    <GCP Id=\"" + XmlText(p.name) + "\" Pixel=\"" + ShortestText(p.imageX) + "\" Line=\"" +
            ShortestText(p.imageY) + "\" X=\"" + ShortestText(p.mapX) + "\" Y=\"" + ShortestText(p.mapY) +
            "\" Z=\"" + ShortestText(p.mapZ) + "\" />\n";
  }
  return text + "  </GCPList>\n</VRTDataset>\n";
}

ContractRow RowOf(PointFormat format) {
  ContractRow row;
  row.name = std::string(FormatName(format));
  row.format = format;
  row.extension = format == PointFormat::kGdalXml ? ".vrt" : std::string(OutputEnding(format));
  row.text = format != PointFormat::kShp;
  row.makeSource = [format](const std::string& path, const ConvertOptions& options) {
    return MakeSource(format, path, options);
  };
  if (MakeSink(format, "probe", {}) != nullptr) {
    row.makeSink = [format](const std::string& path, const ConvertOptions& options) {
      return MakeSink(format, path, options);
    };
  }
  if (format == PointFormat::kGdalXml) {
    row.name = "gdalxml";
    row.fixture = VrtFixture;
  }
  return row;
}

}  // namespace

std::vector<ContractRow> ContractRows() {
  std::vector<ContractRow> rows;
  for (const PointFormat format : AllFormats()) rows.push_back(RowOf(format));
  return rows;
}

// CSV's reader and writer under a name and extension of their own: what a new format brings.
ContractRow NewRowForTheTest() {
  ContractRow row = RowOf(PointFormat::kCsv);
  row.name = "made_up";
  row.extension = ".madeup";
  return row;
}

}  // namespace lodrin::testing
