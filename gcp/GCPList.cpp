#include "gcp/GCPList.h"

#include <algorithm>
#include <charconv>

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
// Text is handed to the file in blocks of about this size.
constexpr std::size_t kWriteBlock = 64 * 1024;

void AppendPointLine(std::string& out, const TGCPoint& point, int position, bool indented, int decimals,
                     std::size_t width) {
  if (indented) out.append("\t\t\t");
  const std::string_view name = point.GetName();
  if (name.empty()) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, position).ptr);
  } else {
    out.append(name);
  }
  out.append(point.GetEnabled() ? "\tYes" : "\tNo");
  for (const double value :
       {point.GetImageX(), point.GetImageY(), point.GetMapX(), point.GetMapY(), point.GetMapZ()}) {
    out.push_back('\t');
    AppendFixed(out, value, decimals, width);
  }
  out.append("\r\n");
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

bool TGCPList::SaveToFile(const std::string& path) {
  if (points_.empty() || path.empty()) return false;
  try {
    platform::TextOutFile file;
    file.Create(path);
    const int decimals = std::clamp(Decimals, 0, kMaxDecimals);
    const std::size_t width = kGcpValueWidth + static_cast<std::size_t>(std::max(0, decimals - kGcpDecimals));
    std::string text;
    text.reserve(kWriteBlock + 1024);
    // Header lines only as a complete set of three; never indented.
    if (!HeaderS.empty() && !HeaderD.empty() && !HeaderP.empty()) {
      text.append(";S=").append(HeaderS).append("\r\n");
      text.append(";D=").append(HeaderD).append("\r\n");
      text.append(";P=").append(HeaderP).append("\r\n");
    }
    for (std::size_t k = 0; k < points_.size(); ++k) {
      AppendPointLine(text, points_[k], static_cast<int>(k), Indented, decimals, width);
      if (text.size() >= kWriteBlock) {
        file.Write(text);
        text.clear();
      }
    }
    file.Write(text);
    file.Close();
  } catch (const EInOutError& error) {
    platform::ShowMessage(platform::MessageKind::kError, std::string("Error in output file:\r") + error.what());
    return false;
  }
  SetModified(false);
  return true;
}

bool TGCPList::LoadFromFile(const std::string& path) {
  if (path.empty()) return false;
  Clear();
  try {
    TReadLine reader(path);
    reader.Reset();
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
  } catch (const EReadLineError&) {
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
