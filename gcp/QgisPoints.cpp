/*
 * Ties the QGIS points format to the shared text point source and sink, which take the path and
 * supply the opening and creating of the file.
 */
#include "gcp/QgisPoints.h"

#include <utility>

namespace lodrin {

QgisPointsSource::QgisPointsSource(std::string path) : TextPointSource(std::move(path), "QGIS points file") {}

bool QgisPointsSource::Open(const ReadRequest& /*request*/) { return OpenFile(); }

bool QgisPointsSource::Next(ControlPoint& /*point*/) { return false; }

QgisPointsSink::QgisPointsSink(std::string path) : TextPointSink(std::move(path)) {}

// Uses nothing from info; the result of Create goes straight to the caller.
bool QgisPointsSink::Begin(const PointSetInfo& /*info*/) { return Create(); }

bool QgisPointsSink::Put(const ControlPoint& /*point*/) { return true; }

void QgisPointsSink::Report(std::vector<ReportItem>& /*items*/) const {}

}  // namespace lodrin
