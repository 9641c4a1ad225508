// The rows the format contract runs over: every format of the program's table, with what the
// contract needs of each beyond the table (a fixture for a format that is only read), and one
// row made up by the test itself.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert.h"
#include "app/convert_driver.h"
#include "formats/FormatRegistry.h"
#include "tests/common/point_stream_support.h"

namespace lodrin::testing {

struct ContractRow {
  std::string name;       // for the test names: letters, digits and _ only
  PointFormat format;     // what the program calls it (a made-up row borrows one)
  std::string extension;  // of its files
  bool text = true;       // a text file, read line by line
  std::function<std::unique_ptr<PointSource>(const std::string&, const ConvertOptions&)> makeSource;
  // Null for a format that is only read.
  std::function<std::unique_ptr<PointSink>(const std::string&, const ConvertOptions&)> makeSink;
  // A file of the format holding the points, for a format that is only read.
  std::function<std::string(const std::vector<OwnedPoint>&)> fixture;
};

// A row in a test's messages: its name.
inline void PrintTo(const ContractRow& row, std::ostream* out) { *out << row.name; }

std::vector<ContractRow> ContractRows();
ContractRow NewRowForTheTest();

// Where the contract converts a row's files: a GCP file, and a GCP file's to a point set.
inline PointFormat TargetOf(const ContractRow& row) {
  return row.format == PointFormat::kGcp ? PointFormat::kShp : PointFormat::kGcp;
}
inline std::string_view TargetExtension(const ContractRow& row) { return OutputEnding(TargetOf(row)); }

// The row's input converted by the driver into the target's format, as a conversion runs.
inline ConvertResult ConvertRow(const ContractRow& row, const std::string& input, const std::string& output,
                                const ConvertOptions& options) {
  const auto source = row.makeSource(input, options);
  const auto sink = MakeSink(TargetOf(row), output, options);
  return ConvertPoints(*source, *sink, options);
}

}  // namespace lodrin::testing
