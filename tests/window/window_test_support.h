// Fakes for the window tests: recording drivers, a scripted Open dialog, recording UI hooks.
#pragma once

#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/convert.h"
#include "app/qt/Main.h"
#include "platform/ui_hooks.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {

struct DriverCall {
  std::string driver;  // "shapeToGcp" or "gcpToShape"
  std::string input;
  std::string output;
  friend bool operator==(const DriverCall&, const DriverCall&) = default;
};

inline void PrintTo(const DriverCall& call, std::ostream* os) {
  *os << call.driver << "(" << call.input << ", " << call.output << ")";
}

// Drivers that record their calls and return a chosen result.
struct DriverRecorder {
  std::vector<DriverCall> calls;
  std::string status = "Successful finish";
  ConvertFailure failure = ConvertFailure::kNone;
  std::uint64_t points = 0;

  Drivers Make() {
    return {[this](const std::string& in, const std::string& out) { return Record("shapeToGcp", in, out); },
            [this](const std::string& in, const std::string& out) { return Record("gcpToShape", in, out); }};
  }

 private:
  ConvertResult Record(const char* driver, const std::string& in, const std::string& out) {
    calls.push_back({driver, in, out});
    ConvertResult result;
    result.status = status;
    result.failure = failure;
    result.points = points;
    return result;
  }
};

// A failed conversion's result with its status text.
inline ConvertResult Failed(std::string status, ConvertFailure failure = ConvertFailure::kInputUnreadable) {
  ConvertResult result;
  result.status = std::move(status);
  result.failure = failure;
  return result;
}

// An Open dialog that answers with a preset choice (std::nullopt: cancelled).
class ScriptedDialog : public OpenDialogService {
 public:
  std::optional<OpenChoice> answer;
  std::vector<std::string> filters;  // the filter of every call

  std::optional<OpenChoice> Execute(std::string_view filter) override {
    filters.emplace_back(filter);
    return answer;
  }
};

struct Message {
  platform::MessageKind kind;
  std::string text;
};

// Installs recording message-box, question and shell-open hooks for one test and removes them after it.
class UiHookRecorder {
 public:
  std::vector<Message> messages;
  std::vector<std::string> shellTargets;
  bool shellResult = true;
  std::vector<std::string> questions;
  bool answer = false;  // the answer to every question
  std::function<void()> whileAsked;  // runs while a question is open

  UiHookRecorder() {
    platform::SetMessageBoxHook([this](platform::MessageKind kind, const std::string& text) {
      messages.push_back({kind, text});
    });
    platform::SetShellOpenHook([this](const std::string& target) {
      shellTargets.push_back(target);
      return shellResult;
    });
    platform::SetQuestionHook([this](const std::string& text) {
      questions.push_back(text);
      if (whileAsked) whileAsked();
      return answer;
    });
  }
  ~UiHookRecorder() {
    platform::SetMessageBoxHook({});
    platform::SetShellOpenHook({});
    platform::SetQuestionHook({});
  }
  UiHookRecorder(const UiHookRecorder&) = delete;
  UiHookRecorder& operator=(const UiHookRecorder&) = delete;
};

// A point shape file set of one record at (12.5, 731.25): base.shp and base.shx.
inline void WritePointShapeSet(const std::string& base) {
  const auto header = [](std::int32_t fileWords) {
    Bytes b;
    b.BE32(9994).Zeros(20).BE32(fileWords).LE32(1000).LE32(1);
    b.LEDouble(12.5).LEDouble(731.25).LEDouble(12.5).LEDouble(731.25).Zeros(32);
    return b;
  };
  Bytes shp = header(64);
  shp.BE32(1).BE32(10).LE32(1).LEDouble(12.5).LEDouble(731.25);
  Bytes shx = header(54);
  shx.BE32(50).BE32(10);
  WriteBytes(base + ".shp", shp);
  WriteBytes(base + ".shx", shx);
}

// Delivers the queued start-up work of shown windows.
inline void RunPendingEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace lodrin::testing
