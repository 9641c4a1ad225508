/*
 * Passes text output on to a byte file, raising EInOutError for a nonzero result code.
 */
#include "platform/text_file.h"

#include "platform/errors.h"
#include "platform/fs.h"

namespace lodrin::platform {

namespace {
void Check(int rc) {
  if (rc != 0) throw EInOutError(rc, SystemMessage(rc));
}
}  // namespace

void TextOutFile::Create(const std::string& path) { Check(file_.Create(path)); }

// The size goes along because a view need not end in a NUL.
void TextOutFile::Write(std::string_view text) { Check(file_.Write(text.data(), text.size())); }

void TextOutFile::Close() { Check(file_.Close()); }

}  // namespace lodrin::platform
