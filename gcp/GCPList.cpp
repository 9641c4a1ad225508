#include "gcp/GCPList.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "gcp/NumberText.h"
#include "gcp/Tokenizer.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "platform/ui_hooks.h"
#include "support/RLMap.h"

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
constexpr std::size_t BufferRoom(std::size_t block) { return block + kNameRoom + kLineRoom; }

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
  if (width == kGcpValueWidth && decimals == kGcpDecimals && std::bit_cast<std::uint64_t>(value) == 0) {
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
char* PutPointValues(char* p, const TGCPoint& point, int decimals, std::size_t width, int decimalsZ,
                     std::size_t widthZ) {
  if (point.GetEnabled()) {
    std::memcpy(p, "\tYes", 4);
    p += 4;
  } else {
    std::memcpy(p, "\tNo", 3);
    p += 3;
  }
  p = PutValue(p, point.GetImageX(), decimals, width);
  p = PutValue(p, point.GetImageY(), decimals, width);
  p = PutValue(p, point.GetMapX(), decimals, width);
  p = PutValue(p, point.GetMapY(), decimals, width);
  p = PutValue(p, point.GetMapZ(), decimalsZ, widthZ);
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

}  // namespace

void TGCPList::Clear() { points_.clear(); }

int TGCPList::Add(const TGCPoint* point) {
  points_.emplace_back(point);
  SetModified(true);
  return Count() - 1;
}

void TGCPList::AddLine(std::string_view line) {
  const TGCPoint& point = points_.emplace_back(line);
  MinX = MinFloat(MinX, point.GetMapX());
  MaxX = MaxFloat(MaxX, point.GetMapX());
  MinY = MinFloat(MinY, point.GetMapY());
  MaxY = MaxFloat(MaxY, point.GetMapY());
  MinZ = MinFloat(MinZ, point.GetMapZ());
  MaxZ = MaxFloat(MaxZ, point.GetMapZ());
  SetModified(true);
}

std::string_view TGCPList::PointName(int index) const {
  const TGCPoint* point = Items(index);
  return point ? point->GetName() : std::string_view();
}

double TGCPList::PointMapX(int index) const {
  const TGCPoint* point = Items(index);
  return point ? point->GetMapX() : 0.0;
}

double TGCPList::PointMapY(int index) const {
  const TGCPoint* point = Items(index);
  return point ? point->GetMapY() : 0.0;
}

void TGCPList::SetPointName(int index, std::string_view value) {
  TGCPoint* point = Items(index);
  if (point == nullptr || point->GetName() == value) return;
  point->SetName(value);
  SetModified(true);
}

void TGCPList::SetPointEnabled(int index, bool value) {
  TGCPoint* point = Items(index);
  if (point == nullptr || point->GetEnabled() == value) return;
  point->SetEnabled(value);
  SetModified(true);
}

#define LODRIN_GCP_VALUE_SETTER(Field)                           \
  void TGCPList::SetPoint##Field(int index, double value) {      \
    TGCPoint* point = Items(index);                              \
    if (point == nullptr || point->Get##Field() == value) return; \
    point->Set##Field(value);                                    \
    SetModified(true);                                           \
  }
LODRIN_GCP_VALUE_SETTER(ImageX)
LODRIN_GCP_VALUE_SETTER(ImageY)
LODRIN_GCP_VALUE_SETTER(MapX)
LODRIN_GCP_VALUE_SETTER(MapY)
LODRIN_GCP_VALUE_SETTER(MapZ)
#undef LODRIN_GCP_VALUE_SETTER

void TGCPList::SetModified(bool value) {
  modified_ = value;
  if (value && OnChange) OnChange(*this);
}

bool TGCPList::SaveToFile(const std::string& path) { return SaveToFile(path, GcpFormat{}); }

bool TGCPList::SaveToFile(const std::string& path, const GcpFormat& format) {
  if (points_.empty() || path.empty()) return false;
  TGCPWriter writer;
  if (!writer.Create(path, *this, format) || !writer.Append(*this) || !writer.Close()) return false;
  SetModified(false);
  return true;
}

bool TGCPWriter::Create(const std::string& path, const GcpFormat& format) {
  return Create(path, TGCPList(), format);
}

bool TGCPWriter::Create(const std::string& path, const TGCPList& list, const GcpFormat& format) {
  if (state_ != State::kIdle) return false;
  if (path.empty()) {
    state_ = State::kFailed;
    return false;
  }
  decimals_ = std::clamp(format.decimals, 0, kMaxDecimals);
  width_ = ValueWidth(decimals_);
  decimalsZ_ = std::clamp(format.decimalsZ.value_or(decimals_), 0, kMaxDecimals);
  widthZ_ = ValueWidth(decimalsZ_);
  indented_ = list.Indented;
  block_ = kFirstWriteBlock;
  buffer_ = std::make_unique_for_overwrite<char[]>(BufferRoom(block_));
  used_ = 0;
  try {
    file_.Create(path);
    state_ = State::kOpen;
    // Header lines only as a complete set of three; never indented.
    if (!list.HeaderS.empty() && !list.HeaderD.empty() && !list.HeaderP.empty()) {
      std::string headers;
      headers.append(";S=").append(list.HeaderS).append("\r\n");
      headers.append(";D=").append(list.HeaderD).append("\r\n");
      headers.append(";P=").append(list.HeaderP).append("\r\n");
      file_.Write(headers);
    }
  } catch (const EInOutError& error) {
    return Fail(error);
  }
  return true;
}

void TGCPWriter::PutLine(const TGCPoint& point) {
  char* p = buffer_.get() + used_;
  if (indented_) {
    std::memcpy(p, "\t\t\t", 3);
    p += 3;
  }
  const std::string_view name = point.GetName();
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

bool TGCPWriter::Append(const TGCPList& list) {
  if (state_ != State::kOpen) return false;
  try {
    for (int k = 0; k < list.Count(); ++k) PutLine(*list.Items(k));
  } catch (const EInOutError& error) {
    return Fail(error);
  }
  return true;
}

bool TGCPWriter::Append(const TGCPoint& point) {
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
    buffer_ = std::make_unique_for_overwrite<char[]>(BufferRoom(block_));
  }
}

bool TGCPWriter::Fail(const EInOutError& error) {
  state_ = State::kFailed;
  used_ = 0;
  file_.Discard();
  error_ = error.what();
  platform::ShowMessage(platform::MessageKind::kError, std::string("Error in output file:\r") + error.what());
  return false;
}

bool TGCPList::LoadFromFile(const std::string& path) {
  if (path.empty()) return false;
  Clear();
  read_error_.clear();
  try {
    TReadLine reader(path);
    reader.Reset();
    reader.SkipByteOrderMark();
    std::string_view line;
    std::string scratch;
    while (reader.NextLineView(line, scratch)) {
      if (line.empty()) continue;
      if (line[0] != ';') {
        AddLine(line);
      } else if (line.size() >= 3 && line[2] == '=') {
        // Header prefixes compare with exact letter case; a later line wins.
        const std::string_view value = line.substr(3);
        if (line[1] == 'S') {
          HeaderS.assign(value);
        } else if (line[1] == 'D') {
          HeaderD.assign(value);
        } else if (line[1] == 'P') {
          HeaderP.assign(value);
        }
      }
    }
  } catch (const EReadLineError& error) {
    read_error_ = error.what();
    return false;
  }
  SetModified(false);
  return true;
}

bool TGCPList::LoadFromXYZFile(const std::string& path) { return LoadColumns(path, false); }

bool TGCPList::LoadFromYXZFile(const std::string& path) { return LoadColumns(path, true); }

bool TGCPList::LoadColumns(const std::string& path, bool yxz) {
  if (path.empty()) return false;
  Clear();
  bool ok = true;
  try {
    TReadLine reader(path);
    reader.Reset();
    reader.SkipByteOrderMark();
    std::string line;
    if (yxz) reader.NextLine(line);  // the first line is not data
    int number = 0;
    while (reader.NextLine(line)) {
      if (line.empty() || line[0] == ';') continue;
      const int index = Add(nullptr);
      SetTokenText(line);
      auto next = [] { return StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0); };
      if (yxz) {
        SetPointMapY(index, next());
        SetPointMapX(index, next());
        SetPointMapZ(index, next());
        SetPointImageX(index, next());
        SetPointImageY(index, next());
        SetPointEnabled(index, true);
        char digits[16];
        SetPointName(index, std::string_view(digits, static_cast<std::size_t>(
                                                         std::to_chars(digits, digits + sizeof digits, number).ptr - digits)));
      } else {
        SetPointName(index, detail::NextTokenView(kGcpDelimiters));
        SetPointMapX(index, next());
        SetPointMapY(index, next());
        SetPointMapZ(index, next());
      }
      ++number;
    }
  } catch (const EReadLineError&) {
    ok = false;
  }
  // An XYZ list is never left empty.
  if (!yxz && points_.empty()) Add(nullptr);
  if (!ok) return false;
  SetModified(false);
  return true;
}

}  // namespace lodrin
