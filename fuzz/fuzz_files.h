// Files for the fuzz targets: one private folder per process on tmpfs (/dev/shm when it
// exists), reused by every input. The files an input is written to stay open for the whole
// run, so that writing an input costs a positioned write (and a truncation when it shrinks)
// instead of a path lookup, a new file and a close.
#pragma once

#ifdef _WIN32
#include "fuzz/fuzz_files_win32.h"
#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace lodrin::fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/lodrin-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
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

// One file at a fixed path, kept open between inputs. Write replaces its content in place;
// when the file is no longer there under its name (removed or replaced by the code under
// test, or by Remove), it is created again. Failures abort: a full /dev/shm would otherwise
// read as a finding of the code under test.
class ScratchFile {
 public:
  explicit ScratchFile(std::string path) : path_(std::move(path)) {}
  ~ScratchFile() { Close(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const noexcept { return path_; }

  // Makes the file hold exactly these bytes.
  void Write(std::span<const std::uint8_t> bytes) {
    struct stat st{};
    // Still linked under its name? A removed or replaced file has no link left.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || st.st_nlink == 0)) Close();
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd_ < 0) std::abort();
      st.st_size = 0;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    if (static_cast<std::uint64_t>(st.st_size) > bytes.size() && ::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
      std::abort();
    }
  }

  // Removes the file, when it is there.
  void Remove() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    Close();
  }

 private:
  void Close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
};

// Replaces the file at path with exactly these bytes, through a ScratchFile kept per path
// (a target writes a handful of fixed paths).
inline void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  static std::vector<std::unique_ptr<ScratchFile>> files;
  for (const auto& file : files) {
    if (file->Path() == path) {
      file->Write(bytes);
      return;
    }
  }
  files.push_back(std::make_unique<ScratchFile>(path));
  files.back()->Write(bytes);
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(done + 4096);  // grown meanwhile, or size unknown
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  ::close(fd);
  return bytes;
}

inline std::uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace lodrin::fuzz

#endif  // _WIN32
