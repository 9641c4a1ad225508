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
  (void)EnsureView();  // without one, every byte reads as the end
  const auto view = View();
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
  window_size_ = ReadAt(offset, std::span<std::byte>(window_.get(), want));
  return window_size_ > 0;
}

bool TReadLine::TextAfterEndSignal() const noexcept {
  if (position_ < 0) return false;
  // Read, not viewed: the view is only there for long lines.
  std::byte piece[4096];
  for (auto k = static_cast<std::uint64_t>(position_) + 1; k < FileSize();) {
    const std::size_t got = ReadAt(k, piece);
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
  const auto size = static_cast<std::size_t>(FileSize());
  const std::uint64_t start = static_cast<std::uint64_t>(position_ + 1);
  // The file is read piece by piece into a window with the system's read call rather than
  // through the view: the first touch of every page of a large view costs more than the copy.
  // A line that does not fit in the window, or a failed read, is read from the view, which is
  // mapped then.
  const auto fromView = [&] {
    if (!EnsureView()) throw EReadLineError("Read error");
    return reinterpret_cast<const char*>(View().data()) + start;
  };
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
