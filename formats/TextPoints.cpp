/*
 * Turns a text file into numbered lines for the format readers and collects the writers' lines
 * into blocks for the output file. A reader calls OpenFile once and then NextLine until it gives
 * false; the line counter, the end flag and the stored failure together decide whether another
 * line is fetched. A writer calls Create, fills a line with the Add calls, closes it with EndLine,
 * and ends with Commit, which writes what is still buffered and closes the file. Exceptions of the
 * file layer are caught here and become stored failures with a false result.
 */
#include "formats/TextPoints.h"

#include <algorithm>

#include "platform/errors.h"
#include "support/InputFailure.h"
#include "support/helpers.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {
// Text goes to the file in blocks of this size. The block grows as lines come, so that a
// small file takes no large buffer.
constexpr std::size_t kWriteBlock = std::size_t{256} << 10;
}  // namespace

std::string_view StripBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsFieldBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsFieldBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return "\"" + std::string(text) + "\"";
  // The byte at cut is the first one dropped; while it is a UTF-8 continuation byte the cut moves
  // back. With maxBytes 40 and a two-byte character at bytes 39 and 40, cut becomes 39 and the
  // whole character goes.
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\"";
}

std::string NotANumber(std::string_view what, std::string_view text, std::size_t maxBytes) {
  return std::string(what) + (NumberOutOfRange(text) ? " is out of range: " : " is not a number: ") +
         Quoted(text, maxBytes);
}

void NoticedLines::Add(std::string_view what, std::uint64_t line, bool strict) {
  Kind* kind = nullptr;
  for (Kind& k : kinds_)
    if (k.what == what) kind = &k;
  // The first call for a kind fixes its strict flag; later calls with the same text only add to
  // the count and the lines.
  if (kind == nullptr) kind = &kinds_.emplace_back(Kind{std::string(what), strict, 0, {}});
  ++kind->count;
  if (kind->lines.size() < kListedLines && (kind->lines.empty() || kind->lines.back() != line))
    kind->lines.push_back(line);
}

void NoticedLines::Report(std::vector<ReportItem>& items) const {
  for (const Kind& kind : kinds_) {
    std::string text = kind.what + ": " + std::to_string(kind.count) + (kind.count == 1 ? " line (" : " lines (");
    for (std::size_t i = 0; i < kind.lines.size(); ++i) text += (i ? ", " : "") + std::to_string(kind.lines[i]);
    // The count goes on past kListedLines: seven different lines give "7 lines", five numbers and
    // then ", ...".
    text += kind.count > kind.lines.size() ? ", ...)" : ")";
    items.push_back({std::move(text), kind.strict});
  }
}

bool TextPointSource::OpenFile() {
  try {
    reader_.emplace(path_);
    reader_->StartText();
  } catch (const ELodrinError& error) {
    return ReadFailure(error.what());
  }
  size_ = reader_->DataSize();
  return true;
}

// Gives 0 before the file is opened, and is capped at the size so that progress can't pass Total.
std::uint64_t TextPointSource::Done() const {
  return reader_ ? std::min(static_cast<std::uint64_t>(reader_->Position() + 1), size_) : 0;
}

// The end stays the end: after an end mark (byte 26 at the start of a line) the line reader
// would go on past it if asked again; and after a failure no further line is read.
bool TextPointSource::NextLine(std::string_view& line) {
  if (ended_ || Failure().kind != ConvertFailure::kNone) return false;
  try {
    if (!reader_->NextLineView(line, scratch_)) {
      ended_ = true;
      return false;
    }
  } catch (const ELodrinError& error) {
    ended_ = true;
    return ReadFailure(error.what());
  }
  // Counted only once a line was delivered, so the first line is 1 and LineFailure names the line
  // last returned.
  ++lineNumber_;
  return true;
}

// Needs an earlier successful OpenFile. A stored failure is not cleared, so NextLine still gives
// false after one.
void TextPointSource::Rewind() {
  reader_->StartText();  // read and decoded at the first start: it raises nothing now
  lineNumber_ = 0;
  ended_ = false;
}

bool TextPointSource::LineFailure(std::uint64_t line, std::string_view what) {
  return Fail(ConvertFailure::kInputUnreadable,
              "Cannot read the " + kind_ + " " + path_ + ": line " + std::to_string(line) + ": " +
                  std::string(what),
              path_);
}

bool TextPointSource::FileFailure(std::string_view what) {
  return Fail(ConvertFailure::kInputUnreadable, "Cannot read the " + kind_ + " " + path_ + ": " + std::string(what),
              path_);
}

bool TextPointSource::ReadFailure(const std::string& reason) {
  const PointsFailure failure = InputReadFailure(kind_, path_, reason);
  return Fail(failure.kind, failure.status, failure.file, failure.systemCode);
}

bool TextPointSink::Create() {
  try {
    file_.Create(path_);
  } catch (const EInOutError& error) {
    return WriteFailure(error.Code(), error.what());
  }
  created_ = true;
  return true;
}

void TextPointSink::AddNumber(double value) {
  char text[kMaxShortestChars];
  line_.append(text, WriteShortest(text, value));
}

bool TextPointSink::EndLine(std::string_view lineEnd) {
  line_.append(lineEnd);
  block_.append(line_);
  line_.clear();
  // Most calls only buffer, so false here can concern lines added earlier in the block.
  return block_.size() < kWriteBlock || Flush();
}

bool TextPointSink::Flush() {
  try {
    file_.Write(block_);
  } catch (const EInOutError& error) {
    return WriteFailure(error.Code(), error.what());
  }
  block_.clear();
  return true;
}

bool TextPointSink::Commit() {
  // Without a successful Create there is no file to close, so this counts as an output failure.
  if (!created_) return Fail(ConvertFailure::kOutput, "Cannot write the output file " + path_, path_);
  if (!Flush()) return false;
  try {
    file_.Close();
  } catch (const EInOutError& error) {
    return WriteFailure(error.Code(), error.what());
  }
  return true;
}

bool TextPointSink::WriteFailure(int code, const std::string& message) {
  file_.Discard();
  return Fail(ConvertFailure::kOutput, "Cannot write the output file " + path_ + ": " + message, path_, code);
}

}  // namespace lodrin
