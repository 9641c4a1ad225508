// A buffered text output file. Bytes are written exactly as given (the caller writes CR LF);
// a failed create, write or close raises EInOutError with the system's code and message.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_file.h"

namespace lodrin::platform {

class TextOutFile {
 public:
  TextOutFile() = default;
  ~TextOutFile() = default;  // an unclosed file is closed quietly
  TextOutFile(const TextOutFile&) = delete;
  TextOutFile& operator=(const TextOutFile&) = delete;

  // Creates the file, replacing any file of that name.
  void Create(const std::string& path);
  void Write(std::string_view text);
  // Writes out what is buffered and closes the file.
  void Close();

 private:
  ByteFile file_;
};

}  // namespace lodrin::platform
