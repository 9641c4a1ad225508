// TGCPoint: one ground control point: a name, a use flag, a second flag (Marked), two image
// coordinates and three ground coordinates. All access goes through the virtual Get/Set pairs;
// the setters store their argument and do nothing else. The point can also be seen as seven
// text columns (name, "Yes"/"No", ImageX, ImageY, MapX, MapY, MapZ).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/portable.h"
#include "support/ControlPoint.h"
#include "support/TObject.h"

namespace lodrin {

namespace detail {

// The byte string of a point's name in 14 bytes: up to 10 bytes stand inline (the running
// numbers a shape file's vertices get), longer names live on the heap. Keeps a point at 64
// bytes, which matters for lists of tens of millions of points.
class CompactName {
 public:
  CompactName() = default;
  CompactName(const CompactName& other) { *this = other; }
  CompactName& operator=(const CompactName& other) {
    if (this == &other) return *this;
    const std::uint32_t n = other.size();
    if (n > kInline) {
      assign(other.view());
    } else {
      // An inline name is its bytes, copied in the same pieces as assign stored them (so a
      // name set just before is read straight back from the store buffer).
      release();
      CopyInline(bytes_, other.bytes_, n);
      set_size(n);
    }
    return *this;
  }
  ~CompactName() { release(); }

  // text may view this name itself.
  void assign(std::string_view text) {
    const std::size_t n = text.size();
    if (n > UINT32_MAX) throw std::length_error("name too long");
    if (n > kInline) {
      auto heap = UninitializedArray<char>(n);
      std::memcpy(heap.get(), text.data(), n);
      release();
      char* owned = heap.release();
      std::memcpy(bytes_, &owned, sizeof owned);
    } else if (size() > kInline) {
      // Leaving heap storage that text may view: copied before the storage goes.
      char copy[kInline];
      CopyInline(copy, text.data(), n);
      release();
      CopyInline(bytes_, copy, n);
    } else if (Overlaps(text)) {
      std::memmove(bytes_, text.data(), n);
    } else {
      // Short names (the running numbers of converted vertices) by fixed-size moves.
      CopyInline(bytes_, text.data(), n);
    }
    set_size(static_cast<std::uint32_t>(n));
  }
  std::string_view view() const noexcept { return {data(), size()}; }

 private:
  static constexpr std::size_t kInline = 10;
  // Byte arrays only, so the name needs no alignment and packs next to the point's flags.
  std::uint32_t size() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, size_, sizeof n);
    return n;
  }
  void set_size(std::uint32_t n) noexcept { std::memcpy(size_, &n, sizeof n); }
  const char* data() const noexcept {
    if (size() <= kInline) return bytes_;
    const char* heap;
    std::memcpy(&heap, bytes_, sizeof heap);
    return heap;
  }
  bool Overlaps(std::string_view text) const noexcept {
    const std::less<const char*> before;
    return !text.empty() && before(text.data(), bytes_ + kInline) && before(bytes_, text.data() + text.size());
  }
  // Copies n <= kInline bytes into the kInline bytes at `to` with fixed-size moves. Up to 8
  // bytes go in one store, so that a reader taking them right after (the writer of a file
  // line) reads them straight from that store instead of waiting for two to be merged.
  static void CopyInline(char* to, const char* from, std::size_t n) noexcept {
    static_assert(kInline <= 16 && kInline >= 8);
    if (n > 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        // The two pieces overlap in equal bytes, so or-ing them gives the text.
        const std::uint64_t text = head | (std::uint64_t{tail} << (8 * (n - 4)));
        std::memcpy(to, &text, 8);
      } else {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
      }
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
  void release() noexcept {
    if (size() > kInline) delete[] data();
    set_size(0);
  }

  char size_[4] = {};
  char bytes_[kInline] = {};
};
static_assert(sizeof(CompactName) == 14 && alignof(CompactName) == 1);

}  // namespace detail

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
  // A point holding the record's values, set through the setters; Marked false.
  explicit TGCPoint(const ControlPoint& record);

  // The point's values as a record, taken through the getters; its name views this point's
  // name and is valid as long as GetName's view.
  ControlPoint Record() const;

  // A view of the name, valid until the name changes or the point goes.
  virtual std::string_view GetName() const { return name_.view(); }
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
  // Kept small (64 bytes): one list may hold tens of millions of points.
  detail::CompactName name_;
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

static_assert(sizeof(TGCPoint) == 64);

}  // namespace lodrin
