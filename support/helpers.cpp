#include "support/helpers.h"

#include "platform/fs.h"

namespace lodrin {

namespace {
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDelimiter(char c) { return c == '/' || c == '\\' || c == ':'; }
}  // namespace

std::string TrimBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && IsBlank(text[begin])) ++begin;
  const std::size_t length = std::min<std::size_t>(end - begin, 255);
  return std::string(text.substr(begin, length));
}

std::string_view ExtractExtension(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '.') return path.substr(i - 1);
    if (IsDelimiter(c)) break;
  }
  return {};
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  const std::string_view old_ext = ExtractExtension(path);
  std::string result(path.substr(0, path.size() - old_ext.size()));
  result += ext;
  return result;
}

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool FileExists(const std::string& path) { return platform::RegularFileExists(path); }

}  // namespace lodrin
