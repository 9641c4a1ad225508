// The web module's own part: lodrin-convert's main (app/cli/lodrin_convert.cpp) is the module's
// entry, run once per conversion by lodrinConvert (module_api.js); this passes the batch's
// progress on to the page's Module.onProgress, and gives the page the format registry's rows.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/cli/progress.h"
#include "formats/FormatRegistry.h"

namespace {

// Calls Module.onProgress(done, total) when the caller set one. Numbers up to 2^53 pass exactly.
EM_JS(void, lodrin_report_progress, (double done, double total), {
  if (typeof Module['onProgress'] === 'function') Module['onProgress'](done, total);
});

// A call into the page per whole percent (and at the end) is all a bar can show; one per point
// would cost more than the conversion.
void Observe(std::uint64_t done, std::uint64_t total) {
  static std::uint64_t lastTotal = 0;
  static std::uint64_t lastPercent = 0;
  static bool any = false;
  const std::uint64_t shown = done < total ? done : total;
  const std::uint64_t percent = total == 0 ? 100 : shown * 100 / total;
  if (any && total == lastTotal && percent == lastPercent && shown != total) return;
  any = true;
  lastTotal = total;
  lastPercent = percent;
  lodrin_report_progress(static_cast<double>(shown), static_cast<double>(total));
}

// Installed before main first runs.
const bool g_observing = (lodrin::cli::SetProgressObserver(&Observe), true);

// A JSON string of plain text (the rows hold no control characters).
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string FormatRowsJson() {
  std::string json = "[";
  for (const lodrin::FormatRow& row : lodrin::FormatRows()) {
    if (json.size() > 1) json += ",";
    json += "{\"name\":" + Quoted(row.name) + ",\"kind\":" + Quoted(row.kind) + ",\"extensions\":[";
    bool first = true;
    for (const std::string_view extension : row.extensions) {
      if (extension.empty()) continue;
      json += (first ? "" : ",") + Quoted(extension);
      first = false;
    }
    json += "],\"ending\":" + Quoted(row.ending) +
            ",\"defaultTarget\":" + Quoted(lodrin::FormatName(row.defaultTarget)) + "}";
  }
  return json + "]";
}

}  // namespace

// The rows of the format registry as JSON (Module.formatRows), made once.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lodrin_format_rows() {
  static const std::string json = FormatRowsJson();
  return json.c_str();
}
