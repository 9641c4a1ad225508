// The point lines of a GCP file one at a time, for a caller that needs each point once and
// need not hold them: the lines LoadFromFile turns into points (not empty, not starting with
// ';'), split by the same tokenizer and read by the same StrToFloatDefault, without building a
// TGCPoint or a list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gcp/NumberText.h"
#include "gcp/Tokenizer.h"
#include "support/RLMap.h"

namespace lodrin {

// Whether LoadFromFile reads a line as a point: only its first character decides.
inline bool IsPointLine(std::string_view line) noexcept { return !line.empty() && line[0] != ';'; }

// Calls onPoint(mapX, mapY, bytesRead, fileSize) for every point line of the GCP file at path,
// in file order; MapX and MapY are the fifth and sixth fields (0 where missing or not a number).
// Returns true when the file was read to its end signal; false, with error set to the line
// reader's reason, when it could not be read or changed while it was read.
template <typename OnPoint>
bool ReadGcpGroundPoints(const std::string& path, OnPoint&& onPoint, std::string& error) {
  error.clear();
  try {
    TReadLine reader(path);
    const std::uint64_t size = reader.FileSize();
    std::string_view line;
    std::string scratch;
    while (reader.NextLineView(line, scratch)) {
      if (!IsPointLine(line)) continue;
      SetTokenText(line);
      for (int field = 0; field < 4; ++field) (void)detail::NextTokenView(kGcpDelimiters);
      const double x = StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0);
      const double y = StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0);
      onPoint(x, y, static_cast<std::uint64_t>(reader.Position() + 1), size);
    }
  } catch (const EReadLineError& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace lodrin
