// TGCPoint: one ground control point: a name, a use flag, a second flag (Marked), two image
// coordinates and three ground coordinates. All access goes through the virtual Get/Set pairs;
// the setters store their argument and do nothing else. The point can also be seen as seven
// text columns (name, "Yes"/"No", ImageX, ImageY, MapX, MapY, MapZ).
#pragma once

#include <string>
#include <string_view>

#include "support/TObject.h"

namespace lodrin {

class TGCPoint : public TObject {
 public:
  // The empty point: no name, disabled, not marked, all values 0.
  TGCPoint();
  // A copy of source taken through its getters, with Marked false (Marked is never copied);
  // from nullptr, the empty point.
  explicit TGCPoint(const TGCPoint* source);
  // A point read from one GCP text line: name, flag ("YES" in any letter case enables),
  // ImageX, ImageY, MapX, MapY, MapZ, separated by runs of spaces and tabs. Missing fields stay
  // empty, false or 0; fields that are not numbers read as 0; further fields are ignored.
  // Uses the shared tokenizer.
  explicit TGCPoint(std::string_view line);

  virtual const std::string& GetName() const { return name_; }
  virtual bool GetEnabled() const { return enabled_; }
  virtual bool GetMarked() const { return marked_; }
  virtual double GetImageX() const { return image_x_; }
  virtual double GetImageY() const { return image_y_; }
  virtual double GetMapX() const { return map_x_; }
  virtual double GetMapY() const { return map_y_; }
  virtual double GetMapZ() const { return map_z_; }
  virtual void SetName(std::string_view value) { name_.assign(value); }
  virtual void SetEnabled(bool value) { enabled_ = value; }
  virtual void SetMarked(bool value) { marked_ = value; }
  virtual void SetImageX(double value) { image_x_ = value; }
  virtual void SetImageY(double value) { image_y_ = value; }
  virtual void SetMapX(double value) { map_x_ = value; }
  virtual void SetMapY(double value) { map_y_ = value; }
  virtual void SetMapZ(double value) { map_z_ = value; }
  // Column 0..6 as text (values in the general form, see FormatGeneral); other indices: "".
  virtual std::string GetColumnText(int index) const;
  // Sets column 0..6 from text: the name as given, the flag from "YES" in any letter case, the
  // values through StrToFloatDefault with default 0. Other indices do nothing.
  virtual void SetColumnText(int index, std::string_view text);

 private:
  // Kept small: one list may hold tens of millions of points. Names of running numbers fit in
  // the string's own storage.
  std::string name_;
  bool enabled_ = false;
  bool marked_ = false;
  double image_x_ = 0.0;
  double image_y_ = 0.0;
  double map_x_ = 0.0;
  double map_y_ = 0.0;
  double map_z_ = 0.0;
};

// True when text, with the letters a to z upper-cased, equals "YES".
bool IsYesText(std::string_view text);

}  // namespace lodrin
