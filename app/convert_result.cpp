/*
 * Puts conversion outcomes into other forms: report items become one line, and a status text gets
 * its failure kind from its wording alone.
 */
#include "app/convert.h"
#include "app/convert_internal.h"

namespace lodrin {

std::string ConvertResult::ReportText() const {
  std::string text;
  for (const std::string& item : report) text += (text.empty() ? "" : "; ") + item;
  return text;
}

// A stand-in until the drivers say the kind of their failure themselves.
ConvertFailure ClassifyStatus(const std::string& status) {
  // The first match wins, and a reworded status can change its kind.
  if (status == kSuccessfulFinish) return ConvertFailure::kNone;
  if (status.starts_with("Nothing converted") || status.starts_with("Not converted")) return ConvertFailure::kRefused;
  if (status == "No points in the shape file") return ConvertFailure::kNoPoints;
  if (status.find("changed while it was read") != std::string::npos) return ConvertFailure::kInputChanged;
  // Also matches a missing .shx index, not just the input itself.
  if (status.find("does not exist") != std::string::npos) return ConvertFailure::kInputMissing;
  if (status.starts_with("Cannot write")) return ConvertFailure::kOutput;
  // Any other text ends here, an empty one included.
  return ConvertFailure::kInputUnreadable;
}

}  // namespace lodrin
