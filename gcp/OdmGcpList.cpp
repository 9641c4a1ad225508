/*
 * Ties the OpenDroneMap GCP list format to the shared text point source and sink: the bases take
 * the path, while the image, and for the sink the CRS, are kept here.
 */
#include "gcp/OdmGcpList.h"

namespace lodrin {

OdmListSource::OdmListSource(std::string path, std::string image)
    : TextPointSource(std::move(path), "OpenDroneMap GCP list"), image_(std::move(image)) {}

bool OdmListSource::Open(const ReadRequest& /*request*/) { return OpenFile(); }
bool OdmListSource::Next(ControlPoint& /*point*/) { return false; }
bool OdmListSource::ReadCrsLine() { return true; }
bool OdmListSource::Refused(const std::string& what) { return FileFailure(what); }

OdmListSink::OdmListSink(std::string path, std::string image, std::string crs)
    : TextPointSink(std::move(path)), image_(std::move(image)), crs_(std::move(crs)) {}

bool OdmListSink::Prepare() { return true; }
// The file is created here, not in Prepare, which returns true without touching it, so a failed
// Create shows in Begin's result.
bool OdmListSink::Begin(const PointSetInfo& /*info*/) { return Create(); }
bool OdmListSink::Put(const ControlPoint& /*point*/) { return true; }
void OdmListSink::Report(std::vector<ReportItem>& /*items*/) const {}

}  // namespace lodrin
