// TReadLine: a text file read one line at a time through a read-only mapping.
// A line ends at LF or at the end of the file; CR bytes are dropped wherever they stand;
// byte 26 (0x1A) ends a line and, at the start of a line or past the end, is the end signal.
// A reader of text starts with StartText: it skips a UTF-8 byte order mark and decodes UTF-16
// (with its mark) to UTF-8, so that every reader takes what Windows editors save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/MapUnit.h"

namespace lodrin {

class EReadLineError : public ELodrinError {
 public:
  using ELodrinError::ELodrinError;
};

// The reason NextLineView gives for a file that another program shortened while it was read.
inline constexpr const char* kFileChangedMessage = "the file changed while it was read";

// The one-character text that ReadLn returns at the end of the data.
inline constexpr char kEndSignal = '\x1a';

// The encodings StartText found: UTF-8 or single-byte text without a mark, UTF-8 with its mark,
// and UTF-16 little- or big-endian with their marks (decoded).
enum class TextEncoding : std::uint8_t { kPlain, kUtf8Mark, kUtf16LE, kUtf16BE };

class TReadLine : public TMap {
 public:
  // Maps the file; raises EReadLineError "Open read error" when it cannot be read (missing,
  // unreadable or empty), "ReadLine error " + the reason for a bad name.
  explicit TReadLine(const std::string& fileName);

  // Back to before the first byte.
  void Reset() noexcept { position_ = -1; }
  // Before the first byte: steps over a UTF-8 byte order mark (EF BB BF) when the file starts
  // with one, so that the first line starts after it. True when one was skipped.
  bool SkipByteOrderMark() noexcept;
  // Before the first byte, as every reader of text starts: steps over a UTF-8 byte order mark,
  // or reads a file that starts with a UTF-16 mark whole and decodes it, so that the lines and
  // positions after it are those of its UTF-8 text. Raises EReadLineError with a reason for the
  // user ("it is UTF-32 text, ...") for a file in an encoding that is not read: UTF-32, UTF-16
  // without its mark, or UTF-16 that breaks off inside a character. After Reset it starts again
  // at the same place without decoding again.
  TextEncoding StartText();
  // The bytes the lines are read from: the file's, or the decoded text's after StartText.
  std::uint64_t DataSize() const noexcept { return decoded_ ? decoded_->size() : FileSize(); }

  // The next byte; 26 at and after the end of the file.
  std::uint8_t ReadChar(std::uint8_t& c);
  // The next line without its LF and CR bytes, or the one-character end signal.
  std::string ReadLn(std::string& line);
  // Faster form for loops: fills line and returns false at the end signal.
  bool NextLine(std::string& line);
  // The same without copying: line views the mapped bytes, or scratch when the line holds CR
  // bytes before its end. Valid until the next call or the reader's destruction. At the end
  // of the data it raises EReadLineError (kFileChangedMessage) instead of returning false when
  // the file was shortened while it was read, since the lines read then are not its content.
  bool NextLineView(std::string_view& line, std::string& scratch);

  // The CR bytes of the line NextLineView gave last that were line ends of their own: a CR
  // (or a run of them) with more text of the line after it, which the rule above joins to the
  // text before it. A CR before LF, byte 26 or the end of the file is none. 0 for most lines.
  std::size_t JoinedLineEnds() const noexcept { return joined_; }

  // After the end signal: whether the file holds more than line ends and further end marks
  // past it, i.e. the end signal was an end mark at the start of a line with text after it.
  bool TextAfterEndSignal() const noexcept;

  // The number of the byte last read; -1 before the first byte. Kept in 64 bits so that
  // files over 2 GiB read whole.
  std::int64_t Position() const noexcept { return position_; }

 private:
  // Makes the window hold the file from offset on (of size bytes in all); false when nothing
  // could be read there.
  bool WindowFrom(std::uint64_t offset, std::uint64_t size);
  // What the file's first bytes say of its encoding; decodes a UTF-16 file.
  TextEncoding DetectText();
  // Data bytes from offset: the file's (read, not viewed) or the decoded text's.
  std::size_t ReadData(std::uint64_t offset, std::span<std::byte> into) const noexcept;
  // All data bytes, viewed: the file's mapping (made now) or the decoded text.
  const char* DataView();

  static constexpr std::size_t kWindowBytes = std::size_t{256} << 10;
  std::int64_t position_ = -1;
  std::size_t joined_ = 0;
  // The piece of the file read last for NextLineView: window_size_ bytes from window_begin_.
  std::unique_ptr<std::byte[]> window_;
  std::uint64_t window_begin_ = 0;
  std::size_t window_size_ = 0;
  // The UTF-8 text of a UTF-16 file (StartText), read in place of the file's bytes.
  std::optional<std::string> decoded_;
  // What StartText found, once it ran.
  std::optional<TextEncoding> encoding_;
};

}  // namespace lodrin
