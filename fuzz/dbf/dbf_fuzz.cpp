// Reading an existing dBase table: the input is the .dbf. The target opens it with DbfTable,
// looks a name up and reads the deletion flag and every value of every record, as the
// name-field lookup of the shape conversion does. Beside the sanitizers it checks that a refused
// table leaves nothing behind, that every value view lies inside the mapped file and within
// its field, that values are trimmed as their type says, that the fields follow one another
// from the deletion flag on, and that no more records count than the file could hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "dbase/DbfReader.h"
#include "fuzz/fuzz_files.h"

namespace {

bool IsPadding(char c) {
  return c == ' ' || c == '\0';
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lodrin::fuzz::ScratchFile file(lodrin::fuzz::Scratch().File("t.dbf"));
  file.Write(std::span<const std::uint8_t>(data, size));

  lodrin::DbfTable table;
  const int rc = table.Open(file.Path());
  if (rc != 0) {
    Check(rc == lodrin::dbf_result::kNotATable || rc == lodrin::dbf_result::kDamaged);
    Check(!table.Error().empty() && !table.IsOpen() && table.Fields().empty() && table.RecordCount() == 0);
    Check(table.Value(0, 0).empty() && !table.Deleted(0));
    return 0;
  }
  Check(table.Error().empty() && table.IsOpen() && !table.Fields().empty());

  const std::span<const std::byte> bytes = table.Bytes();
  Check(bytes.size() == size);
  const auto* begin = reinterpret_cast<const char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto fields = table.Fields();

  // The header's own numbers, read here independently: size >= 32 once a table is accepted.
  const std::uint64_t headerLength = data[8] | (data[9] << 8);
  const std::uint64_t recordLength = data[10] | (data[11] << 8);
  const std::int32_t stated =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(data[4]) | (data[5] << 8) | (data[6] << 16) |
                                (static_cast<std::uint32_t>(data[7]) << 24));
  Check(32 + 32 * fields.size() <= headerLength && headerLength <= size && recordLength > 0);

  // Fields follow one another from the deletion flag on, and the record holds them all.
  std::uint64_t used = 1;
  for (const lodrin::DbfField& field : fields) {
    Check(field.offset == used);
    used += field.length;
  }
  Check(used <= recordLength);
  // Only whole records count, and no more than the header states.
  const auto records = table.RecordCount();
  Check(records >= 0 && records <= std::max(stated, 0));
  Check(headerLength + static_cast<std::uint64_t>(records) * recordLength <= size);
  Check(records == std::max(stated, 0) ||
        headerLength + static_cast<std::uint64_t>(records + 1) * recordLength > size);

  // Every field is found by its own name (or by an earlier field of the same name).
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int found = table.FindField(fields[i].name);
    Check(found >= 0 && static_cast<std::size_t>(found) <= i);
  }
  const int nameField = table.FindField("name");
  Check(nameField >= -1 && nameField < static_cast<int>(fields.size()));

  for (std::int64_t r = 0; r < records; ++r) {
    const std::uint64_t record = headerLength + static_cast<std::uint64_t>(r) * recordLength;
    Check(table.Deleted(r) == (data[record] == '*'));
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const std::string_view value = table.Value(r, static_cast<int>(f));
      if (value.empty()) continue;
      // Inside the mapping, and inside this record's field.
      const char* field = begin + record + fields[f].offset;
      Check(value.data() >= begin && value.data() + value.size() <= end);
      Check(value.data() >= field && value.data() + value.size() <= field + fields[f].length);
      Check(!IsPadding(value.back()));
      Check(fields[f].type == 'C' ? value.data() == field : !IsPadding(value.front()));
    }
  }
  // Outside the table nothing is read.
  Check(table.Value(records, 0).empty() && table.Value(-1, 0).empty() && !table.Deleted(records));
  Check(table.Value(0, static_cast<int>(fields.size())).empty() && table.Value(0, -1).empty());
  // The input file stays as written, so the view never went stale.
  Check(!table.Changed());
  return 0;
}
