#include "platform/text_file.h"

#include "platform/errors.h"
#include "platform/fs.h"

namespace lodrin::platform {

namespace {
void Check(int rc) {
  if (rc != 0) throw EInOutError(rc, SystemMessage(rc));
}
}  // namespace

void TextOutFile::Create(const std::string& path) {
  Discard();
  // A folder that refuses new names is named in the message: the file itself may well be
  // writable.
  if (const int rc = replacement_.Begin(path)) throw EInOutError(rc, OutputFailureText(path, rc));
  Check(file_.Create(replacement_.TempPath()));
}

void TextOutFile::Write(std::string_view text) { Check(file_.Write(text.data(), text.size())); }

void TextOutFile::Close() {
  if (const int rc = file_.Close()) {
    Discard();
    Check(rc);
  }
  Check(replacement_.Commit());
}

void TextOutFile::Discard() noexcept {
  if (file_.IsOpen()) file_.Close();
  replacement_.Discard();
}

}  // namespace lodrin::platform
