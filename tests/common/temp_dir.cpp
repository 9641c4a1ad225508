/*
 * Helpers for tests that need real files: a temporary folder tied to an object's lifetime,
 * whole-file reads and writes, and a builder of byte fixtures. A folder is created by the
 * constructor and emptied and deleted by the destructor, so paths in it are good only while the
 * object lives. The builder's appending methods add to the end of one vector and return the
 * builder, so chained calls lay the fields out in call order.
 */
#include "tests/common/temp_dir.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace lodrin::testing {

// A folder of a random name, created only when no folder of that name exists yet (so never
// one that another test or run holds), with the standard library alone.
TempDir::TempDir() {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // The shift leaves 48 random bits, which are the 12 hex digits of the format; with the 12
    // characters of prefix and the terminator the name takes 25 of the 32 bytes.
    std::snprintf(name, sizeof name, "lodrin-test-%012llx", static_cast<unsigned long long>(random() >> 16));
    std::error_code ec;
    if (std::filesystem::create_directory(base / name, ec)) {
      path_ = base / name;
      return;
    }
    // A folder that already exists gives false with ec clear, and the loop tries another name. An
    // error, such as a missing base folder, would come back with every name, so it ends the search
    // at once.
    if (ec) throw std::runtime_error("cannot create a folder in " + base.string() + ": " + ec.message());
  }
  throw std::runtime_error("no free folder name in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may remove write permission from a folder; give it back so the folder can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, and so does permissions: without the second test a link to a
    // folder elsewhere would have its target's mode changed. The mode is set before increment
    // steps into the folder, which needs it to list the contents.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  // Errors go into ec because an exception leaving a destructor would end the test process.
  std::filesystem::remove_all(path_, ec);
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

Bytes& Bytes::U8(std::uint8_t v) {
  data_.push_back(v);
  return *this;
}
Bytes& Bytes::LE16(std::uint16_t v) {
  data_.push_back(static_cast<std::uint8_t>(v));
  data_.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}
// The cast to unsigned keeps the two's complement bits, so -2 is appended as FE FF FF FF.
Bytes& Bytes::LE32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) data_.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  return *this;
}
// Highest byte first: 9994 is 0x270A and becomes 00 00 27 0A.
Bytes& Bytes::BE32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 3; k >= 0; --k) data_.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  return *this;
}
Bytes& Bytes::LEDouble(double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (int k = 0; k < 8; ++k) data_.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  return *this;
}
Bytes& Bytes::Text(std::string_view text) {
  data_.insert(data_.end(), text.begin(), text.end());
  return *this;
}
Bytes& Bytes::Zeros(std::size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}
// The argument must not be this builder's own Data(), since a vector can't insert a range of
// itself.
Bytes& Bytes::Append(const std::vector<std::uint8_t>& more) {
  data_.insert(data_.end(), more.begin(), more.end());
  return *this;
}

std::string SourceDir() {
  // A variable that is set but empty still wins over the built-in default.
  const char* dir = std::getenv("LODRIN_SOURCE_DIR");
  return dir ? dir : LODRIN_SOURCE_DIR_DEFAULT;
}

bool PermissionsStopUs() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() != 0;
#endif
}

}  // namespace lodrin::testing
