// Reading an existing dBase table: the input is the .dbf. The target opens it with DbfTable,
// looks a name up and reads the deletion flag and every value of every record, as the
// name-field lookup of the shape conversion does. Beside the sanitizers it checks that a refused
// table leaves nothing behind, that every value view lies inside the mapped file and within
// its field, that values are trimmed as their type says, that the fields follow one another
// from the deletion flag on, and that no more records count than the file could hold. Text, the
// value a name is made of, is read for every field too: FoxPro's binary numbers and dates
// decoded from exactly their field's bytes (checked against an independent decoding of the
// integer and currency forms), null dates and numbers of asterisks empty.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Text of one field against the bytes of its record: an independent decoding of the integer
// and currency forms, a date and time of 10 or more characters, and the stored text elsewhere.
void CheckText(const lodrin::DbfTable& table, std::int64_t r, int f, const std::uint8_t* record) {
  const lodrin::DbfField& field = table.Fields()[static_cast<std::size_t>(f)];
  const std::uint8_t* at = record + field.offset;
  std::string buffer;
  const std::string_view text = table.Text(r, f, buffer);
  const std::string_view value = table.Value(r, f);
  const bool blank = std::all_of(at, at + field.length, [](std::uint8_t b) { return b == ' '; });
  std::uint64_t raw = 0;
  for (std::size_t k = std::min<std::size_t>(field.length, 8); k-- > 0;) raw = (raw << 8) | at[k];
  char expected[48];
  const bool binary = (field.type == 'I' && field.length == 4) ||
                      ((field.type == 'B' || field.type == 'Y' || field.type == 'T') && field.length == 8);
  switch (binary ? field.type : '\0') {
    case 'I': {
      if (blank) return Check(text.empty());
      const auto end =
          std::to_chars(expected, expected + sizeof expected, static_cast<std::int32_t>(raw)).ptr;
      return Check(text == std::string_view(expected, static_cast<std::size_t>(end - expected)));
    }
    case 'Y': {
      if (blank) return Check(text.empty());
      const auto value64 = static_cast<std::int64_t>(raw);
      std::int64_t whole = 0;
      // The text reads back as the integer of ten-thousandths, with exactly 4 decimals.
      Check(text.size() >= 6 && text[text.size() - 5] == '.');
      std::string digits(text);
      digits.erase(digits.size() - 5, 1);
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
      return Check(ec == std::errc() && ptr == digits.data() + digits.size() && whole == value64);
    }
    case 'B': {
      if (blank) return Check(text.empty());
      double back = 0;
      double stored = 0;
      std::memcpy(&stored, &raw, sizeof stored);
      if (text.empty()) return Check(stored != stored || stored - stored != 0);  // NaN or infinite
      const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
      return Check(ec == std::errc() && ptr == text.data() + text.size() && back == stored);
    }
    case 'T':
      return Check(text.empty() || (text.size() >= 10 && text.find('-') != std::string_view::npos));
    default:
      break;
  }
  if (field.type == 'D' && value.find_first_not_of('0') == std::string_view::npos) return Check(text.empty());
  if ((field.type == 'N' || field.type == 'F') && value.find_first_not_of('*') == std::string_view::npos)
    return Check(text.empty());
  Check(text.data() == value.data() && text.size() == value.size());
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
  const std::uint32_t stated = static_cast<std::uint32_t>(data[4]) | (data[5] << 8) | (data[6] << 16) |
                               (static_cast<std::uint32_t>(data[7]) << 24);
  Check(table.StatedCount() == stated);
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
  Check(records >= 0 && static_cast<std::uint64_t>(records) <= stated);
  Check(headerLength + static_cast<std::uint64_t>(records) * recordLength <= size);
  Check(static_cast<std::uint64_t>(records) == stated ||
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
    for (std::size_t f = 0; f < fields.size(); ++f) CheckText(table, r, static_cast<int>(f), data + record);
  }
  // Outside the table nothing is read.
  Check(table.Value(records, 0).empty() && table.Value(-1, 0).empty() && !table.Deleted(records));
  Check(table.Value(0, static_cast<int>(fields.size())).empty() && table.Value(0, -1).empty());
  // The input file stays as written, so the view never went stale.
  Check(!table.Changed());
  return 0;
}
