// GDAL's files of control points: the option file that gdal_translate takes with --optfile
// (read and written; gdalwarp knows neither -gcp nor -a_srs, and takes the points from an image
// that gdal_translate gave them), and the GCP list of GDAL's XML files, .vrt and .aux.xml (read).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/TextPoints.h"
#include "support/PointStream.h"

namespace lodrin {

// NoticedLines that count lines, not occurrences: a line with three ignored options is one.
class NoticedOnce {
 public:
  void Add(std::string_view what, std::uint64_t line);
  void Report(std::vector<ReportItem>& items) const { lines_.Report(items); }

 private:
  NoticedLines lines_;
  std::vector<std::pair<std::string, std::uint64_t>> last_;  // per kind, the line noticed last
};

// An option file, split into tokens as GDAL splits it: at blanks (not tabs), double quotes
// around text with blanks (\" and \\ inside them stand for " and \), one line at a time; a line
// starting with '#' is a comment. GDAL joins the tokens of all lines into one argument list, so
// an option's values may stand on the lines after it. Each "-gcp pixel line X Y [Z]" is a
// point, named by its running number from 1 and enabled; "-a_srs TEXT" is the coordinate system
// (the last one when it is given again, as GDAL takes it). Other options, their values and file
// names are passed over and reported.
class GdalOptionFileSource final : public TextPointSource {
 public:
  explicit GdalOptionFileSource(std::string path);

  // Reads the whole file once, for an -a_srs after the points and for its failures, and then
  // gives the points on a second reading.
  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override;
  // The line reader stands one past the last byte once it has met the end.
  std::uint64_t Done() const override { return std::min(TextPointSource::Done(), Total()); }

 private:
  // The token at hand, reading further lines as needed; nullptr at the end or after a failure
  // (Failure() tells which).
  const std::string* Peek();
  void Take() { ++at_; }
  // Reads up to and with the next point; false at the end or after a failure.
  bool NextPoint(ControlPoint& point);

  std::vector<std::string> tokens_;  // of the line read last: the first count_ of them
  std::size_t count_ = 0;
  std::size_t at_ = 0;
  std::uint64_t tokensLine_ = 0;  // the line they stand on
  bool srsGiven_ = false;
  bool ended_ = false;  // the line reader gave its end signal (byte 26 may have more after it)
  bool firstPass_ = true;
  std::uint64_t points_ = 0;
  std::string name_;
  NoticedOnce noticed_;
};

// The GCP list of a GDAL XML file (.vrt, .aux.xml): <GCPList Projection="..."> with one
// <GCP Id="..." Info="..." Pixel="..." Line="..." X="..." Y="..." Z="..."/> per point, the list
// being the root element or one directly inside it. Names of elements and attributes are
// matched without regard to letter case, as GDAL matches them. Names come from Id (a blank or
// missing one gives the running number), every point is enabled, a missing Z is 0, and the
// Projection attribute is the coordinate system. The file is read whole and scanned without
// recursion, so no nesting depth can exhaust the stack.
class GdalXmlSource final : public TextPointSource {
 public:
  explicit GdalXmlSource(std::string path);

  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override;
  // In bytes of the text read in Open.
  std::uint64_t Done() const override { return pos_; }
  std::uint64_t Total() const override { return text_.size(); }

 private:
  struct Attribute {
    std::string_view name;
    std::string_view raw;  // as the file has it
    std::string decoded;   // with its entities decoded, when it has any
    bool hasEntities = false;
    std::string_view Value() const { return hasEntities ? std::string_view(decoded) : raw; }
  };
  struct Tag {
    enum Kind { kStart, kEnd, kEmpty } kind = kStart;  // <a ...>, </a>, <a .../>
    std::string_view name;
    std::uint64_t line = 0;
    std::vector<Attribute> attributes;  // the first count of them are the tag's
    std::size_t count = 0;
  };

  // The next tag after pos_, stepping over text, comments, CDATA, processing instructions and
  // the document type; checks that end tags match. False at the end of the text (failure_ when
  // elements are still open) or after a failure.
  bool NextTag(Tag& tag);
  bool ScanAttributes(Tag& tag);
  // The point of a GCP tag.
  bool ReadGcp(const Tag& tag, ControlPoint& point);
  // Moves pos_ to to, counting the line ends passed.
  void MoveTo(std::size_t to);
  // Scans the rest of the file after the list, for its well-formedness and further lists.
  bool ScanRest();
  bool Failed(std::string_view what) { return LineFailure(line_, what); }

  std::string text_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::vector<std::string_view> open_;  // names of the elements open at pos_
  std::size_t listDepth_ = 0;           // open_.size() inside the list
  bool inList_ = false;
  Tag tag_;
  std::uint64_t points_ = 0;
  std::string name_;
  NoticedOnce noticed_;
};

// An option file for gdal_translate --optfile: "-a_srs" with the coordinate system when one is
// known, then "-gcp pixel line X Y Z" for each enabled point, LF line ends.
class GdalOptionFileSink final : public TextPointSink {
 public:
  explicit GdalOptionFileSink(std::string path);

  bool Begin(const PointSetInfo& info) override;
  bool Put(const ControlPoint& point) override;
  std::uint64_t PointsLeftOut() const override { return disabled_; }
  // What the file could not hold: a coordinate system with control characters, names other
  // than the running numbers, disabled points.
  void Report(std::vector<ReportItem>& items) const override;

 private:
  std::uint64_t points_ = 0;
  std::uint64_t disabled_ = 0;
  bool namesLost_ = false;
  bool crsLost_ = false;
};

// The text as one double-quoted token of a GDAL option file: '"' and '\' escaped with '\'.
std::string GdalQuoted(std::string_view text);

}  // namespace lodrin
