#include "tests/contract/format_rows.h"

#include <string>
#include <utility>

#include "text/NumberText.h"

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

// What the contract needs of a row of the program's table: the row's own makers, its files'
// extension, and a fixture for a format that is only read (GDAL's XML, by its extension).
ContractRow ContractRowOf(const FormatRow& format) {
  ContractRow row;
  row.name = std::string(format.name);
  row.format = format.format;
  row.extension = std::string(format.ending.empty() ? format.extensions[0] : format.ending);
  row.text = format.holds.coordinateSystem != CoordinateSystemForm::kPrjWkt;  // a shape set is binary
  row.makeSource = [maker = format.makeSource](const std::string& path, const ConvertOptions& options) {
    return maker(path, options);
  };
  if (format.makeSink != nullptr) {
    row.makeSink = [maker = format.makeSink](const std::string& path, const ConvertOptions& options) {
      return maker(path, options);
    };
  }
  if (row.extension == ".vrt" || row.extension == ".xml") row.fixture = VrtFixture;
  return row;
}

}  // namespace

// Every row of the program's table; a name two rows share (gdal) is told apart by the second's
// extension, for the tests' names.
std::vector<ContractRow> ContractRows() {
  std::vector<ContractRow> rows;
  for (const FormatRow& format : FormatRows()) {
    ContractRow row = ContractRowOf(format);
    for (const ContractRow& earlier : rows)
      if (earlier.name == row.name) row.name += "_" + row.extension.substr(1);
    rows.push_back(std::move(row));
  }
  return rows;
}

// CSV's reader and writer under a name and extension of their own: what a new format brings.
ContractRow NewRowForTheTest() {
  ContractRow row = ContractRowOf(RowOf(PointFormat::kCsv));
  row.name = "made_up";
  row.extension = ".madeup";
  return row;
}

}  // namespace lodrin::testing
