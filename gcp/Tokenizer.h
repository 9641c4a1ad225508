// The tokenizer the GCP readers split lines with: one text and one 1-based cursor shared by
// every caller. A reader sets the text with SetTokenText before taking its tokens, and must
// finish one text before another starts; the program is single-threaded.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace lodrin {

// The field delimiters of the GCP reader: space and tab.
inline constexpr std::string_view kGcpDelimiters = " \t";

// Makes text the tokenizer's text and sets the cursor to 1.
void SetTokenText(std::string_view text);

// The next token of the shared text: ExtractToken, then one more step past the delimiter that
// ended the token. At the end of the text every further call gives empty text.
std::string NextToken(std::string_view delimiters);

// The token core on an explicit text and 1-based cursor: skips delimiters, then takes the
// characters up to the next delimiter or the end. The cursor is left on the delimiter that
// ended the token, or just past the end of the text.
std::string ExtractToken(std::string_view text, std::size_t& cursor, std::string_view delimiters);

namespace detail {
// NextToken as a view into the shared text, valid until the next SetTokenText.
std::string_view NextTokenView(std::string_view delimiters);
// The tokens that SetTokenText(text) and as many NextTokenView(kGcpDelimiters) calls as tokens
// has room for give, views into text, in one call that leaves the shared state alone (and so
// needs no copy of the text).
void GcpTokens(std::string_view text, std::span<std::string_view> tokens);
}  // namespace detail

}  // namespace lodrin
