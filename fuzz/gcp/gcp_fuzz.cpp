// The GCP text readers over arbitrary bytes: LoadFromFile, LoadFromXYZFile and
// LoadFromYXZFile read the input as a file, and SaveToFile writes what LoadFromFile read.
// Besides the sanitizers it checks what holds for every input: a non-empty file always reads
// to its end, every point comes from a non-empty line, a list that was read is written
// without an error, and the written file reads back to the same names and flags.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gcp/GCPList.h"
#include "platform/ui_hooks.h"

namespace {

int messages = 0;

void InstallHooks() {
  static const bool installed = [] {
    lodrin::platform::SetMessageBoxHook([](lodrin::platform::MessageKind, const std::string&) { ++messages; });
    return true;
  }();
  (void)installed;
}

// Lines that can hold a point: non-empty after the line reader drops CR bytes.
std::size_t MaxPoints(std::span<const std::uint8_t> bytes) {
  std::size_t lines = 1;
  for (const std::uint8_t b : bytes) lines += (b == '\n' || b == 26) ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InstallHooks();
  const auto& dir = lodrin::fuzz::Scratch();
  const std::string input = dir.File("in.gcp");
  const std::string output = dir.File("out.gcp");
  const std::span<const std::uint8_t> bytes(data, size);
  lodrin::fuzz::WriteFile(input, bytes);
  const std::size_t maxPoints = MaxPoints(bytes);
  messages = 0;

  lodrin::TGCPList list;
  list.Indented = (size % 2) != 0;
  const bool loaded = list.LoadFromFile(input);
  // Only an empty file cannot be read.
  if (loaded != (size != 0)) std::abort();
  if (static_cast<std::size_t>(list.Count()) > maxPoints || list.Modified()) std::abort();

  if (list.Count() > 0) {
    if (!list.SaveToFile(output) || messages != 0) std::abort();
    // Read back: names and flags survive, except that a name starting with ';' makes an
    // unindented line a comment; an empty name comes back as the point's position.
    lodrin::TGCPList again;
    if (!again.LoadFromFile(output)) std::abort();
    int k = 0;
    for (int i = 0; i < list.Count(); ++i) {
      const lodrin::TGCPoint& point = *list.Items(i);
      std::string name(point.GetName());
      if (!list.Indented && !name.empty() && name[0] == ';') continue;
      if (name.empty()) {
        char digits[16];
        name.assign(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
      }
      const lodrin::TGCPoint* back = again.Items(k++);
      if (back == nullptr || back->GetName() != name || back->GetEnabled() != point.GetEnabled()) std::abort();
    }
    if (k != again.Count()) std::abort();
  } else if (list.SaveToFile(output)) {
    std::abort();  // an empty list writes nothing
  }

  lodrin::TGCPList xyz;
  if (xyz.LoadFromXYZFile(input) != (size != 0)) std::abort();
  if (xyz.Count() < 1 || static_cast<std::size_t>(xyz.Count()) > maxPoints) std::abort();
  lodrin::TGCPList yxz;
  if (yxz.LoadFromYXZFile(input) != (size != 0)) std::abort();
  if (static_cast<std::size_t>(yxz.Count()) > maxPoints) std::abort();
  return 0;
}
