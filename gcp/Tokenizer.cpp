#include "gcp/Tokenizer.h"

namespace lodrin {

namespace {

// The one shared state. The text keeps its capacity from line to line, so a reader that
// sets every line costs no allocation once the longest line has been seen. At namespace
// scope, reaching it costs no first-use check; no other static's initialisation uses it.
struct TokenState {
  std::string text;
  std::size_t cursor = 1;
};

TokenState g_state;

TokenState& State() { return g_state; }

template <typename IsDelimiter>
[[gnu::always_inline]] inline std::string_view ExtractWith(std::string_view text, std::size_t& cursor, IsDelimiter isDelimiter) {
  // cursor is 1-based: character `cursor` is text[cursor - 1].
  if (cursor == 0) cursor = 1;
  while (cursor <= text.size() && isDelimiter(text[cursor - 1])) ++cursor;
  const std::size_t start = cursor;
  while (cursor <= text.size() && !isDelimiter(text[cursor - 1])) ++cursor;
  if (start > text.size()) return {};
  return text.substr(start - 1, cursor - start);
}

[[gnu::always_inline]] inline std::string_view ExtractView(std::string_view text, std::size_t& cursor,
                                                           std::string_view delimiters) {
  // The GCP readers split at space and tab; a direct test keeps their scan cheap.
  if (delimiters == kGcpDelimiters) return ExtractWith(text, cursor, [](char c) { return c == ' ' || c == '\t'; });
  return ExtractWith(text, cursor, [delimiters](char c) { return delimiters.find(c) != std::string_view::npos; });
}

}  // namespace

void SetTokenText(std::string_view text) {
  TokenState& state = State();
  state.text.assign(text);
  state.cursor = 1;
}

std::string ExtractToken(std::string_view text, std::size_t& cursor, std::string_view delimiters) {
  return std::string(ExtractView(text, cursor, delimiters));
}

namespace detail {
std::string_view NextTokenView(std::string_view delimiters) {
  TokenState& state = State();
  const std::string_view token = ExtractView(state.text, state.cursor, delimiters);
  // Past the delimiter; stops just beyond the end so the cursor cannot run on forever.
  if (state.cursor <= state.text.size() + 1) ++state.cursor;
  return token;
}

void GcpTokens(std::string_view text, std::span<std::string_view> tokens) {
  std::size_t cursor = 1;
  for (std::string_view& token : tokens) {
    token = ExtractWith(text, cursor, [](char c) { return c == ' ' || c == '\t'; });
    if (cursor <= text.size() + 1) ++cursor;
  }
}
}  // namespace detail

std::string NextToken(std::string_view delimiters) { return std::string(detail::NextTokenView(delimiters)); }

}  // namespace lodrin
