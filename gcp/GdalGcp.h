// GDAL's files of control points: the option file that gdal_translate and gdalwarp take with
// --optfile (read and written), and the GCP list of GDAL's XML files, .vrt and .aux.xml (read).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gcp/TextPoints.h"
#include "support/PointStream.h"

namespace lodrin {

// An option file: its tokens as GDAL splits them (blanks between, double quotes around a token
// with blanks, \" and \\ inside quotes), lines starting with '#' are comments. Each
// "-gcp pixel line X Y [Z]" is a point, named by its running number from 1 and enabled;
// "-a_srs TEXT" is the coordinate system. Other options and arguments are passed over and
// reported.
class GdalOptionFileSource final : public TextPointSource {
 public:
  explicit GdalOptionFileSource(std::string path);

  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override;

 private:
  struct Token {
    std::string text;
    std::uint64_t line = 0;
  };
  // The next token of the file, across lines; false at the end or after a failure.
  bool NextToken(Token& token);
  // Splits the next line that is no comment into pending_.
  bool FillTokens();
  // Reads the options up to the next point, or to the end.
  bool Scan(ControlPoint& point, bool& found);

  std::vector<Token> pending_;
  std::size_t nextPending_ = 0;
  bool ended_ = false;
  bool lookahead_ = false;  // held_ is a token read but not used yet
  Token held_;
  std::uint64_t points_ = 0;
  std::string name_;
  NoticedLines noticed_;
};

// The GCP list of a GDAL XML file (.vrt, .aux.xml): <GCPList Projection="..."> with one
// <GCP Id="..." Info="..." Pixel="..." Line="..." X="..." Y="..." Z="..."/> per point. Names
// come from Id (a blank one gives the running number), every point is enabled, a missing Z is
// 0, and the Projection attribute is the coordinate system.
class GdalXmlSource final : public TextPointSource {
 public:
  explicit GdalXmlSource(std::string path);

  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override;

 private:
  std::string text_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t points_ = 0;
  std::string name_;
  NoticedLines noticed_;
};

// An option file for gdal_translate --optfile: "-a_srs" with the coordinate system when one is
// known, then "-gcp pixel line X Y Z" for each enabled point, LF line ends.
class GdalOptionFileSink final : public TextPointSink {
 public:
  explicit GdalOptionFileSink(std::string path);

  bool Begin(const PointSetInfo& info) override;
  bool Put(const ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override;

 private:
  std::uint64_t points_ = 0;
  std::uint64_t disabled_ = 0;
  bool namesLost_ = false;
};

// The text as a double-quoted token of a GDAL option file: '"' and '\' escaped with '\'.
std::string GdalQuoted(std::string_view text);

}  // namespace lodrin
