#include "gcp/GCPStream.h"

namespace lodrin {

namespace {

// ", lines 4, 9, 12" style list of a kind's line numbers, with ", ..." when more were counted
// than listed.
void AppendKind(std::string& text, const GcpReadReport::Kind& kind, std::string_view one, std::string_view many) {
  if (kind.count == 0) return;
  if (!text.empty()) text += "; ";
  text += std::to_string(kind.count);
  text += ' ';
  text += kind.count == 1 ? one : many;
  text += kind.lines.size() == 1 ? " (line " : " (lines ";
  for (std::size_t k = 0; k < kind.lines.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(kind.lines[k]);
  }
  if (kind.more) text += ", ...";
  text += ')';
}

}  // namespace

std::string GcpReadReport::Text() const {
  std::string text;
  AppendKind(text, skipped, "line skipped", "lines skipped");
  AppendKind(text, unreadable, "number unreadable", "numbers unreadable");
  AppendKind(text, binary, "line with NUL bytes", "lines with NUL bytes");
  AppendKind(text, extraFields, "line with more than 7 fields", "lines with more than 7 fields");
  AppendKind(text, crLineEnds, "line end of CR without LF", "line ends of CR without LF");
  if (endMarkLine != 0) {
    if (!text.empty()) text += "; ";
    text += "text after an end mark on line " + std::to_string(endMarkLine) + " not read";
  }
  return text;
}

}  // namespace lodrin
