// The parts of MappedFile that are the same on every system.
#include "platform/mapped_file.h"

#include <utility>

namespace lodrin::platform {

MappedFile::~MappedFile() { Release(); }

// Each field of other goes back to its default (fd_ and guard_ -1, pointers null), so two objects
// never release one descriptor or view.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      guard_(std::exchange(other.guard_, -1)),
      changed_(std::exchange(other.changed_, false)),
      mapping_ready_(std::exchange(other.mapping_ready_, false)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  // Without this test a self-move would release the file it should keep.
  if (this != &other) {
    // Must come before the fields are overwritten, or the old descriptor and view would leak.
    Release();
    fd_ = std::exchange(other.fd_, -1);
    mapping_ = std::exchange(other.mapping_, nullptr);
    guard_ = std::exchange(other.guard_, -1);
    changed_ = std::exchange(other.changed_, false);
    mapping_ready_ = std::exchange(other.mapping_ready_, false);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

int MappedFile::Map(const std::string& path) {
  if (int rc = OpenFile(path)) return rc;
  // Map itself undoes nothing when this or the next step fails; cleanup is left to Release.
  if (int rc = CreateMapping()) return rc;
  return MapView();
}

}  // namespace lodrin::platform
