// A conversion reads control points from a source and hands each to a sink; a driver in
// between opens both, moves the points and reports. Each file format is one source or sink (or
// both); neither side knows the other, and the driver knows neither format.
//
// Failures: every step returns false after storing what went wrong (Failure()); nothing is
// thrown for a failure of the files. A source or sink is used for one conversion.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/ControlPoint.h"

namespace lodrin {

// What went wrong, for front ends to choose their remarks by (never by the status text).
enum class ConvertFailure : std::uint8_t {
  kNone,             // the conversion completed
  kRefused,          // nothing converted by rule: a temporary of ours, output = input, --strict
  kInputMissing,     // the input, or a file of its set that is needed, does not exist
  kInputUnreadable,  // the input cannot be opened or read, or is damaged
  kNoPoints,         // the input holds no point
  kInputChanged,     // another program changed the input while it was read
  kOutput,           // an output file could not be written
  kNoFit,            // --fit: the points determine no transformation (too few, on one line)
};

// What stopped a source or a sink.
struct PointsFailure {
  ConvertFailure kind = ConvertFailure::kNone;
  std::string status;  // the text the user is shown
  std::string file;    // the file it concerns; empty when none
  int systemCode = 0;  // the system's error code; 0 when none
};

// Something a conversion noticed besides its points ("3 names repeat (first: A)").
struct ReportItem {
  std::string text;
  // Whether --strict refuses a conversion that noticed it: what was lost, cut, changed or could
  // not be read, or repeats; not remarks (a table's record counts).
  bool refusedWhenStrict = true;
  // Said only on request (--verbose) even though --strict refuses it: what nearly every file
  // of a kind notices, such as values rounded to the decimals a target keeps.
  bool quiet = false;
};

// The common part of sources and sinks: the failure that stopped them.
class PointStep {
 public:
  virtual ~PointStep() = default;
  const PointsFailure& Failure() const noexcept { return failure_; }
  // What the step noticed besides its points, appended to items in the order it noticed them.
  virtual void Report(std::vector<ReportItem>& /*items*/) const {}

 protected:
  PointStep() = default;
  PointStep(const PointStep&) = delete;
  PointStep& operator=(const PointStep&) = delete;
  // Stores the failure and returns false, for `return Fail(...)`.
  bool Fail(ConvertFailure kind, std::string status, std::string file = {}, int systemCode = 0) {
    failure_ = {kind, std::move(status), std::move(file), systemCode};
    return false;
  }

 private:
  PointsFailure failure_;
};

// What a source is asked to read.
struct ReadRequest {
  // False: only MapX and MapY are used, and a source may leave the other fields at their
  // defaults when that saves time.
  bool allFields = true;
  // Gather what Report gives (it may cost time); without it Report may give less.
  bool report = false;
};

class PointSource : public PointStep {
 public:
  // What the input is, for messages: "GCP file", "QGIS points file", "shape file".
  virtual std::string Kind() const { return "input file"; }
  // What a conversion says when every image line read is negative, which images do not have:
  // the file's convention, and the likely mix-up.
  virtual std::string NegativeLinesNote() const {
    return "every image line is negative, but a " + Kind() +
           " counts lines downwards from 0 (QGIS stores minus the line): is it a .points body saved as this file?";
  }
  // The files the source reads, the one the user named first; the driver never writes over them.
  virtual std::vector<std::string> InputFiles() const = 0;
  // Opens the input and checks what can be checked before the first point.
  virtual bool Open(const ReadRequest& request) = 0;
  // Valid after Open, also after a failed one (as far as the source got).
  virtual const PointSetInfo& Info() const = 0;
  // The next point; false at the end, or after a failure (Failure().kind is then set). The
  // point's name stays valid until the next call.
  virtual bool Next(ControlPoint& point) = 0;
  // After the last point: the checks that need the whole input read (was it changed meanwhile).
  virtual bool Finish() { return true; }
  // How far the reading has come, in units of the source's choice: done of total.
  virtual std::uint64_t Done() const = 0;
  virtual std::uint64_t Total() const = 0;
};

class PointSink : public PointStep {
 public:
  // The files the sink writes or replaces or removes.
  virtual std::vector<std::string> OutputFiles() const = 0;
  // Whether the sink keeps anything of a point besides MapX and MapY.
  virtual bool KeepsAllFields() const { return true; }
  // Before the source is opened: what can be checked without the points.
  virtual bool Prepare() { return true; }
  // After the source opened, before the first point.
  virtual bool Begin(const PointSetInfo& info) = 0;
  virtual bool Put(const ControlPoint& point) = 0;
  // The points Put took but left out of the output (a format that holds only enabled points),
  // so that a conversion counts the points written.
  virtual std::uint64_t PointsLeftOut() const { return 0; }
  // Puts the output in place. A sink that is not committed leaves no output (an earlier one of
  // the same name stays).
  virtual bool Commit() = 0;
};

}  // namespace lodrin
