// The line reader over arbitrary bytes: every line must come from inside the file, and the
// end signal must come after at most one call per byte. The lines, and the CR bytes each line
// joined (JoinedLineEnds), must be what the rules give read directly from the bytes, without
// and with a byte order mark skipped (SkipByteOrderMark); StartText decodes UTF-16 within
// bounds and refuses only encodings it does not read.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "support/RLMap.h"

namespace {

// The rules directly: a line runs to LF or byte 26 (consumed) or the end of the file, CR
// bytes are dropped, a CR followed by a byte of its line other than CR is a joined line end,
// and byte 26 or the end of the file at a line's start ends the data.
void ReadDirectly(std::span<const std::uint8_t> bytes, std::size_t pos, std::vector<std::string>& lines,
                  std::vector<std::size_t>& joined) {
  lines.clear();
  joined.clear();
  while (pos < bytes.size() && bytes[pos] != 26) {
    std::string line;
    std::size_t count = 0;
    for (; pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != 26; ++pos) {
      if (bytes[pos] != '\r') {
        line += static_cast<char>(bytes[pos]);
      } else if (pos + 1 < bytes.size() && bytes[pos + 1] != '\r' && bytes[pos + 1] != '\n' && bytes[pos + 1] != 26) {
        ++count;
      }
    }
    ++pos;
    lines.push_back(std::move(line));
    joined.push_back(count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One file on tmpfs, kept open and rewritten in place for every input.
  static lodrin::fuzz::ScratchFile file(lodrin::fuzz::Scratch().File("in.txt"));
  const std::span<const std::uint8_t> bytes(data, size);
  file.Write(bytes);
  try {
    lodrin::TReadLine reader(file.Path());
    static std::string line;
    std::size_t total = 0;
    std::size_t calls = 0;
    while (reader.NextLine(line)) {
      total += line.size();
      if (total > size || ++calls > size + 1) std::abort();
    }
    reader.Reset();
    std::uint8_t c = 0;
    for (std::size_t i = 0; i <= size; ++i) reader.ReadChar(c);
    if (c != 26) std::abort();

    const bool mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    static std::vector<std::string> expected;
    static std::vector<std::size_t> expectedJoined;
    for (const bool skip : {false, true}) {
      reader.Reset();
      // Without the request a mark is text of the first line.
      if (skip && reader.SkipByteOrderMark() != mark) std::abort();
      ReadDirectly(bytes, skip && mark ? 3 : 0, expected, expectedJoined);
      std::string_view view;
      static std::string scratch;
      std::size_t k = 0;
      while (reader.NextLineView(view, scratch)) {
        if (k >= expected.size() || view != expected[k] || reader.JoinedLineEnds() != expectedJoined[k]) std::abort();
        ++k;
      }
      if (k != expected.size()) std::abort();
    }
  } catch (const lodrin::EReadLineError&) {
    if (size != 0) std::abort();  // only an empty file cannot be read
  }

  // StartText, as every reader of text starts: plain text and a UTF-8 mark read as above; UTF-16
  // with its mark decodes to at most 3 bytes of UTF-8 for 2 of the file; an encoding that is not
  // read is refused with a reason for the user, never with a crash.
  if (size == 0) return 0;
  try {
    lodrin::TReadLine reader(file.Path());
    const lodrin::TextEncoding encoding = reader.StartText();
    const bool wide = encoding == lodrin::TextEncoding::kUtf16LE || encoding == lodrin::TextEncoding::kUtf16BE;
    if (wide ? reader.DataSize() > size / 2 * 3 : reader.DataSize() != size) std::abort();
    static std::vector<std::string> expected;
    static std::vector<std::size_t> expectedJoined;
    if (!wide) ReadDirectly(bytes, encoding == lodrin::TextEncoding::kUtf8Mark ? 3 : 0, expected, expectedJoined);
    for (int pass = 0; pass < 2; ++pass) {  // a second start reads the same without decoding again
      if (pass == 1 && reader.StartText() != encoding) std::abort();
      std::string_view view;
      static std::string scratch;
      std::size_t k = 0;
      std::size_t total = 0;
      while (reader.NextLineView(view, scratch)) {
        total += view.size();
        if (total > reader.DataSize() || ++k > reader.DataSize() + 1) std::abort();
        if (!wide && (k > expected.size() || view != expected[k - 1])) std::abort();
      }
      if (!wide && k != expected.size()) std::abort();
    }
  } catch (const lodrin::EReadLineError& error) {
    const std::string_view reason = error.what();
    if (!reason.starts_with("it is UTF-") && !reason.starts_with("it looks like UTF-16")) std::abort();
  }
  return 0;
}
