/*
 * Keeps the control points and moves them between memory and text files. Loading clears the list,
 * then appends line by line: GCP lines through AddLine, which also widens the bounds, XYZ and YXZ
 * lines through Add and the index setters. Each append or changed value goes through SetModified,
 * so OnChange fires while a file is still loading; a completed load then resets the flag. Saving
 * hands the list to a TGCPWriter, whose list-taking Create and Append are defined here too.
 */
#include "gcp/GCPList.h"

#include <charconv>

#include "gcp/Tokenizer.h"
#include "platform/ui_hooks.h"
#include "support/RLMap.h"
#include "text/NumberText.h"

namespace lodrin {

void TGCPList::Clear() { points_.clear(); }

int TGCPList::Add(const TGCPoint* point) {
  points_.emplace_back(point);
  SetModified(true);
  return Count() - 1;
}

void TGCPList::AddLine(std::string_view line) {
  // The bounds only widen here and Clear leaves them: loading MapX 0 to 10 and then 20 to 30 ends
  // with 0 to 30, unless the caller resets them.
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

// The == test means that storing -0.0 over 0.0 changes nothing, while a NaN is never equal and
// sets Modified each time.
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
  // Stored before the call, so a handler sees Modified() as true and can reset it without being
  // called again.
  modified_ = value;
  if (value && OnChange) OnChange(*this);
}

bool TGCPList::SaveToFile(const std::string& path) { return SaveToFile(path, GcpFormat{}); }

bool TGCPList::SaveToFile(const std::string& path, const GcpFormat& format) {
  if (points_.empty() || path.empty()) return false;
  // The window's save: a failure is shown in its message box.
  TGCPWriter writer(platform::ShowMessage);
  // Close flushes the text still buffered, so a write can fail as late as there; Modified is reset
  // only after it succeeds.
  if (!writer.Create(path, *this, format) || !writer.Append(*this) || !writer.Close()) return false;
  SetModified(false);
  return true;
}

// The writer's forms that take a list, beside the list: the writer itself knows points only.
// Header lines only as a complete set of three; never indented.
bool TGCPWriter::Create(const std::string& path, const TGCPList& list, const GcpFormat& format) {
  std::string headers;
  if (!list.HeaderS.empty() && !list.HeaderD.empty() && !list.HeaderP.empty()) {
    headers.append(";S=").append(list.HeaderS).append("\r\n");
    headers.append(";D=").append(list.HeaderD).append("\r\n");
    headers.append(";P=").append(list.HeaderP).append("\r\n");
  }
  return Open(path, format, list.Indented, headers);
}

bool TGCPWriter::Append(const TGCPList& list) {
  if (state_ != State::kOpen) return false;
  try {
    // Unnamed points get the writer's running position, which carries on over further Append
    // calls.
    for (int k = 0; k < list.Count(); ++k) PutLine(list.Items(k)->Record());
  } catch (const EInOutError& error) {
    return Fail(error);
  }
  return true;
}

bool TGCPList::LoadFromFile(const std::string& path) {
  if (path.empty()) return false;
  Clear();
  read_error_.clear();
  try {
    TReadLine reader(path);
    reader.StartText();
    std::string_view line;
    std::string scratch;
    while (reader.NextLineView(line, scratch)) {
      if (line.empty()) continue;
      // Only the first character decides: ";S=1" sets HeaderS to "1" and ";S" is dropped, but the
      // same text after a leading blank becomes a point.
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
    // Points added before the error stay in the list, and the reset of Modified below is not
    // reached.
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
    reader.StartText();
    std::string line;
    if (yxz) reader.NextLine(line);  // the first line is not data
    int number = 0;
    while (reader.NextLine(line)) {
      if (line.empty() || line[0] == ';') continue;
      // The point starts empty and the setters fill it, so OnChange can see it half filled.
      const int index = Add(nullptr);
      // The tokenizer keeps its place between calls, so the order of the next() calls is the
      // column order: "10 20 5" as YXZ gives MapY 10, MapX 20, MapZ 5 and image coordinates 0.
      SetTokenText(line);
      auto next = [] { return StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0); };
      if (yxz) {
        SetPointMapY(index, next());
        SetPointMapX(index, next());
        SetPointMapZ(index, next());
        SetPointImageX(index, next());
        SetPointImageY(index, next());
        SetPointEnabled(index, true);
        // to_chars writes no terminator, so the name's length comes from its end pointer: 12 gives
        // two characters.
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
    // No return here, because the empty point below must be added after a failure too.
    ok = false;
  }
  // An XYZ list is never left empty.
  if (!yxz && points_.empty()) Add(nullptr);
  // After a failure Modified keeps what the appends above set.
  if (!ok) return false;
  SetModified(false);
  return true;
}

}  // namespace lodrin
