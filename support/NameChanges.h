// The names a sink had to change to write them, by the one rule its format has: counted, the
// first kept, and reported as "2 names changed (first: "BM 12"): <the rule>". --strict refuses
// such a conversion, since a name read back would not be the name read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/PointStream.h"

namespace lodrin {

// The text with its control bytes written as C escapes (\t, \n, \r, \x1a), within double
// quotes, and cut after maxBytes bytes at the start of a character: a name in a one-line message.
std::string PrintableName(std::string_view text, std::size_t maxBytes = 60);

class NameChanges {
 public:
  // rule: what the format does to a name it cannot hold ("blanks, control characters and a
  // leading ';' became _").
  explicit NameChanges(std::string rule) : rule_(std::move(rule)) {}

  // A name (as the source gave it) that was written otherwise.
  void Note(std::string_view original) {
    if (count_++ == 0) first_ = PrintableName(original);
  }
  std::uint64_t Count() const noexcept { return count_; }
  void Report(std::vector<ReportItem>& items) const;

 private:
  std::string rule_;
  std::string first_;
  std::uint64_t count_ = 0;
};

}  // namespace lodrin
