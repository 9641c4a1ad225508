// Test helpers: a private temporary folder removed after each test, file read/write, and a
// small builder of little- and big-endian byte fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // The full path of a name inside the folder, as a string.
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A test fixture that owns a TempDir.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string File(std::string_view name) const { return dir_.File(name); }
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, std::string_view text);

// Appends fields in a chosen byte order.
class Bytes {
 public:
  Bytes& U8(std::uint8_t v);
  Bytes& LE16(std::uint16_t v);
  Bytes& LE32(std::int32_t v);
  Bytes& BE32(std::int32_t v);
  Bytes& LEDouble(double v);
  Bytes& Text(std::string_view text);
  Bytes& Zeros(std::size_t count);
  Bytes& Append(const std::vector<std::uint8_t>& more);
  std::size_t Size() const { return data_.size(); }
  const std::vector<std::uint8_t>& Data() const { return data_; }
  operator const std::vector<std::uint8_t>&() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// The source tree, for tests that use files under examples/ or tests/data/.
std::string SourceDir();

// Whether taking a file's permissions away keeps this process from reading it: not for the
// superuser, and not on Windows, where it only makes the file read-only.
bool PermissionsStopUs();

}  // namespace lodrin::testing
