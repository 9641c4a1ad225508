/*
 * Connects the CSV point source and sink to their text base classes: opening goes to OpenFile and
 * Create, the source yields no points or records, and Put accepts each point unused.
 */
#include "gcp/CsvPoints.h"

namespace lodrin {

CsvPointsSource::CsvPointsSource(std::string path) : TextPointSource(std::move(path), "CSV file") {}

bool CsvPointsSource::Open(const ReadRequest& /*request*/) { return OpenFile(); }
bool CsvPointsSource::Next(ControlPoint& /*point*/) { return false; }
bool CsvPointsSource::NextRecord(std::uint64_t& /*first*/) { return false; }

CsvPointsSink::CsvPointsSink(std::string path) : TextPointSink(std::move(path)) {}

bool CsvPointsSink::Begin(const PointSetInfo& /*info*/) { return Create(); }
bool CsvPointsSink::Put(const ControlPoint& /*point*/) { return true; }

}  // namespace lodrin
