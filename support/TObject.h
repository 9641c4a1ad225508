// The common root of the system's classes: a virtual destructor, no copying.
#pragma once

namespace lodrin {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

}  // namespace lodrin
