/*
 * Opens a file, counts its elements by type, and decodes single elements from the mapped bytes
 * into doubles. MapFile must succeed before ReadValue can find bytes, and with defer_view_ set
 * EnsureView must have succeeded too. Both keep the system's code of their last step in
 * last_error_, where 0 means success.
 */
#include "platform/portable.h"
#include "support/MapUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lodrin {

TMap::TMap(std::string fileName, ElementType elemType, std::uint8_t accessMode, bool bigEndian)
    : elem_type_(elemType), access_mode_(accessMode) {
  if (fileName.empty()) throw EMapError("No file name");
  file_name_ = std::move(fileName);
  SetBigEndian(bigEndian);
}

bool TMap::MapFile() {
  if (access_mode_ == 1 || file_name_.empty()) return false;
  int rc = file_.OpenFile(file_name_);
  last_error_ = static_cast<std::uint32_t>(rc);
  if (rc != 0) return false;
  file_size_ = file_.Size();
  const std::uint32_t size = ElementSize(elem_type_);
  // Only whole elements count: with an element size of 4, a 10-byte file has 2. A size of 0 gives
  // no elements instead of a division by zero.
  const std::uint64_t count = elem_type_ == element_type::kBit ? file_size_ * 8
                              : size == 0                      ? 0
                                                               : file_size_ / size;
  // Without the cap, 512 MiB of bits (2^32 elements) would narrow to a count of 0.
  element_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
  rc = file_.CreateMapping();
  last_error_ = static_cast<std::uint32_t>(rc);
  if (rc != 0) return false;
  last_error_ = 0;
  // With the view deferred, true means only that the mapping is ready; View() is still empty.
  return defer_view_ || EnsureView();
}

bool TMap::EnsureView() {
  // An existing view is kept, so repeated calls cost nothing and leave last_error_ alone.
  if (file_.IsMapped()) return true;
  const int rc = file_.MapView(populate_);
  last_error_ = static_cast<std::uint32_t>(rc);
  return rc == 0;
}

bool TMap::ReadValue(std::uint32_t i, double& value) const {
  value = 0.0;
  const auto view = View();
  // Computed in 64 bits so that a large element number can never wrap onto an earlier byte.
  const std::uint64_t first = elem_type_ == element_type::kBit
                                  ? i / 8u
                                  : static_cast<std::uint64_t>(i) * ElementSize(elem_type_);
  // The limit is the file's bytes, not element_count_: in the 10-byte example element 2 starts at
  // byte 8 and is still read, its missing bytes as zero.
  if (view.empty() || first >= view.size()) return false;

  // The element's bytes as stored; bytes past the end of the file read as zero.
  std::uint8_t b[4] = {0, 0, 0, 0};
  const std::size_t available = std::min<std::size_t>(4, view.size() - static_cast<std::size_t>(first));
  for (std::size_t k = 0; k < available; ++k) b[k] = std::to_integer<std::uint8_t>(view[first + k]);

  // Stored bytes 01 02 give 0x0201 (513) with native_order_ set, else 0x0102 (258).
  const auto u16 = [&] {
    return native_order_ ? static_cast<std::uint16_t>(b[0] | (b[1] << 8))
                         : static_cast<std::uint16_t>(b[1] | (b[0] << 8));
  };
  switch (elem_type_) {
    case element_type::kBit:
      // Bit 0 is the highest bit of its byte: element 10 is in byte 1, shifted right by 7 - 2 = 5.
      value = (b[0] >> (7 - i % 8)) & 1 ? 255.0 : 0.0;
      break;
    case element_type::kUnsignedByte:
      value = b[0];
      break;
    case element_type::kInt16:
      // The cast brings back the sign: 0xFFFF becomes -1, not 65535.
      value = static_cast<std::int16_t>(u16());
      break;
    case element_type::kUInt16:
      value = u16();
      break;
    case element_type::kInt32: {
      const std::uint32_t u = native_order_
                                  ? (std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                     std::uint32_t{b[3]} << 24)
                                  : (std::uint32_t{b[3]} | std::uint32_t{b[2]} << 8 | std::uint32_t{b[1]} << 16 |
                                     std::uint32_t{b[0]} << 24);
      value = static_cast<std::int32_t>(u);
      break;
    }
    case element_type::kFloat32: {
      // Always in stored (little-endian) order.
      const std::uint32_t u = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                              std::uint32_t{b[3]} << 24;
      value = static_cast<double>(BitCopy<float>(u));
      break;
    }
    default:
      value = 0.0;
      break;
  }
  return true;
}

}  // namespace lodrin
