// TGCPWriter: writes a GCP text file in pieces, so that a converter can stream millions of
// points to it instead of holding them all: Create writes the header lines of a list, Append
// the point lines of a list or of one point (a nameless point is named by its position in the
// whole file), Close finishes the file. TGCPList::SaveToFile is these three steps over one list.
//
// Failures: the first input/output failure sends "Error in output file:\r<system message>" once
// to the writer's message sink (none: nothing is shown); that step and every later one return
// false. The file appears under its name only when Close succeeds: a failed or unclosed writer
// leaves no file, and an earlier file of that name stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "gcp/GCPFormat.h"
#include "gcp/GCPoint.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "platform/ui_hooks.h"
#include "support/ControlPoint.h"

namespace lodrin {

class TGCPList;

// The name rule of a point line: a name is one token that the GCP reader gives back, so blanks,
// tabs and other control bytes become '_', and so does a leading ';' (the line would be a
// comment). True when anything was changed. TGCPWriter writes names as they are; the
// conversions apply this first.
bool MakeTokenName(std::string& name);
// Whether MakeTokenName would change the name.
bool NeedsTokenName(std::string_view name) noexcept;
// What the rule does, as a report says it.
inline constexpr std::string_view kTokenNameRule = "blanks, control characters and a leading ';' became _";

class TGCPWriter {
 public:
  explicit TGCPWriter(platform::MessageSink messages = {}) : messages_(std::move(messages)) {}
  TGCPWriter(const TGCPWriter&) = delete;
  TGCPWriter& operator=(const TGCPWriter&) = delete;

  // Creates the file (replacing any file of that name) with the header lines of list, whose
  // Indented also applies to every later Append, as the decimals of format do. False for an
  // empty path, with nothing written and no message.
  bool Create(const std::string& path, const TGCPList& list, const GcpFormat& format = {});
  // Creates the file without header lines, for points appended one by one.
  bool Create(const std::string& path, const GcpFormat& format);
  bool Append(const TGCPList& list);
  // Appends the line of one point, as Append of a list holding just this point would.
  bool Append(const ControlPoint& point);
  bool Append(const TGCPoint& point) { return Append(point.Record()); }
  bool Close();
  // The system's message and code of the failure that stopped the writer; empty and 0 while
  // none did.
  const std::string& Error() const noexcept { return error_; }
  int ErrorCode() const noexcept { return error_code_; }

 private:
  enum class State { kIdle, kOpen, kClosed, kFailed };
  // Create's work: indented applies to every later Append; headers (empty: none) are written
  // first, as they stand.
  bool Open(const std::string& path, const GcpFormat& format, bool indented, std::string_view headers);
  bool Fail(const EInOutError& error);
  void Flush();
  void PutLine(const ControlPoint& point);

  platform::MessageSink messages_;
  platform::TextOutFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t block_ = 0;  // bytes gathered before they go to the file
  std::size_t used_ = 0;
  std::uint64_t position_ = 0;
  int decimals_ = 3;
  std::size_t width_ = 10;
  int decimalsZ_ = 3;  // MapZ's own (GcpFormat::decimalsZ)
  std::size_t widthZ_ = 10;
  bool indented_ = false;
  State state_ = State::kIdle;
  std::string error_;
  int error_code_ = 0;
};

}  // namespace lodrin
