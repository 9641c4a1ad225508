// Writes the benchmark inputs: a PolyLineZ shape file set, a Point shape file set, a GCP file
// and the same GCP points as CSV (for ogr2ogr). All coordinates are whole millimetres k/1000.0,
// so every tool that prints them with three decimals must produce the same text.
//
//   gen OUTDIR LINE_RECORDS POINT_RECORDS GCP_LINES [SEED]
//
// Files: OUTDIR/lines.shp+.shx (LINE_RECORDS records of 100 vertices, 1 or 2 parts, with M),
// OUTDIR/points.shp+.shx, OUTDIR/survey.gcp, OUTDIR/survey.csv (+ .csvt). The output is deterministic.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Fixes the size of every line record: it sizes the arrays in Line and enters both byte counts in
// WriteLines. Only the number of parts makes record lengths differ.
constexpr int kVerticesPerRecord = 100;

struct Rng {  // splitmix64: small, fast, reproducible everywhere
  std::uint64_t state;
  std::uint64_t Next() {
    // The state moves by a fixed odd step and wraps at 64 bits, so equal seeds replay equal
    // sequences. The two-pass writers below depend on that.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  std::int64_t Range(std::int64_t lo, std::int64_t hi) {
    // Both ends count, so Range(0, 3) takes Next() % 4. hi must not be below lo.
    return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

// Coordinates stay integers until this one division, so each double is the nearest one to its
// three-decimal value and no rounding error builds up along a line.
double Milli(std::int64_t k) { return static_cast<double>(k) / 1000.0; }

// Writes collect in buffer_ and reach the file through Flush, at about 1 MiB or in Close. Close
// must be called on success, since only it writes the remainder and reports a failed close.
class Out {  // buffered binary/text output that fails loudly
 public:
  explicit Out(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
    buffer_.reserve(1 << 20);
  }
  // A copy would hold the same FILE and close it a second time.
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  // Reached with an open file only when an exception unwinds. It releases the handle without
  // flushing, so buffered bytes are dropped and the file stays incomplete.
  ~Out() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    if (buffer_.size() >= (1 << 20)) Flush();
  }
  void Text(const std::string& s) { Bytes(s.data(), s.size()); }
  // Shifts make the byte order independent of the host: 9994 is 0x270A and goes out as 00 00 27
  // 0A.
  void BE32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
    Bytes(b, 4);
  }
  void LE32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    Bytes(b, 4);
  }
  // The bits are copied into an integer first so that shifts can order them: 1.0 is
  // 0x3FF0000000000000 and goes out as six zero bytes, then F0 3F.
  void LEDouble(double d) {
    std::uint64_t u = 0;
    std::memcpy(&u, &d, 8);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    Bytes(b, 8);
  }
  void Close() {
    Flush();
    // The C library may still hold data, so a full disk can show up only here. The stream is gone
    // even when fclose fails, hence file_ is cleared before the throw to keep the destructor from
    // closing it again.
    if (std::fclose(file_) != 0) {
      file_ = nullptr;
      throw std::runtime_error("cannot close " + path_);
    }
    file_ = nullptr;
  }

 private:
  void Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      throw std::runtime_error("cannot write " + path_);
    buffer_.clear();
  }
  std::string path_;
  std::FILE* file_;
  std::vector<char> buffer_;
};

struct Box {
  // The limits start reversed, so the first Add sets both ends. A box that received nothing keeps
  // these values, which is why the writers replace it with zeros for an empty file.
  double xmin = 1e308, ymin = 1e308, xmax = -1e308, ymax = -1e308;
  double zmin = 1e308, zmax = -1e308;
  void Add(double x, double y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
  }
  void AddZ(double z) {
    zmin = std::min(zmin, z);
    zmax = std::max(zmax, z);
  }
};

// The 100-byte header shared by main and index file; length in bytes.
void WriteHeader(Out& out, std::int64_t lengthBytes, std::int32_t type, const Box& box, bool withZ) {
  // The format counts lengths in 16-bit words held in a signed 32-bit field, which caps a file at
  // just under 4 GiB, or roughly 1.3 million line records.
  if (lengthBytes / 2 > INT32_MAX) throw std::runtime_error("file too large for the shape format");
  out.BE32(9994);
  for (int i = 0; i < 5; ++i) out.BE32(0);
  out.BE32(static_cast<std::int32_t>(lengthBytes / 2));
  out.LE32(1000);
  out.LE32(type);
  out.LEDouble(box.xmin);
  out.LEDouble(box.ymin);
  out.LEDouble(box.xmax);
  out.LEDouble(box.ymax);
  // A box of plain points never saw AddZ and still holds 1e308, so zeros are written instead.
  out.LEDouble(withZ ? box.zmin : 0.0);
  out.LEDouble(withZ ? box.zmax : 0.0);
  out.LEDouble(0.0);  // M range: every measure is 0
  out.LEDouble(0.0);
}

struct Line {
  int parts;
  int split;  // first vertex of the second part
  std::array<std::int64_t, kVerticesPerRecord> x, y, z;
};

// Every call draws the same number of random values, since split is drawn even for a line of one
// part. Coordinates are a random walk in millimetres.
Line MakeLine(Rng& rng) {
  Line line{};
  line.parts = rng.Range(0, 3) == 0 ? 2 : 1;
  line.split = static_cast<int>(rng.Range(1, kVerticesPerRecord - 1));
  std::int64_t x = 512345678 + rng.Range(-20000000, 20000000);
  std::int64_t y = 6123456789 + rng.Range(-20000000, 20000000);
  std::int64_t z = rng.Range(100000, 300000);
  for (int i = 0; i < kVerticesPerRecord; ++i) {
    // The vertex is stored before the step, so vertex 0 is the start point.
    line.x[static_cast<std::size_t>(i)] = x;
    line.y[static_cast<std::size_t>(i)] = y;
    line.z[static_cast<std::size_t>(i)] = z;
    x += rng.Range(-5000, 5000);
    y += rng.Range(-5000, 5000);
    z = std::clamp<std::int64_t>(z + rng.Range(-400, 400), 100000, 300000);
  }
  return line;
}

void WriteLines(const std::string& dir, int records, std::uint64_t seed) {
  // First pass: the header box and the record sizes; the generator is cheap, so run it twice.
  Box all;
  // 64 bits wide, so that an oversized total reaches the check in WriteHeader without wrapping.
  std::int64_t mainBytes = 100;
  {
    Rng rng{seed};
    for (int r = 0; r < records; ++r) {
      const Line line = MakeLine(rng);
      for (int i = 0; i < kVerticesPerRecord; ++i) {
        const auto k = static_cast<std::size_t>(i);
        all.Add(Milli(line.x[k]), Milli(line.y[k]));
        all.AddZ(Milli(line.z[k]));
      }
      // Record header, fixed fields with the box, part starts, then X, Y, Z and M for each vertex,
      // and the Z and M ranges. One part gives 8 + 44 + 4 + 3200 + 32 = 3288 bytes, two parts
      // 3292.
      mainBytes += 8 + 44 + 4 * line.parts + 32 * kVerticesPerRecord + 32;
    }
  }
  if (records == 0) all = Box{0, 0, 0, 0, 0, 0};
  Out shp(dir + "/lines.shp");
  Out shx(dir + "/lines.shx");
  WriteHeader(shp, mainBytes, 13, all, true);
  WriteHeader(shx, 100 + 8 * static_cast<std::int64_t>(records), 13, all, true);
  Rng rng{seed};
  std::int64_t offset = 100;
  for (int r = 0; r < records; ++r) {
    const Line line = MakeLine(rng);
    const int n = kVerticesPerRecord;
    const std::int32_t contentBytes = 44 + 4 * line.parts + 32 * n + 32;
    // Index entries count 16-bit words too: the first record starts at 100 / 2 = 50. The cast fits
    // because WriteHeader has already checked the whole length.
    shx.BE32(static_cast<std::int32_t>(offset / 2));
    shx.BE32(contentBytes / 2);
    shp.BE32(r + 1);
    shp.BE32(contentBytes / 2);
    Box box;
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      box.Add(Milli(line.x[k]), Milli(line.y[k]));
      box.AddZ(Milli(line.z[k]));
    }
    shp.LE32(13);
    shp.LEDouble(box.xmin);
    shp.LEDouble(box.ymin);
    shp.LEDouble(box.xmax);
    shp.LEDouble(box.ymax);
    shp.LE32(line.parts);
    shp.LE32(n);
    // Part starts are vertex indexes. The first is 0, and the second is written only for two
    // parts, matching the 4 * parts in contentBytes.
    shp.LE32(0);
    if (line.parts == 2) shp.LE32(line.split);
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      shp.LEDouble(Milli(line.x[k]));
      shp.LEDouble(Milli(line.y[k]));
    }
    shp.LEDouble(box.zmin);
    shp.LEDouble(box.zmax);
    for (int i = 0; i < n; ++i) shp.LEDouble(Milli(line.z[static_cast<std::size_t>(i)]));
    shp.LEDouble(0.0);  // Mmin, Mmax, then the measures
    shp.LEDouble(0.0);
    for (int i = 0; i < n; ++i) shp.LEDouble(0.0);
    offset += 8 + contentBytes;
  }
  // Both passes compute record sizes separately. A difference means the header written earlier
  // holds a wrong length. This compares computed sizes, not bytes written.
  if (offset != mainBytes) throw std::runtime_error("internal error: main file length");
  shp.Close();
  shx.Close();
}

struct Survey {
  std::int64_t x, y;
};

// Braces evaluate their items left to right, so x is drawn before y with every compiler. As
// function arguments the order would be unspecified.
Survey MakeSurveyPoint(Rng& rng) {
  return {512345678 + rng.Range(-30000000, 30000000), 6123456789 + rng.Range(-30000000, 30000000)};
}

// The length follows from the count alone, so the first pass is needed only for the box. Each
// record takes 8 + 20 = 28 bytes.
void WritePoints(const std::string& dir, int count, std::uint64_t seed) {
  Box all;
  {
    Rng rng{seed};
    for (int i = 0; i < count; ++i) {
      const Survey p = MakeSurveyPoint(rng);
      all.Add(Milli(p.x), Milli(p.y));
    }
  }
  if (count == 0) all = Box{0, 0, 0, 0, 0, 0};
  Out shp(dir + "/points.shp");
  Out shx(dir + "/points.shx");
  WriteHeader(shp, 100 + 28 * static_cast<std::int64_t>(count), 1, all, false);
  WriteHeader(shx, 100 + 8 * static_cast<std::int64_t>(count), 1, all, false);
  Rng rng{seed};
  for (int i = 0; i < count; ++i) {
    const Survey p = MakeSurveyPoint(rng);
    // Offsets in words: 100 / 2 for the header and 28 / 2 per record, so i = 2 gives 78, which is
    // byte 156.
    shx.BE32(50 + 14 * i);
    shx.BE32(10);
    shp.BE32(i + 1);
    shp.BE32(10);
    shp.LE32(1);
    shp.LEDouble(Milli(p.x));
    shp.LEDouble(Milli(p.y));
  }
  shp.Close();
  shx.Close();
}

// k/1000 with three decimals, exactly as printf("%.3f", k / 1000.0) writes it.
std::string MilliText(std::int64_t k) {
  std::string s = k < 0 ? "-" : "";
  // The sign is kept apart from the digits, as the whole part of a small negative number is 0: -7
  // becomes "-" + "0" + "." + "007".
  const std::uint64_t u = k < 0 ? static_cast<std::uint64_t>(-k) : static_cast<std::uint64_t>(k);
  char frac[4];
  std::snprintf(frac, sizeof frac, "%03u", static_cast<unsigned>(u % 1000));
  return s + std::to_string(u / 1000) + "." + frac;
}

// Pads on the left like %10.3f and never cuts: "6123456.789" has 11 characters and stays whole.
std::string Width10(const std::string& s) { return s.size() >= 10 ? s : std::string(10 - s.size(), ' ') + s; }

void WriteGcp(const std::string& dir, int count, std::uint64_t seed) {
  Out gcp(dir + "/survey.gcp");
  Out csv(dir + "/survey.csv");
  csv.Text("NAME,X,Y\r\n");
  Rng rng{seed};
  for (int i = 0; i < count; ++i) {
    const Survey p = MakeSurveyPoint(rng);
    // Separate declarators are evaluated in order, so the draws stay reproducible.
    const std::int64_t ix = rng.Range(0, 12000000), iy = rng.Range(-9000000, 0), z = rng.Range(100000, 300000);
    const std::string x = MilliText(p.x), y = MilliText(p.y);
    gcp.Text("S" + std::to_string(100000 + i) + "\tYes\t" + Width10(MilliText(ix)) + "\t" + Width10(MilliText(iy)) +
             "\t" + Width10(x) + "\t" + Width10(y) + "\t" + Width10(MilliText(z)) + "\r\n");
    // The CSV carries what reaches a point shape file: the record number and X, Y.
    csv.Text(std::to_string(i + 1) + "," + x + "," + y + "\r\n");
  }
  gcp.Close();
  csv.Close();
  // Column types for GDAL's CSV driver, so that its NAME field is C(9) like ours.
  Out csvt(dir + "/survey.csvt");
  csvt.Text("String(9),Real,Real\r\n");
  csvt.Close();
}

int ParseCount(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Rejects empty text, trailing characters and negatives. The upper limit also keeps 50 + 14 * i
  // in WritePoints within an int.
  if (end == text || *end != '\0' || v < 0 || v > 50000000) throw std::runtime_error(std::string("bad count: ") + text);
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s OUTDIR LINE_RECORDS POINT_RECORDS GCP_LINES [SEED]\n", argv[0]);
    return 2;
  }
  try {
    // The folder must exist already, as fopen creates only the files.
    const std::string dir = argv[1];
    const std::uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 20240611;
    // Each count is parsed just before its writer runs, so a bad later count is reported after the
    // earlier files are written. The shifted seeds give each data set its own sequence.
    WriteLines(dir, ParseCount(argv[2]), seed);
    WritePoints(dir, ParseCount(argv[3]), seed + 1);
    WriteGcp(dir, ParseCount(argv[4]), seed + 2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
