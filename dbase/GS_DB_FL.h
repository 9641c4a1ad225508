// Field accessors of a GS_dBase_DB table. An accessor owns nothing: it refers to one
// descriptor of the table's Fields and to the table's RecordBuffer from the field's first byte
// to the end of the record, both of which must outlive its use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dbase/GS_DBASE.h"
#include "support/TObject.h"

namespace lodrin {

class GS_dBase_FL : public TObject {
 public:
  // fieldData runs from the field's first byte to the end of the record buffer, so that a
  // descriptor longer than the rest of the record can never reach past the buffer.
  GS_dBase_FL(const FieldDescriptor& descriptor, std::span<std::byte> fieldData) noexcept
      : descriptor_(&descriptor), field_data_(fieldData) {}

  const FieldDescriptor& Descriptor() const noexcept { return *descriptor_; }
  std::span<std::byte> FieldData() const noexcept { return field_data_; }
  // The field's number counted from 1; set by the user, never read by the accessors.
  std::int32_t FieldNo() const noexcept { return field_no_; }
  void SetFieldNo(std::int32_t fieldNo) noexcept { field_no_ = fieldNo; }

 private:
  const FieldDescriptor* descriptor_;
  std::span<std::byte> field_data_;
  std::int32_t field_no_ = 0;
};

// A character field.
class GS_dBase_FL_C : public GS_dBase_FL {
 public:
  using GS_dBase_FL::GS_dBase_FL;

  // Fills the field with spaces and copies the first min(text length, field length) bytes of
  // text into it, byte for byte. The field length is the descriptor's length byte, clamped to
  // the bytes left in the record buffer. Cannot fail.
  void PutString(std::string_view text) noexcept;
};

}  // namespace lodrin
