#include "gcp/Tokenizer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "support/helpers.h"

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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The 8 bytes at p, the first in the lowest byte.
std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
  return word;
}

// The high bit of exactly the bytes of word that are blank or tab.
std::uint64_t BlankBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow = ~kHigh;
  const auto zeroBytes = [](std::uint64_t x) { return ~(((x & kLow) + kLow) | x | kLow); };
  return zeroBytes(word ^ (kOnes * ' ')) | zeroBytes(word ^ (kOnes * '\t'));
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

// ExtractWith and the step past the delimiter, 0-based, taking eight bytes at a time where
// eight remain.
void GcpTokens(std::string_view text, std::span<std::string_view> tokens) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t at = 0;
  for (std::string_view& token : tokens) {
    // Past the delimiters before the token.
    for (;;) {
      if (at + 8 <= size) {
        const std::uint64_t other = ~BlankBytes(Load8(data + at)) & kHigh;
        if (other == 0) {
          at += 8;
          continue;
        }
        at += static_cast<std::size_t>(std::countr_zero(other)) / 8;
        break;
      }
      while (at < size && blank(data[at])) ++at;
      break;
    }
    const std::size_t start = at;
    // To the delimiter (or the end) after it.
    for (;;) {
      if (at + 8 <= size) {
        const std::uint64_t blanks = BlankBytes(Load8(data + at));
        if (blanks == 0) {
          at += 8;
          continue;
        }
        at += static_cast<std::size_t>(std::countr_zero(blanks)) / 8;
        break;
      }
      while (at < size && !blank(data[at])) ++at;
      break;
    }
    token = start < size ? text.substr(start, at - start) : std::string_view();
    if (at <= size) ++at;
  }
}
}  // namespace detail

std::string NextToken(std::string_view delimiters) { return std::string(detail::NextTokenView(delimiters)); }

}  // namespace lodrin
