// A buffered text output file. Bytes are written exactly as given (the caller writes CR LF);
// a failed create, write or close raises EInOutError with the system's code and message.
// The file appears under its name only when Close succeeds (see ReplacementFile); a file
// that fails or is never closed leaves nothing, and an earlier file of that name stays.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_file.h"
#include "platform/replace_file.h"

namespace lodrin::platform {

class TextOutFile {
 public:
  TextOutFile() = default;
  ~TextOutFile() { Discard(); }  // an unclosed file is dropped
  TextOutFile(const TextOutFile&) = delete;
  TextOutFile& operator=(const TextOutFile&) = delete;

  // Creates the file, replacing any file of that name.
  void Create(const std::string& path);
  void Write(std::string_view text);
  // Writes out what is buffered, closes the file and puts it in place.
  void Close();
  // Drops the file: closes and removes what was written; an earlier file stays.
  void Discard() noexcept;

 private:
  ByteFile file_;
  ReplacementFile replacement_;
};

}  // namespace lodrin::platform
