/*
 * Stateless helpers for text and paths: extension replacement builds on extension lookup, both
 * work purely on the characters of the path, and only the existence test consults the file system.
 */
#include "support/helpers.h"

#include "platform/fs.h"
#include "platform/path_name.h"

namespace lodrin {

namespace {
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string TrimBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  // Bounded by the trimmed end, so text made only of blanks gives an empty string.
  std::size_t begin = 0;
  while (begin < end && IsBlank(text[begin])) ++begin;
  const std::size_t length = std::min<std::size_t>(end - begin, 255);
  return std::string(text.substr(begin, length));
}

std::string_view ExtractExtension(std::string_view path) {
  const std::string_view name = path.substr(platform::NameStartOnAnySystem(path));
  const std::size_t dot = name.rfind('.');
  // The result views the caller's characters, so it must not outlive them. A name such as ".cfg"
  // is all extension.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  const std::string_view old_ext = ExtractExtension(path);
  // The extension is always a suffix of path, so cutting its length is enough: "a.b/c" has none
  // and with ".x" becomes "a.b/c.x".
  std::string result(path.substr(0, path.size() - old_ext.size()));
  result += ext;
  return result;
}

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Bytes of 0x80 and above never match, so UTF-8 sequences pass through unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool FileExists(const std::string& path) { return platform::RegularFileExists(path); }

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    // For example 0x20AC gives E2 82 AC: its top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace lodrin
