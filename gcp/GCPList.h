// TGCPList: an ordered list of control points that owns its points, with the three optional
// header values of the GCP file, the bounds of the ground coordinates of points read from text
// lines, and the GCP text file's readers and writer.
//
// Points are created only by the list (Add copies, AddLine and the readers build them); callers
// reach them through Items and the index accessors and never free them. Every point keeps its
// address until Clear or the list's destruction. Indices are 0-based; out of range, accessors
// give nullptr, empty text or 0 and setters do nothing.
//
// Failures: SaveToFile reports an input/output failure in the window's error message box
// (platform::ShowMessage) and returns false; the readers return false for an empty path (list
// untouched) or a file that cannot be read (list cleared). Other failures (out of memory) reach
// the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gcp/GCPFormat.h"
#include "gcp/GCPWriter.h"
#include "gcp/GCPoint.h"
#include "support/StableStore.h"
#include "support/TObject.h"
#include "support/helpers.h"

namespace lodrin {

class TGCPList : public TObject {
 public:
  using ChangeEvent = std::function<void(TGCPList&)>;

  TGCPList() = default;
  ~TGCPList() override = default;

  // Values of the ";S=", ";D=" and ";P=" header lines.
  std::string HeaderS;
  std::string HeaderD;
  std::string HeaderP;
  // Bounds of MapX, MapY, MapZ over the points added by AddLine (and so by LoadFromFile).
  double MinX = kBoxStartMin;
  double MaxX = kBoxStartMax;
  double MinY = kBoxStartMin;
  double MaxY = kBoxStartMax;
  double MinZ = kBoxStartMin;
  double MaxZ = kBoxStartMax;
  // When true, SaveToFile puts three tabs before every point line.
  bool Indented = false;
  // Called with the list each time Modified is set to true.
  ChangeEvent OnChange;

  // Frees every point. Headers, bounds, Indented and Modified stay; OnChange is not called.
  virtual void Clear();
  // Appends a copy of point (Marked false; from nullptr, the empty point) and sets Modified.
  // Returns the new point's index.
  virtual int Add(const TGCPoint* point);
  // Replaces the points with those of a GCP file. True when the file was read to its end;
  // false when it could not be read (ReadError says why).
  virtual bool LoadFromFile(const std::string& path);
  // Lines "name MapX MapY MapZ"; comment lines skipped. When nothing was read, also after a
  // failure, the list gets one empty point.
  virtual bool LoadFromXYZFile(const std::string& path);
  // The first line is skipped; lines "MapY MapX MapZ ImageX ImageY", enabled, named by their
  // 0-based number among the data lines.
  virtual bool LoadFromYXZFile(const std::string& path);
  // Writes the GCP text file at path. False, with nothing written, for an empty list or path;
  // false after showing "Error in output file:\r<system message>" on an input/output failure.
  virtual bool SaveToFile(const std::string& path);
  // The same with the values written as format says (its decimals).
  bool SaveToFile(const std::string& path, const GcpFormat& format);

  int Add(const TGCPoint& point) { return Add(&point); }
  // Appends the point of one GCP text line, widens the bounds with it and sets Modified.
  void AddLine(std::string_view line);

  int Count() const noexcept { return static_cast<int>(points_.size()); }
  TGCPoint* Items(int index) noexcept { return InRange(index) ? &points_[static_cast<std::size_t>(index)] : nullptr; }
  const TGCPoint* Items(int index) const noexcept {
    return InRange(index) ? &points_[static_cast<std::size_t>(index)] : nullptr;
  }
  // The point's name; an empty text out of range. Valid until the point changes or goes.
  std::string_view PointName(int index) const;
  double PointMapX(int index) const;
  double PointMapY(int index) const;

  // Each stores the value and sets Modified, unless the index is out of range or the point
  // already holds that value.
  void SetPointName(int index, std::string_view value);
  void SetPointEnabled(int index, bool value);
  void SetPointImageX(int index, double value);
  void SetPointImageY(int index, double value);
  void SetPointMapX(int index, double value);
  void SetPointMapY(int index, double value);
  void SetPointMapZ(int index, double value);

  // Why the last LoadFromFile returned false (the line reader's reason); empty after a success.
  const std::string& ReadError() const noexcept { return read_error_; }

  bool Modified() const noexcept { return modified_; }
  // Stores the flag; setting it to true calls OnChange once, when set.
  void SetModified(bool value);

 private:
  bool InRange(int index) const noexcept { return index >= 0 && index < Count(); }
  // Shared by the XYZ and YXZ readers: yxz selects the column order and the naming.
  bool LoadColumns(const std::string& path, bool yxz);

  StableStore<TGCPoint> points_;
  bool modified_ = false;
  std::string read_error_;
};

}  // namespace lodrin
