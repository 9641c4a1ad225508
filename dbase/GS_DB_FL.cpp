#include "dbase/GS_DB_FL.h"

#include <algorithm>
#include <cstring>

namespace lodrin {

void GS_dBase_FL_C::PutString(std::string_view text) noexcept {
  const std::span<std::byte> data = FieldData();
  // A descriptor whose length reaches past the record (only a damaged definition does that)
  // is cut at the record's end rather than trusted.
  const std::size_t length = std::min<std::size_t>(Descriptor().Length(), data.size());
  std::fill_n(data.begin(), length, std::byte{' '});
  const std::size_t count = std::min(text.size(), length);
  if (count > 0) std::memcpy(data.data(), text.data(), count);
}

}  // namespace lodrin
