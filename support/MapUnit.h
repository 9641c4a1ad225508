// TMap: a whole file mapped read-only, read as numbered elements of one ElementType.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/errors.h"
#include "platform/mapped_file.h"
#include "support/TObject.h"
#include "support/helpers.h"

namespace lodrin {

class EMapError : public ELodrinError {
 public:
  using ELodrinError::ELodrinError;
};

class TMap : public TObject {
 public:
  // Stores the arguments; does not open the file. An empty fileName raises EMapError.
  TMap(std::string fileName, ElementType elemType, std::uint8_t accessMode, bool bigEndian);

  // NativeOrder := not value.
  void SetBigEndian(bool value) { native_order_ = !value; }
  // Opens and maps the whole file (or, with the view deferred, prepares its mapping); false
  // with LastError set on failure. Access mode 1 and an empty name are refused without
  // touching LastError.
  bool MapFile();
  // Element i as a 64-bit float; false and 0.0 beyond the end of the file or without a view.
  bool ReadValue(std::uint32_t i, double& value) const;

  const std::string& FileName() const noexcept { return file_name_; }
  // The file's size in bytes. Kept in 64 bits, so that no part of a large file is lost.
  std::uint64_t FileSize() const noexcept { return file_size_; }
  // FileSize * 8 for bits, else FileSize / element size; capped at the 32-bit range.
  std::uint32_t ElementCount() const noexcept { return element_count_; }
  ElementType ElemType() const noexcept { return elem_type_; }
  bool NativeOrder() const noexcept { return native_order_; }
  std::uint8_t AccessMode() const noexcept { return access_mode_; }
  std::uint32_t LastError() const noexcept { return last_error_; }
  bool IsMapped() const noexcept { return file_.IsMapped(); }
  // True once the file was found shorter than when it was mapped: another program changed it
  // while it was read, and what was read is not its content (see MappedFile::Changed).
  bool FileChanged() const noexcept { return file_.Changed(); }

 protected:
  // The mapped bytes; empty before a successful MapFile (or EnsureView, with the view deferred).
  std::span<const std::byte> View() const noexcept { return file_.Bytes(); }
  // File bytes from offset copied with the system's read call (see MappedFile::ReadAt).
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> into) const noexcept { return file_.ReadAt(offset, into); }
  // Maps the view when MapFile deferred it; true once there is one, else false with LastError
  // set.
  bool EnsureView();
  // Whether the view maps every page at once; a reader that copies the file piece by piece
  // turns it off.
  bool populate_ = true;
  // Whether MapFile leaves the view to EnsureView: a reader that copies the file piece by piece
  // and needs the view only now and then. Where a view is a copy of the whole file (the web
  // build), most files are then never copied at all.
  bool defer_view_ = false;

 private:
  std::string file_name_;
  platform::MappedFile file_;
  std::uint64_t file_size_ = 0;
  std::uint32_t element_count_ = 0;
  ElementType elem_type_;
  bool native_order_ = true;
  std::uint8_t access_mode_;
  std::uint32_t last_error_ = 0;
};

}  // namespace lodrin
