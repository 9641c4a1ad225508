// The GCP text readers over arbitrary bytes: LoadFromFile, LoadFromXYZFile, LoadFromYXZFile
// and the point stream (with its report) read the input as a file, and SaveToFile writes what
// LoadFromFile read. Besides the sanitizers it checks what holds for every input: a non-empty
// file always reads to its end, every point comes from a non-empty line, the stream gives
// the points LoadFromFile gives (with all fields, and only MapX and MapY with and without its
// report), its report is the same whether or not it reads all fields, it counts the lines of
// more than seven fields and the line ends of CR without LF that a direct scan of the lines
// finds, a byte order mark at the start reads as a file without it, a list that was read is
// written without an error, and the written file reads back to the same names and flags.
//
// Many inputs differ only in what the reader drops (comments, blanks, CR bytes, surplus
// fields, number spellings) and read to a list met before. The written file and its reading
// depend on nothing but the list (points, headers, Indented), so the save and the
// reload run once per distinct list: a list whose fingerprint was met recently is not saved
// again. Every input still runs the three readers.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gcp/GCPList.h"
#include "gcp/GCPStream.h"
#include "platform/ui_hooks.h"
#include "support/helpers.h"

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

// The lists live for the whole run: a cleared list keeps its blocks, so an input costs no
// fresh point storage. Before each input a list is put back to the state of a new one; after
// it the points go, so that the input frees what it took (libFuzzer reruns an input that
// leaves memory behind, to look for a leak).
void Renew(lodrin::TGCPList& list) {
  list.HeaderS.clear();
  list.HeaderD.clear();
  list.HeaderP.clear();
  list.MinX = list.MinY = list.MinZ = lodrin::kBoxStartMin;
  list.MaxX = list.MaxY = list.MaxZ = lodrin::kBoxStartMax;
  list.Indented = false;
  list.OnChange = nullptr;
  list.SetModified(false);
}

template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string& out, std::string_view text) {
  Put(out, text.size());
  out.append(text);
}

// Everything SaveToFile writes from: a list with the same fingerprint writes the same file.
std::uint64_t Fingerprint(const lodrin::TGCPList& list) {
  static std::string key;
  key.clear();
  Put(key, list.Indented);
  PutText(key, list.HeaderS);
  PutText(key, list.HeaderD);
  PutText(key, list.HeaderP);
  for (int i = 0; i < list.Count(); ++i) {
    const lodrin::TGCPoint& point = *list.Items(i);
    PutText(key, point.GetName());
    Put(key, point.GetEnabled());
    for (const double value : {point.GetImageX(), point.GetImageY(), point.GetMapX(), point.GetMapY(), point.GetMapZ()}) {
      Put(key, value);
    }
  }
  const std::uint64_t hash = std::hash<std::string_view>{}(key);
  return hash != 0 ? hash : 1;  // 0 marks an empty slot
}

// Fingerprints of lists saved and read back, in a table with one slot per hash value's low
// bits: a list is saved again only when its slot holds another fingerprint.
bool SavedBefore(std::uint64_t fingerprint) {
  static std::vector<std::uint64_t> slots(std::size_t{1} << 18);
  std::uint64_t& slot = slots[fingerprint & (slots.size() - 1)];
  if (slot == fingerprint) return true;
  slot = fingerprint;
  return false;
}

// Saves a list that was read, reads the file back and checks that names and flags survive,
// except that a name starting with ';' makes an unindented line a comment; an empty name
// comes back as the point's position. A name that starts with a byte order mark (only a line
// after the first can give one) and is written at the very start of the file loses the mark,
// which the reader skips there; what remains is read as any line.
// A first name that starts with the bytes of a UTF-16 or UTF-32 mark, or names of zero bytes
// that look like UTF-16 text, make the file read as UTF-16 or be refused: nothing to compare.
void CheckSaved(lodrin::TGCPList& list, const std::string& output) {
  if (!list.SaveToFile(output) || messages != 0) std::abort();
  static lodrin::TGCPList again;
  Renew(again);
  const bool loaded = again.LoadFromFile(output);
  const std::string_view first = list.Items(0)->GetName();
  const bool wideStart = (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF")) && !list.Indented &&
                         (list.HeaderS.empty() || list.HeaderD.empty() || list.HeaderP.empty());
  if (wideStart || (!loaded && (again.ReadError().starts_with("it is UTF-") ||
                                again.ReadError().starts_with("it looks like UTF-16"))))
    return;
  if (!loaded) std::abort();
  const bool headers = !list.HeaderS.empty() && !list.HeaderD.empty() && !list.HeaderP.empty();
  int k = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const lodrin::TGCPoint& point = *list.Items(i);
    std::string_view name = point.GetName();
    if (i == 0 && !list.Indented && !headers && name.starts_with("\xEF\xBB\xBF")) {
      name.remove_prefix(3);
      if (name.empty()) {  // the line starts with its tab: its fields move up by one
        if (again.Items(k++) == nullptr) std::abort();
        continue;
      }
    }
    if (!list.Indented && !name.empty() && name[0] == ';') continue;
    char digits[16];
    if (name.empty()) name = std::string_view(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
    const lodrin::TGCPoint* back = again.Items(k++);
    if (back == nullptr || back->GetName() != name || back->GetEnabled() != point.GetEnabled()) std::abort();
  }
  if (k != again.Count()) std::abort();
  again.Clear();
}

// What the report must count, found directly: the lines of more than seven fields (runs of
// bytes other than blank and tab) among the point lines, and the CR bytes followed by a byte of
// their line other than CR. Lines as the line reader's rule makes them, after a byte order mark.
struct DirectCounts {
  std::uint64_t extraFields = 0;
  std::uint64_t crLineEnds = 0;
};
DirectCounts CountDirectly(std::span<const std::uint8_t> bytes) {
  DirectCounts counts;
  std::size_t pos = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  while (pos < bytes.size() && bytes[pos] != 26) {
    std::string line;
    for (; pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != 26; ++pos) {
      if (bytes[pos] != '\r') {
        line += static_cast<char>(bytes[pos]);
      } else if (pos + 1 < bytes.size() && bytes[pos + 1] != '\r' && bytes[pos + 1] != '\n' && bytes[pos + 1] != 26) {
        ++counts.crLineEnds;
      }
    }
    ++pos;
    if (line.empty() || line[0] == ';') continue;
    int fields = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
      const bool blank = line[k] == ' ' || line[k] == '\t';
      if (!blank && (k == 0 || line[k - 1] == ' ' || line[k - 1] == '\t')) ++fields;
    }
    counts.extraFields += fields > 7;
  }
  return counts;
}

// The points and headers of a list, to compare two reads.
bool SameList(const lodrin::TGCPList& a, const lodrin::TGCPList& b) {
  if (a.Count() != b.Count() || a.HeaderS != b.HeaderS || a.HeaderD != b.HeaderD || a.HeaderP != b.HeaderP) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const lodrin::TGCPoint& p = *a.Items(i);
    const lodrin::TGCPoint& q = *b.Items(i);
    if (p.GetName() != q.GetName() || p.GetEnabled() != q.GetEnabled()) return false;
    for (int k = 0; k < 5; ++k) {
      const double u[] = {p.GetImageX(), p.GetImageY(), p.GetMapX(), p.GetMapY(), p.GetMapZ()};
      const double v[] = {q.GetImageX(), q.GetImageY(), q.GetMapX(), q.GetMapY(), q.GetMapZ()};
      if (std::memcmp(&u[k], &v[k], sizeof(double)) != 0) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InstallHooks();
  static lodrin::fuzz::ScratchFile input(lodrin::fuzz::Scratch().File("in.gcp"));
  static const std::string output = lodrin::fuzz::Scratch().File("out.gcp");
  const std::span<const std::uint8_t> bytes(data, size);
  input.Write(bytes);
  const std::string& path = input.Path();
  const std::size_t maxPoints = MaxPoints(bytes);
  messages = 0;

  static lodrin::TGCPList list;
  Renew(list);
  list.Indented = (size % 2) != 0;
  const bool loaded = list.LoadFromFile(path);
  // Only an empty file, or one in an encoding that is not read (UTF-32, UTF-16 without its
  // mark or broken), cannot be read.
  const bool refusedEncoding = list.ReadError().starts_with("it is UTF-") || list.ReadError().starts_with("it looks like UTF-16");
  if (loaded != (size != 0) && !(size != 0 && !loaded && refusedEncoding)) std::abort();
  // UTF-16 is decoded: the direct counts below are of bytes as they stand.
  const bool wide = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  if (static_cast<std::size_t>(list.Count()) > maxPoints || list.Modified()) std::abort();

  // The stream with every field and its report: the same points in the same order.
  lodrin::GcpReadReport report;
  std::string error;
  int streamed = 0;
  const bool read = lodrin::ReadGcpPoints(
      path, true, &report,
      [&](const lodrin::ControlPoint& p, std::uint64_t, std::uint64_t) {
        const lodrin::TGCPoint* point = list.Items(streamed++);
        if (point == nullptr || point->GetName() != p.name || point->GetEnabled() != p.enabled ||
            point->GetMapX() != p.mapX || point->GetMapY() != p.mapY || point->GetMapZ() != p.mapZ)
          std::abort();
      },
      error);
  if (read != loaded || streamed != list.Count()) std::abort();
  if (read && report.Clean() != report.Text().empty()) std::abort();
  if (read && !wide) {
    const DirectCounts direct = CountDirectly(bytes);
    if (report.extraFields.count != direct.extraFields || report.crLineEnds.count != direct.crLineEnds) std::abort();
  }

  // MapX and MapY alone, with the report (as the command line reads) and without it (as the
  // window reads): the same values, and the same report as with every field.
  for (const bool reported : {true, false}) {
    lodrin::GcpReadReport partial;
    int k = 0;
    const bool again = lodrin::ReadGcpPoints(
        path, false, reported ? &partial : nullptr,
        [&](const lodrin::ControlPoint& p, std::uint64_t, std::uint64_t) {
          const lodrin::TGCPoint* point = list.Items(k++);
          if (point == nullptr || point->GetMapX() != p.mapX || point->GetMapY() != p.mapY) std::abort();
        },
        error);
    if (again != read || k != streamed) std::abort();
    if (reported && partial.Text() != report.Text()) std::abort();
  }

  // A byte order mark at the start: the file reads as the same bytes without it (unless those
  // start with a second mark, which is text of the first line and is not skipped).
  const auto markAt = [&](std::size_t at) {
    return size >= at + 3 && data[at] == 0xEF && data[at + 1] == 0xBB && data[at + 2] == 0xBF;
  };
  const bool secondWideMark = size >= 5 && ((data[3] == 0xFF && data[4] == 0xFE) || (data[3] == 0xFE && data[4] == 0xFF));
  const bool secondWideMark32 = size >= 7 && data[3] == 0 && data[4] == 0 && data[5] == 0xFE && data[6] == 0xFF;
  if (markAt(0) && !markAt(3) && !secondWideMark && !secondWideMark32) {
    static lodrin::fuzz::ScratchFile bare(lodrin::fuzz::Scratch().File("bare.gcp"));
    bare.Write(bytes.subspan(3));
    static lodrin::TGCPList withoutMark;
    Renew(withoutMark);
    withoutMark.Indented = list.Indented;
    if (withoutMark.LoadFromFile(bare.Path()) != (size > 3) || (size > 3 && !SameList(list, withoutMark))) std::abort();
    withoutMark.Clear();
  }

  if (list.Count() == 0) {
    if (list.SaveToFile(output)) std::abort();  // an empty list writes nothing
  } else if (!SavedBefore(Fingerprint(list))) {
    CheckSaved(list, output);
  }

  static lodrin::TGCPList xyz;
  Renew(xyz);
  // The column readers start their text the same way: they refuse what LoadFromFile refused.
  if (xyz.LoadFromXYZFile(path) != (size != 0 && !refusedEncoding)) std::abort();
  if (xyz.Count() < 1 || static_cast<std::size_t>(xyz.Count()) > maxPoints) std::abort();
  static lodrin::TGCPList yxz;
  Renew(yxz);
  if (yxz.LoadFromYXZFile(path) != (size != 0 && !refusedEncoding)) std::abort();
  if (static_cast<std::size_t>(yxz.Count()) > maxPoints) std::abort();
  list.Clear();
  xyz.Clear();
  yxz.Clear();
  return 0;
}
