// Taking up an existing dBase table: the input (after its first byte) is the .DBF; the first
// byte chooses whether a memo file .DBT stands beside it (bit 0), whether a name is stored in
// the first field (bit 1) and whether WriteRecord follows the append (bit 2). The target runs
// the constructor, OpenTable, AppendRecord and CloseTable as a table is taken up, and checks
// beside the sanitizers that the table file only grows by the one record and its end mark,
// that nothing before the appended record changes except the 8 header bytes the close
// updates, and that a refused table is left exactly as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "dbase/GS_DBASE.h"
#include "dbase/GS_DB_FL.h"
#include "fuzz/fuzz_files.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const std::span<const std::uint8_t> table(data + 1, size - 1);
  // Both files stay open on tmpfs and are rewritten in place; the memo file is removed when
  // the table has to stand alone.
  static lodrin::fuzz::ScratchFile tableFile(lodrin::fuzz::Scratch().File("t.DBF"));
  static lodrin::fuzz::ScratchFile memoFile(lodrin::fuzz::Scratch().File("t.DBT"));
  const std::string& path = tableFile.Path();
  tableFile.Write(table);
  if (control & 1) {
    memoFile.Write(std::span<const std::uint8_t>(data, std::min<std::size_t>(size, 512)));
  } else {
    memoFile.Remove();
  }

  bool accepted = false;
  std::int64_t headerLength = 0, recordLength = 0, numRecs = 0;
  std::vector<std::byte> record;
  try {
    lodrin::GS_dBase_DB db(path);
    accepted = db.Success();
    if (!accepted && (!db.RecordBuffer().empty() || db.FieldCount() != 0)) std::abort();
    db.OpenTable();
    if ((control & 2) && !db.Fields().empty() && !db.RecordBuffer().empty()) {
      lodrin::GS_dBase_FL_C field(db.Fields()[0], db.RecordBuffer().subspan(1));
      field.SetFieldNo(1);
      field.PutString(std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 300)));
    }
    db.AppendRecord();
    if (control & 4) db.WriteRecord();
    headerLength = db.HeaderLength();
    recordLength = db.RecordLength();
    numRecs = db.NumRecs();
    record.assign(db.RecordBuffer().begin(), db.RecordBuffer().end());
    db.CloseTable();
    if (accepted && !db.Success()) std::abort();  // tmpfs does not refuse a write
  } catch (const lodrin::EInOutError&) {
    // The strict steps: only a memo table may raise (its .DBT missing or not opened).
    if (control & 1) std::abort();
    accepted = false;
  }

  const std::vector<std::uint8_t> after = lodrin::fuzz::ReadFile(path);
  if (!accepted) {
    // A refused table (or a memo table whose memo file could not be opened) stays as it was.
    if (!std::equal(after.begin(), after.end(), table.begin(), table.end())) std::abort();
    return 0;
  }
  // The appended record sits at HeaderLength + (NumRecs - 1) * RecordLength, then the end mark.
  const std::uint64_t at = static_cast<std::uint64_t>(headerLength) + static_cast<std::uint64_t>(numRecs - 1) * static_cast<std::uint64_t>(recordLength);
  const std::uint64_t end = at + static_cast<std::uint64_t>(recordLength);
  if (numRecs < 1 || after.size() != std::max<std::uint64_t>(table.size(), end + 1)) std::abort();
  if (after[end] != 0x1A || std::memcmp(after.data() + at, record.data(), record.size()) != 0) std::abort();
  if (!std::equal(after.begin() + 8, after.begin() + static_cast<std::ptrdiff_t>(at), table.begin() + 8)) std::abort();
  if (after[0] != table[0]) std::abort();
  const std::uint32_t count = after[4] | (after[5] << 8) | (after[6] << 16) | (std::uint32_t{after[7]} << 24);
  if (count != static_cast<std::uint32_t>(numRecs)) std::abort();
  return 0;
}
