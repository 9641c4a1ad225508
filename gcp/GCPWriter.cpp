#include "gcp/GCPWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "platform/portable.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {

// The default written form of the five values: 3 decimals, right-aligned to 10 characters.
constexpr int kGcpDecimals = 3;
constexpr std::size_t kGcpValueWidth = 10;
// Text goes to the file in blocks that start small (most lists are short) and double with each
// write up to a size that stays in the processor's cache; the byte file hands blocks of these
// sizes straight to the system without copying them.
constexpr std::size_t kFirstWriteBlock = std::size_t{64} << 10;
constexpr std::size_t kWriteBlock = std::size_t{256} << 10;
// Names up to this length are formatted in the buffer; longer ones go to the file directly.
constexpr std::size_t kNameRoom = 4096;
// Room of one point line besides its name: three tabs, "\tYes", five tab-led values, CR LF.
constexpr std::size_t kLineRoom = 3 + 4 + 5 * (1 + kFixedFieldRoom) + 2;
// After every line fewer than the block's bytes wait, so the next line always fits.
constexpr std::size_t BufferRoom(std::size_t block) {
  return block + kNameRoom + kLineRoom;
}

// Copies a text of 1 to 16 bytes with two fixed-size, possibly overlapping moves, as the short
// running-number names are many.
char* CopyShort(char* p, std::string_view text) {
  const std::size_t n = text.size();
  const char* s = text.data();
  if (n >= 8) {
    std::memcpy(p, s, 8);
    std::memcpy(p + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(p, s, 4);
    std::memcpy(p + n - 4, s + n - 4, 4);
  } else {
    p[0] = s[0];
    p[n / 2] = s[n / 2];
    p[n - 1] = s[n - 1];
  }
  return p + n;
}

// A tab and the value right-aligned with spaces to width (longer text stands whole).
char* PutValue(char* p, double value, int decimals, std::size_t width) {
  if (width == kGcpValueWidth && decimals == kGcpDecimals && BitCopy<std::uint64_t>(value) == 0) {
    // +0.0, as the image coordinates of converted points always are.
    std::memcpy(p, "\t     0.000", 1 + kGcpValueWidth);
    return p + 1 + kGcpValueWidth;
  }
  *p = '\t';
  return WriteFixedField(p + 1, value, decimals, width);
}

// The width of a value column: 10 characters up to 3 decimals, one more for every further one.
std::size_t ValueWidth(int decimals) {
  return kGcpValueWidth + static_cast<std::size_t>(std::max(0, decimals - kGcpDecimals));
}

// The values and the line end of a point line, after its name; MapZ with decimalsZ in widthZ.
char* PutPointValues(char* p, const ControlPoint& point, int decimals, std::size_t width, int decimalsZ,
                     std::size_t widthZ) {
  if (point.enabled) {
    std::memcpy(p, "\tYes", 4);
    p += 4;
  } else {
    std::memcpy(p, "\tNo", 3);
    p += 3;
  }
  p = PutValue(p, point.imageX, decimals, width);
  p = PutValue(p, point.imageY, decimals, width);
  p = PutValue(p, point.mapX, decimals, width);
  p = PutValue(p, point.mapY, decimals, width);
  p = PutValue(p, point.mapZ, decimalsZ, widthZ);
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

constexpr bool IsNameControl(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' || byte == 0x7F;
}

}  // namespace

bool NeedsTokenName(std::string_view name) noexcept {
  if (!name.empty() && name[0] == ';') return true;
  for (const char c : name)
    if (IsNameControl(c)) return true;
  return false;
}

bool MakeTokenName(std::string& name) {
  bool changed = false;
  for (char& c : name) {
    if (IsNameControl(c)) {
      c = '_';
      changed = true;
    }
  }
  if (!name.empty() && name[0] == ';') {
    name[0] = '_';
    changed = true;
  }
  return changed;
}

bool TGCPWriter::Create(const std::string& path, const GcpFormat& format) { return Open(path, format, false, {}); }

bool TGCPWriter::Open(const std::string& path, const GcpFormat& format, bool indented, std::string_view headers) {
  if (state_ != State::kIdle) return false;
  if (path.empty()) {
    state_ = State::kFailed;
    return false;
  }
  decimals_ = std::clamp(format.decimals, 0, kMaxDecimals);
  width_ = ValueWidth(decimals_);
  decimalsZ_ = std::clamp(format.decimalsZ.value_or(decimals_), 0, kMaxDecimals);
  widthZ_ = ValueWidth(decimalsZ_);
  indented_ = indented;
  block_ = kFirstWriteBlock;
  buffer_ = UninitializedArray<char>(BufferRoom(block_));
  used_ = 0;
  try {
    file_.Create(path);
    state_ = State::kOpen;
    if (!headers.empty()) file_.Write(headers);
  } catch (const EInOutError& error) {
    return Fail(error);
  }
  return true;
}

void TGCPWriter::PutLine(const ControlPoint& point) {
  char* p = buffer_.get() + used_;
  if (indented_) {
    std::memcpy(p, "\t\t\t", 3);
    p += 3;
  }
  const std::string_view name = point.name;
  if (name.empty()) {
    p = std::to_chars(p, p + 24, position_).ptr;
  } else if (name.size() <= 16) {
    p = CopyShort(p, name);
  } else if (name.size() <= kNameRoom) {
    std::memcpy(p, name.data(), name.size());
    p += name.size();
  } else {
    used_ = static_cast<std::size_t>(p - buffer_.get());
    Flush();
    file_.Write(name);
    p = buffer_.get();
  }
  p = PutPointValues(p, point, decimals_, width_, decimalsZ_, widthZ_);
  ++position_;
  used_ = static_cast<std::size_t>(p - buffer_.get());
  if (used_ >= block_) Flush();
}

bool TGCPWriter::Append(const ControlPoint& point) {
  if (state_ != State::kOpen) return false;
  try {
    PutLine(point);
  } catch (const EInOutError& error) {
    return Fail(error);
  }
  return true;
}

bool TGCPWriter::Close() {
  if (state_ != State::kOpen) return false;
  try {
    block_ = kWriteBlock;  // the last flush needs no larger buffer after it
    Flush();
    file_.Close();
  } catch (const EInOutError& error) {
    return Fail(error);
  }
  state_ = State::kClosed;
  buffer_.reset();
  return true;
}

void TGCPWriter::Flush() {
  if (used_ == 0) return;
  file_.Write(std::string_view(buffer_.get(), used_));
  used_ = 0;
  if (block_ < kWriteBlock) {
    block_ *= 2;
    buffer_ = UninitializedArray<char>(BufferRoom(block_));
  }
}

bool TGCPWriter::Fail(const EInOutError& error) {
  state_ = State::kFailed;
  used_ = 0;
  file_.Discard();
  error_ = error.what();
  error_code_ = error.Code();
  if (messages_)
    messages_(platform::MessageKind::kError, std::string("Error in output file:\r") + error.what());
  return false;
}

}  // namespace lodrin
