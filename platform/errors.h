// Exceptions shared by every layer. Each is thrown only where its layer says and caught at the
// boundary that owns it; destructors never throw.
#pragma once

#include <stdexcept>
#include <string>

namespace lodrin {

// Root of the project's own exceptions.
class ELodrinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed create, write, seek or close of an output file: the system's code and its message text.
class EInOutError : public ELodrinError {
 public:
  EInOutError(int code, const std::string& message) : ELodrinError(message), code_(code) {}
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace lodrin
