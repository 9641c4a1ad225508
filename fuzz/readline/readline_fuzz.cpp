// The line reader over arbitrary bytes: every line must come from inside the file, and the
// end signal must come after at most one call per byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_files.h"
#include "support/RLMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One file on tmpfs, kept open and rewritten in place for every input.
  static lodrin::fuzz::ScratchFile file(lodrin::fuzz::Scratch().File("in.txt"));
  file.Write({data, size});
  try {
    lodrin::TReadLine reader(file.Path());
    static std::string line;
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
  return 0;
}
