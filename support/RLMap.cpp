#include "platform/portable.h"
#include "support/RLMap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace lodrin {

TReadLine::TReadLine(const std::string& fileName)
    : TMap([&]() -> std::string {
        if (fileName.empty()) throw EReadLineError("ReadLine error No file name");
        return fileName;
      }(),
           element_type::kUnsignedByte, 0, false) {
  // Lines are read through the window of NextLineView; the view only for a line longer than
  // the window, or after a failed read.
  populate_ = false;
  defer_view_ = true;
  if (!MapFile()) throw EReadLineError("Open read error");
  // A file larger than this system's memory can address could never be viewed whole.
  if (FileSize() > SIZE_MAX) throw EReadLineError("Open read error");
  Reset();
}

std::uint8_t TReadLine::ReadChar(std::uint8_t& c) {
  std::span<const std::byte> view;
  if (decoded_) {
    view = std::as_bytes(std::span<const char>(*decoded_));
  } else {
    (void)EnsureView();  // without one, every byte reads as the end
    view = View();
  }
  if (position_ < INT64_MAX) ++position_;
  c = static_cast<std::uint64_t>(position_) < view.size()
          ? std::to_integer<std::uint8_t>(view[static_cast<std::size_t>(position_)])
          : std::uint8_t{26};
  return c;
}

bool TReadLine::SkipByteOrderMark() noexcept {
  if (position_ != -1) return false;
  // Read, not touched in the mapping: a file shortened since it was mapped must not fault.
  std::byte mark[3];
  if (ReadAt(0, mark) != 3 || std::to_integer<std::uint8_t>(mark[0]) != 0xEF ||
      std::to_integer<std::uint8_t>(mark[1]) != 0xBB || std::to_integer<std::uint8_t>(mark[2]) != 0xBF)
    return false;
  position_ = 2;
  return true;
}

namespace {

// Bytes looked at to tell UTF-16 without its mark: text in it has a zero in every other byte.
constexpr std::size_t kSniffBytes = 64;

// Whether the first bytes look like UTF-16 without a mark: a zero in at least half of the byte
// pairs, always at the same place of the pair (text of Latin letters in UTF-16 has one in
// nearly every pair), and at least four of them.
bool LooksLikeUtf16(std::span<const std::byte> head) {
  std::size_t zeros[2] = {0, 0};
  const std::size_t pairs = head.size() / 2;
  for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
    zeros[0] += head[i] == std::byte{0};
    zeros[1] += head[i + 1] == std::byte{0};
  }
  for (int k = 0; k < 2; ++k)
    if (zeros[k] >= 4 && 2 * zeros[k] >= pairs && zeros[1 - k] == 0) return true;
  return false;
}

// The UTF-8 text of UTF-16 bytes after their mark; raises for a text that breaks off inside a
// character or holds half of a surrogate pair (byte offsets count from the file's start).
std::string DecodeUtf16(std::span<const std::byte> bytes, bool bigEndian) {
  const auto unit = [&](std::size_t i) {
    const auto a = std::to_integer<std::uint32_t>(bytes[i]);
    const auto b = std::to_integer<std::uint32_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  const auto broken = [](std::size_t at) {
    return EReadLineError("it is UTF-16 text with a broken character at byte " + std::to_string(at + 2));
  };
  if (bytes.size() % 2 != 0) throw EReadLineError("it is UTF-16 text that ends in half a character");
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    if (code >= 0xDC00 && code <= 0xDFFF) throw broken(i);
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 2 >= bytes.size()) throw broken(i);
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) throw broken(i);
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

TextEncoding TReadLine::StartText() {
  if (!encoding_) encoding_ = DetectText();
  position_ = *encoding_ == TextEncoding::kUtf8Mark ? 2 : -1;
  return *encoding_;
}

TextEncoding TReadLine::DetectText() {
  std::byte head[3 + kSniffBytes];  // room for a UTF-8 mark and the bytes looked at after it
  const std::size_t got = ReadAt(0, head);
  const auto at = [&](std::size_t i) { return i < got ? std::to_integer<unsigned>(head[i]) : 0x100u; };
  if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0)
    throw EReadLineError("it is UTF-32 text, which is not read: save it as UTF-8 or UTF-16");
  if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)
    throw EReadLineError("it is UTF-32 text, which is not read: save it as UTF-8 or UTF-16");
  const bool littleEndian = at(0) == 0xFF && at(1) == 0xFE;
  if (littleEndian || (at(0) == 0xFE && at(1) == 0xFF)) {
    // The whole file, read (not viewed): decoding goes through every byte once.
    std::string bytes(static_cast<std::size_t>(FileSize()), '\0');
    const std::size_t read = ReadAt(0, std::as_writable_bytes(std::span<char>(bytes)));
    if (read != bytes.size() || FileChanged()) throw EReadLineError(kFileChangedMessage);
    decoded_ = DecodeUtf16(std::as_bytes(std::span<const char>(bytes)).subspan(2), !littleEndian);
    window_size_ = 0;
    return littleEndian ? TextEncoding::kUtf16LE : TextEncoding::kUtf16BE;
  }
  const bool utf8Mark = at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF;
  // Zeros in every other byte are UTF-16 without its mark, also after a UTF-8 mark.
  const std::size_t from = utf8Mark ? 3 : 0;
  if (got > from && LooksLikeUtf16(std::span<const std::byte>(head + from, std::min(got - from, kSniffBytes))))
    throw EReadLineError(
        "it looks like UTF-16 text without a byte order mark, which is not read: save it as UTF-8 or "
        "UTF-16 with its mark");
  if (utf8Mark) return TextEncoding::kUtf8Mark;
  return TextEncoding::kPlain;
}

std::size_t TReadLine::ReadData(std::uint64_t offset, std::span<std::byte> into) const noexcept {
  if (!decoded_) return ReadAt(offset, into);
  if (offset >= decoded_->size()) return 0;
  const std::size_t n = std::min<std::size_t>(into.size(), decoded_->size() - static_cast<std::size_t>(offset));
  std::memcpy(into.data(), decoded_->data() + offset, n);
  return n;
}

const char* TReadLine::DataView() {
  if (decoded_) return decoded_->data();
  if (!EnsureView()) throw EReadLineError("Read error");
  return reinterpret_cast<const char*>(View().data());
}

namespace {

// The high bit of every byte of the 8 at p that is LF, byte 26 or CR, counted from the first
// byte (in memory order); bits above the first such byte may also be set.
std::uint64_t LineMarks(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  return zeroBytes(word ^ (kOnes * '\n')) | zeroBytes(word ^ (kOnes * 26)) | zeroBytes(word ^ (kOnes * '\r'));
}

// The end of the line that starts at begin, of at most rest bytes: the count of its bytes
// before its LF, byte 26 or the end, and of the CR bytes among them. Eight bytes at a time up
// to the next LF, byte 26 or CR, then that byte alone.
std::size_t ScanLine(const char* begin, std::size_t rest, std::size_t& crCount) {
  std::size_t length = 0;
  crCount = 0;
  for (;;) {
    if (rest - length >= 8) {
      const std::uint64_t marks = LineMarks(begin + length);
      if (marks == 0) {
        length += 8;
        continue;
      }
      length += static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    } else if (length == rest) {
      break;
    }
    const char c = begin[length];
    if (c == '\n' || c == kEndSignal) break;
    crCount += c == '\r';
    ++length;
  }
  return length;
}

}  // namespace

bool TReadLine::WindowFrom(std::uint64_t offset, std::uint64_t size) {
  if (offset >= window_begin_ && offset < window_begin_ + window_size_) return true;
  // A small file needs no more window than itself (a large block costs a mapping of its own).
  const auto capacity = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size));
  if (!window_) window_ = UninitializedArray<std::byte>(capacity);
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size - offset));
  window_begin_ = offset;
  window_size_ = ReadData(offset, std::span<std::byte>(window_.get(), want));
  return window_size_ > 0;
}

bool TReadLine::TextAfterEndSignal() const noexcept {
  if (position_ < 0) return false;
  // Read, not viewed: the view is only there for long lines.
  std::byte piece[4096];
  for (auto k = static_cast<std::uint64_t>(position_) + 1; k < DataSize();) {
    const std::size_t got = ReadData(k, piece);
    if (got == 0) return false;
    for (std::size_t i = 0; i < got; ++i) {
      const auto c = std::to_integer<char>(piece[i]);
      if (c != '\r' && c != '\n' && c != kEndSignal) return true;
    }
    k += got;
  }
  return false;
}

bool TReadLine::NextLineView(std::string_view& line, std::string& scratch) {
  const auto size = static_cast<std::size_t>(DataSize());
  const std::uint64_t start = static_cast<std::uint64_t>(position_ + 1);
  // The file is read piece by piece into a window with the system's read call rather than
  // through the view: the first touch of every page of a large view costs more than the copy.
  // A line that does not fit in the window, or a failed read, is read from the view, which is
  // mapped then.
  const auto fromView = [&] { return DataView() + start; };
  const char* begin = nullptr;
  std::size_t rest = start < size ? size - start : 0;
  bool windowed = false;
  if (start < size && WindowFrom(start, size)) {
    begin = reinterpret_cast<const char*>(window_.get()) + (start - window_begin_);
    rest = static_cast<std::size_t>(window_begin_ + window_size_ - start);
    windowed = true;
  } else if (rest > 0) {
    begin = fromView();
  }
  joined_ = 0;
  if (rest == 0 || begin[0] == kEndSignal) {
    if (position_ < INT64_MAX) ++position_;
    line = {};
    if (FileChanged()) throw EReadLineError(kFileChangedMessage);
    return false;
  }
  // The line runs to the first LF or byte 26, or to the end of the file.
  std::size_t crCount = 0;
  std::size_t length = ScanLine(begin, rest, crCount);
  if (windowed && length == rest && start + rest < size) {
    // The line goes on past the window: read again from its start; a line longer than the
    // whole window (or a failed read) is read from the view.
    window_size_ = 0;
    if (WindowFrom(start, size)) {
      begin = reinterpret_cast<const char*>(window_.get());
      rest = window_size_;
      length = ScanLine(begin, rest, crCount);
    }
    if (window_size_ == 0 || (length == rest && start + rest < size)) {
      begin = fromView();
      rest = size - start;
      length = ScanLine(begin, rest, crCount);
    }
  }
  // The terminator (or the end of the file, read as byte 26) is consumed.
  position_ = static_cast<std::int64_t>(start + length);

  // CR bytes are dropped wherever they stand; the usual one ends the line and needs no copy.
  std::size_t kept = length;
  if (kept > 0 && begin[kept - 1] == '\r') {
    --kept;
    --crCount;
  }
  if (crCount == 0) {
    line = std::string_view(begin, kept);
    return true;
  }
  scratch.clear();
  for (std::size_t k = 0; k < kept; ++k) {
    if (begin[k] != '\r') {
      scratch.push_back(begin[k]);
    } else if (k + 1 < kept && begin[k + 1] != '\r') {
      ++joined_;
    }
  }
  line = scratch;
  return true;
}

bool TReadLine::NextLine(std::string& line) {
  std::string_view view;
  std::string scratch;
  if (!NextLineView(view, scratch)) {
    line.clear();
    return false;
  }
  line.assign(view);
  return true;
}

std::string TReadLine::ReadLn(std::string& line) {
  if (!NextLine(line)) line.assign(1, kEndSignal);
  return line;
}

}  // namespace lodrin
