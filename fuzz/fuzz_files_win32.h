// The helpers of fuzz_files.h for Windows, with the same names, over the standard library.
// There a file that the harness held open for writing could not be read by the code under
// test (the readers share their inputs for reading only), so every Write opens, writes and
// closes the file; the scratch folder lies in the system's temporary folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace lodrin::fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("lodrin-fuzz-" + std::to_string(random() >> 16));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate.string();
    }
    if (path_.empty()) std::abort();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The one scratch folder of the process, removed at exit.
inline const ScratchDir& Scratch() {
  static const ScratchDir dir;
  return dir;
}

// One file at a fixed path. Failures abort: they would otherwise read as findings of the code
// under test.
class ScratchFile {
 public:
  explicit ScratchFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const noexcept { return path_; }

  // Makes the file hold exactly these bytes.
  void Write(std::span<const std::uint8_t> bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::abort();
  }

  // Removes the file, when it is there.
  void Remove() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

 private:
  std::string path_;
};

// Replaces the file at path with exactly these bytes.
inline void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  ScratchFile(path).Write(bytes);
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace lodrin::fuzz
