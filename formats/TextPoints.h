// What the text formats of other tools' control point files share: a source that reads its
// file line by line with line numbers, for failures that say where, and a sink that builds
// each point's line and writes the file in blocks, put in place only when it is committed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "support/PointStream.h"
#include "support/RLMap.h"

namespace lodrin {

// A space or a tab: the blanks the text formats allow around a field.
constexpr bool IsFieldBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// The text without the blanks at its start and end.
std::string_view StripBlanks(std::string_view text) noexcept;

// A field's text as a failure message shows it: within double quotes, and when it is longer
// than maxBytes bytes, cut at the start of the character that the cut falls in (so that the
// message stays valid UTF-8) and ended with "...".
inline constexpr std::size_t kQuotedBytes = 40;
std::string Quoted(std::string_view text, std::size_t maxBytes = kQuotedBytes);

// What a field that is read as no number is: "<what> is not a number: "abc"", or "<what> is
// out of range: "1e400"" for a number too large for a double.
std::string NotANumber(std::string_view what, std::string_view text, std::size_t maxBytes = kQuotedBytes);

// What a reader passed over, by kind, with the first line numbers of each: "unknown options
// ignored: 2 lines (3, 7)". Kinds are reported in the order first met.
class NoticedLines {
 public:
  static constexpr std::size_t kListedLines = 5;
  // what: the kind's text ("unknown options ignored"); strict: whether --strict refuses a file
  // with it.
  void Add(std::string_view what, std::uint64_t line, bool strict = true);
  void Report(std::vector<ReportItem>& items) const;
  bool Empty() const noexcept { return kinds_.empty(); }

 private:
  struct Kind {
    std::string what;
    bool strict = true;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> lines;
  };
  std::vector<Kind> kinds_;
};

// A control point file of text read line by line. The status of a failure names the file's
// kind and path and, for what is wrong in a line, the line: "Cannot read the QGIS points file
// a.points: line 4: 3 fields, at least 4 needed".
class TextPointSource : public PointSource {
 public:
  std::vector<std::string> InputFiles() const override { return {path_}; }
  std::string Kind() const override { return kind_; }
  const PointSetInfo& Info() const override { return info_; }
  std::uint64_t Done() const override;
  std::uint64_t Total() const override { return size_; }
  bool Finish() override { return true; }

 protected:
  // kind names the format in messages: "QGIS points file".
  TextPointSource(std::string path, std::string kind) : path_(std::move(path)), kind_(std::move(kind)) {}

  // Maps the file and starts its text (TReadLine::StartText: a UTF-8 mark skipped, UTF-16
  // decoded); false (failure stored) when it is missing, unreadable, empty or in an encoding
  // that is not read.
  bool OpenFile();
  // The next line (without its line end) and its number; false at the end of the file, and
  // after any failure (a line's, or the file changed while it was read).
  bool NextLine(std::string_view& line);
  // Back to the first line, for a source that reads its file twice.
  void Rewind();
  std::uint64_t LineNumber() const noexcept { return lineNumber_; }
  // Stores "Cannot read the <kind> <path>: line <n>: <what>" and returns false.
  bool LineFailure(std::string_view what) { return LineFailure(lineNumber_, what); }
  // The same for a given line, for a reader that keeps its own count (a text read whole).
  bool LineFailure(std::uint64_t line, std::string_view what);
  // Stores "Cannot read the <kind> <path>: <what>" (kInputUnreadable) and returns false.
  bool FileFailure(std::string_view what);

  const std::string& Path() const noexcept { return path_; }
  PointSetInfo info_;

 private:
  bool ReadFailure(const std::string& reason);

  std::string path_;
  std::string kind_;
  std::optional<TReadLine> reader_;
  std::string scratch_;
  std::uint64_t size_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool ended_ = false;
};

// A control point file of text written point by point. Subclasses write their header in Begin
// and one line per point in Put, with the Add... calls and EndLine.
class TextPointSink : public PointSink {
 public:
  std::vector<std::string> OutputFiles() const override { return {path_}; }
  bool Commit() override;

 protected:
  explicit TextPointSink(std::string path) : path_(std::move(path)) {}

  // Creates the file (in place only after Commit); false after storing the failure.
  bool Create();
  // Append to the line being built.
  void Add(std::string_view text) { line_.append(text); }
  void Add(char c) { line_.push_back(c); }
  // The shortest text that reads back as exactly this value (WriteShortest).
  void AddNumber(double value);
  // Ends the line with lineEnd and hands it to the file; false after a write failure.
  bool EndLine(std::string_view lineEnd = "\n");

  const std::string& Path() const noexcept { return path_; }

 private:
  bool WriteFailure(int code, const std::string& message);
  bool Flush();

  std::string path_;
  platform::TextOutFile file_;
  std::string line_;
  std::string block_;
  bool created_ = false;
};

}  // namespace lodrin
