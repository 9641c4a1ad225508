#include "app/win32/status_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/path_name.h"

namespace lodrin {

namespace {

std::string StemOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  std::string stem(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
  return stem;
}

}  // namespace

std::string ReasonFirst(const std::string& status, const std::string& input) {
  // The folder of the input, wherever the text names it (the outputs and the table lie there).
  std::string text = status;
  const std::string folder = input.substr(0, platform::NameStart(input));
  if (!folder.empty()) {
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
      text.erase(at, folder.size());
  }
  // "<what> <file of the set>: <reason>". File names hold no ':' on Windows.
  const std::size_t colon = text.find(": ");
  if (colon == std::string::npos) return text;
  const std::string_view head(text.data(), colon);
  const std::size_t dot = head.rfind('.');
  if (dot == std::string_view::npos || head.find(' ', dot) != std::string_view::npos) return text;
  const std::string stem = StemOf(std::string_view(input).substr(platform::NameStart(input)));
  if (stem.empty() || dot < stem.size() || StemOf(head.substr(dot - stem.size())) != stem) return text;
  if (dot > stem.size() && head[dot - stem.size() - 1] != ' ') return text;
  std::string reason = text.substr(colon + 2);
  if (reason.empty()) return text;
  reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return reason + " - " + std::string(head);
}

}  // namespace lodrin
