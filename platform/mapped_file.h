// A read-only mapping of one whole file, in the three steps the readers report separately:
// open (shared for reading), create the mapping, map the view. Every step returns 0 or the
// system's error code of the failure. Move-only; releases what it holds in its destructor.
//
// Another program may shorten the file while it is mapped. The view is guarded: a page that
// no longer has file data behind it reads as zeros instead of ending the process, and the
// file counts as changed (Changed), as it does when ReadAt finds fewer bytes than the file had.
// A reader that meets a changed file must not report what it read as the file's content.
// (Windows lets no other program shorten or write a file opened this way: there only a short
// ReadAt can mark it changed.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lodrin::platform {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens an existing regular file for reading and takes its size. A directory or another
  // non-regular file is refused (EISDIR / EINVAL; on Win32 ERROR_ACCESS_DENIED /
  // ERROR_BAD_FILE_TYPE) without blocking.
  int OpenFile(const std::string& path);
  // Prepares the mapping of the whole file. An empty file cannot be mapped: EINVAL (on Win32
  // ERROR_FILE_INVALID).
  int CreateMapping();
  // Maps the whole file read-only; with populate, every page of it at once (for readers that
  // go through every byte of the view).
  int MapView(bool populate = true);
  // Open + CreateMapping + MapView; the code of the first failing step, or 0.
  int Map(const std::string& path);

  bool IsOpen() const noexcept { return fd_ >= 0; }
  bool HasMapping() const noexcept { return mapping_ready_; }
  bool IsMapped() const noexcept { return data_ != nullptr; }
  // The size the file system reports, valid after OpenFile.
  std::uint64_t Size() const noexcept { return size_; }
  // The mapped bytes; empty before MapView succeeded.
  std::span<const std::byte> Bytes() const noexcept {
    return data_ ? std::span<const std::byte>(data_, static_cast<std::size_t>(size_)) : std::span<const std::byte>();
  }

  // Copies file bytes from offset into `into` with the system's read call, not through the
  // view: a reader going through a large file once copies it piece by piece into a small
  // buffer faster than it touches every page of the view for the first time. Returns the
  // count copied; fewer than asked at the file's end or on a read failure. Valid after OpenFile.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> into) const noexcept;

  // True once the file was found shorter than when it was opened (see above).
  bool Changed() const noexcept;

  // Unmaps the view, drops the mapping, closes the file, in that order.
  void Release() noexcept;

 private:
  int fd_ = -1;
  void* mapping_ = nullptr;      // the mapping object, where the system has one besides the view
  int guard_ = -1;               // the view's slot among the guarded ones; -1 when unguarded
  mutable bool changed_ = false;  // a copying read came up short
  bool mapping_ready_ = false;
  const std::byte* data_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace lodrin::platform
