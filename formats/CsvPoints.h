// Control points in a CSV file (RFC 4180): a header line naming the columns, then one row per
// point. Written: name,used,image_x,image_y,x,y,z with CR LF line ends. Read: the columns in
// any order under their usual names, ',' or ';' as separator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/TextPoints.h"
#include "support/NameChanges.h"

namespace lodrin {

class CsvPointsSource final : public TextPointSource {
 public:
  explicit CsvPointsSource(std::string path);

  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override { noticed_.Report(items); }

  // The fields a column can give a point, in the order the writer puts them.
  enum Field : std::uint8_t { kName, kUsed, kImageX, kImageY, kX, kY, kZ, kFieldCount };

 private:
  // The next row's fields into fields_ (a quoted field may span lines); false at the end or
  // after a failure. first: the number of the row's first line.
  bool NextRecord(std::uint64_t& first);

  char separator_ = ',';
  // The column of each field; -1 when the file has none.
  std::array<int, kFieldCount> columns_{};
  std::array<std::string, kFieldCount> headers_;
  std::size_t columnCount_ = 0;
  // The fields of the row read last: the first count_ of fields_ (kept to reuse their room).
  std::vector<std::string> fields_;
  std::size_t count_ = 0;
  NoticedLines noticed_;
  std::uint64_t points_ = 0;
  std::string name_;
};

class CsvPointsSink final : public TextPointSink {
 public:
  explicit CsvPointsSink(std::string path);

  bool Begin(const PointSetInfo& info) override;
  bool Put(const ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override { names_.Report(items); }

 private:
  // Readers drop every CR byte of a text, also inside quotes: a name's CR is left out, so that
  // what is written is what reads back.
  NameChanges names_{"CR bytes were left out (readers drop them)"};
  std::string name_;
};

}  // namespace lodrin
