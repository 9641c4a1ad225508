/*
 * Builds a control point from nothing, another point, a record or a text line, and converts its
 * seven columns to and from text. The other constructors first run the default one, so a value
 * that is not supplied stays empty, false or 0. Reading a line uses the tokenizer's shared state,
 * so nothing else may take tokens while it runs.
 */
#include "gcp/GCPoint.h"

#include <typeinfo>

#include "gcp/Tokenizer.h"
#include "text/NumberText.h"

namespace lodrin {

// The length test comes first: it keeps the indexing in range and refuses "yes " with a trailing
// blank.
bool IsYesText(std::string_view text) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return text.size() == 3 && upper(text[0]) == 'Y' && upper(text[1]) == 'E' && upper(text[2]) == 'S';
}

TGCPoint::TGCPoint() {
  SetName({});
  SetEnabled(false);
  SetImageX(0.0);
  SetImageY(0.0);
  SetMapX(0.0);
  SetMapY(0.0);
  SetMapZ(0.0);
}

TGCPoint::TGCPoint(const TGCPoint* source) : TGCPoint() {
  if (source == nullptr) return;
  // The exact type is tested because a derived source may override its getters, so its fields need
  // not be what it reports.
  if (typeid(*source) == typeid(TGCPoint)) {
    // A plain point: its getters return its fields, so they are copied directly.
    name_ = source->name_;
    enabled_ = source->enabled_;
    image_x_ = source->image_x_;
    image_y_ = source->image_y_;
    map_x_ = source->map_x_;
    map_y_ = source->map_y_;
    map_z_ = source->map_z_;
    return;
  }
  SetName(source->GetName());
  SetEnabled(source->GetEnabled());
  SetImageX(source->GetImageX());
  SetImageY(source->GetImageY());
  SetMapX(source->GetMapX());
  SetMapY(source->GetMapY());
  SetMapZ(source->GetMapZ());
}

TGCPoint::TGCPoint(const ControlPoint& record) : TGCPoint() {
  SetName(record.name);
  SetEnabled(record.enabled);
  SetImageX(record.imageX);
  SetImageY(record.imageY);
  SetMapX(record.mapX);
  SetMapY(record.mapY);
  SetMapZ(record.mapZ);
}

ControlPoint TGCPoint::Record() const {
  return {GetName(), GetEnabled(), GetImageX(), GetImageY(), GetMapX(), GetMapY(), GetMapZ(), std::nullopt};
}

TGCPoint::TGCPoint(std::string_view line) : TGCPoint() {
  SetTokenText(line);
  // Tokens are views into the tokenizer's text; nothing is copied but the name.
  SetName(detail::NextTokenView(kGcpDelimiters));
  // Each call takes the next token, so the order of these statements is the column order: "P1 yes
  // 10 20" gives ImageX 10, ImageY 20 and 0 for the three map values.
  SetEnabled(IsYesText(detail::NextTokenView(kGcpDelimiters)));
  SetImageX(StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0));
  SetImageY(StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0));
  SetMapX(StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0));
  SetMapY(StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0));
  SetMapZ(StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0));
}

// Values are rounded to 15 significant digits, so setting a column from its own text can change
// the last bits.
std::string TGCPoint::GetColumnText(int index) const {
  switch (index) {
    case 0: return std::string(GetName());
    case 1: return GetEnabled() ? "Yes" : "No";
    case 2: return FormatGeneral(GetImageX());
    case 3: return FormatGeneral(GetImageY());
    case 4: return FormatGeneral(GetMapX());
    case 5: return FormatGeneral(GetMapY());
    case 6: return FormatGeneral(GetMapZ());
    default: return {};
  }
}

// Text that is no number stores 0 over the old value.
void TGCPoint::SetColumnText(int index, std::string_view text) {
  switch (index) {
    case 0: SetName(text); break;
    case 1: SetEnabled(IsYesText(text)); break;
    case 2: SetImageX(StrToFloatDefault(text, 0.0)); break;
    case 3: SetImageY(StrToFloatDefault(text, 0.0)); break;
    case 4: SetMapX(StrToFloatDefault(text, 0.0)); break;
    case 5: SetMapY(StrToFloatDefault(text, 0.0)); break;
    case 6: SetMapZ(StrToFloatDefault(text, 0.0)); break;
    default: break;
  }
}

}  // namespace lodrin
