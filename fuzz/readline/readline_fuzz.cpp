// The line reader over arbitrary bytes: every line must come from inside the file, and the
// end signal must come after at most one call per byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/RLMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // tmpfs keeps the per-input file cheap.
  char path[] = "/dev/shm/lodrin-fuzz-readline-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    ::unlink(path);
    return 0;
  }
  ::close(fd);
  try {
    lodrin::TReadLine reader(path);
    std::string line;
    std::size_t total = 0;
    std::size_t calls = 0;
    while (reader.NextLine(line)) {
      total += line.size();
      if (total > size || ++calls > size + 1) std::abort();
    }
    reader.Reset();
    std::uint8_t c = 0;
    for (std::size_t i = 0; i <= size; ++i) reader.ReadChar(c);
    if (c != 26) std::abort();
  } catch (const lodrin::EReadLineError&) {
    if (size != 0) std::abort();  // only an empty file cannot be read
  }
  ::unlink(path);
  return 0;
}
