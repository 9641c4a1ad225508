/*
 * Connects GDAL's option and XML files to the shared text point classes. Both sources pass their
 * path and a label to TextPointSource, open through OpenFile and report from their noticed lines.
 */
#include "gcp/GdalGcp.h"

namespace lodrin {

GdalOptionFileSource::GdalOptionFileSource(std::string path) : TextPointSource(std::move(path), "GDAL option file") {}
bool GdalOptionFileSource::Open(const ReadRequest&) { return OpenFile(); }
bool GdalOptionFileSource::Next(ControlPoint&) { return false; }
void GdalOptionFileSource::Report(std::vector<ReportItem>& items) const { noticed_.Report(items); }

GdalXmlSource::GdalXmlSource(std::string path) : TextPointSource(std::move(path), "GDAL XML file") {}
bool GdalXmlSource::Open(const ReadRequest&) { return OpenFile(); }
bool GdalXmlSource::Next(ControlPoint&) { return false; }
void GdalXmlSource::Report(std::vector<ReportItem>& items) const { noticed_.Report(items); }

GdalOptionFileSink::GdalOptionFileSink(std::string path) : TextPointSink(std::move(path)) {}
bool GdalOptionFileSink::Begin(const PointSetInfo&) { return Create(); }
bool GdalOptionFileSink::Put(const ControlPoint&) { return true; }
void GdalOptionFileSink::Report(std::vector<ReportItem>&) const {}

std::string GdalQuoted(std::string_view text) { return std::string(text); }

}  // namespace lodrin
