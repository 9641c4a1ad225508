// The one loop of every conversion: a source of control points, a sink for them, and between
// them the guards of the input, progress, the checks that need the whole input read, the
// report and the result. It knows no file format.
#pragma once

#include "app/convert.h"
#include "support/PointStream.h"

namespace lodrin {

// Moves every point of source to sink and says how it went. Of options it uses strict, report
// and progress; the formats and the message sink are the source's and the sink's business.
// Refuses, writing nothing, when the input is a temporary file of ours or the sink would write
// over a file the source reads.
ConvertResult ConvertPoints(PointSource& source, PointSink& sink, const ConvertOptions& options);

}  // namespace lodrin
