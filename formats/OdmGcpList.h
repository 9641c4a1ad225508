// OpenDroneMap's gcp_list.txt: a first line stating the coordinate system ("EPSG:<code>", a
// PROJ string or "WGS84 UTM <zone><N|S>"), then one line per point seen on an image:
// geo_x geo_y geo_z im_x im_y image_name [gcp_name]. The image coordinates are pixel and line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/TextPoints.h"
#include "support/NameChanges.h"

namespace lodrin {

// Reads the points of one image. Fields are split at runs of tabs and blanks; the name is the
// rest of the line after the image name (trimmed), or the running number of the point when the
// line has none. Blank lines and lines starting with '#' are skipped. Every point is enabled.
class OdmListSource final : public TextPointSource {
 public:
  // image: the image whose points are read; empty for a list of one image (a list of several
  // then fails naming them).
  OdmListSource(std::string path, std::string image);

  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  void Report(std::vector<ReportItem>& items) const override { noticed_.Report(items); }

  // The images the list holds, in order of first appearance (known after Open).
  const std::vector<std::string>& Images() const noexcept { return images_; }

 private:
  bool ReadCrsLine();
  bool Refused(const std::string& what);

  std::string image_;
  std::vector<std::string> images_;
  NoticedLines noticed_;
  std::uint64_t points_ = 0;
  std::string runningName_;
};

// Writes the enabled points of one image, separated by tabs, LF line ends.
class OdmListSink final : public TextPointSink {
 public:
  // image: the file name of the image the points are on (required); crs: the coordinate
  // system line (one of the forms above); empty to take the source's.
  OdmListSink(std::string path, std::string image, std::string crs);

  bool Prepare() override;
  bool Begin(const PointSetInfo& info) override;
  bool Put(const ControlPoint& point) override;
  std::uint64_t PointsLeftOut() const override { return disabled_; }
  void Report(std::vector<ReportItem>& items) const override;

 private:
  std::string image_;
  std::string crs_;
  std::uint64_t disabled_ = 0;
  // OpenDroneMap splits a line at white space up to the name, which is the rest of the line.
  NameChanges names_{"tabs and line breaks became blanks, and blanks at the ends went"};
  std::string name_;
};

}  // namespace lodrin
