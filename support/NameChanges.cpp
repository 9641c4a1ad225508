/*
 * Gathers altered names into one report line, quoting the first through PrintableName, which keeps
 * any name on a single line.
 */
#include "support/NameChanges.h"

namespace lodrin {

std::string PrintableName(std::string_view text, std::size_t maxBytes) {
  std::string out = "\"";
  std::size_t cut = text.size();
  if (cut > maxBytes) {
    // Steps back over UTF-8 continuation bytes: a two-byte character at bytes 59 and 60 moves a
    // cut of 60 to 59.
    cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text.substr(0, cut)) {
    // Unsigned, since a negative char from a UTF-8 byte would pass for a control character below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  if (cut < text.size()) out += "...";
  return out + "\"";
}

void NameChanges::Report(std::vector<ReportItem>& items) const {
  if (count_ == 0) return;
  items.push_back({std::to_string(count_) + (count_ == 1 ? " name" : " names") + " changed (first: " + first_ +
                       "): " + rule_,
                   true});
}

}  // namespace lodrin
