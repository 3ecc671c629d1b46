#pragma once
// Small tools the script suites share: a debugger hook that records what the VM reports, a VM
// that counts what reaches its heap operations, the engine log's lines since a point, and what
// a body logs to the standard streams.
//
//   ReportRecorder hook(m.root());              // installed in report mode for its scope
//   ... raise ...
//   EXPECT_NE(hook.AllText().find("Stack overflow"), std::string::npos);

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "support/process/capture_log.h"
#include "system/log/log_history.h"

namespace tsr::test {

// Records every report; answers 1 ("report from now on") when asked.
class ReportRecorder : public ScriptDebugHook {
 public:
  explicit ReportRecorder(ScriptContext* vm, uint32_t mode = 1) : vm_(vm) {
    vm_->debugHook = this;
    vm_->debugHookMode = mode;
  }
  ~ReportRecorder() override {
    if (vm_->debugHook == this) vm_->debugHook = nullptr;
  }
  ReportRecorder(const ReportRecorder&) = delete;
  ReportRecorder& operator=(const ReportRecorder&) = delete;

  void Report(int32_t /*level*/, const char* text) override { reports.emplace_back(text); }
  uint32_t Ask(int32_t /*level*/, const char* text, const char* /*function_name*/) override {
    asked.emplace_back(text);
    return 1;
  }
  bool Notify(const char* text) override {
    notes.emplace_back(text);
    return false;
  }
  std::string AllText() const {
    std::string all;
    for (const std::string& report : reports) all += report;
    return all;
  }

  std::vector<std::string> reports;
  std::vector<std::string> asked;
  std::vector<std::string> notes;

 private:
  ScriptContext* vm_;
};

// The script errors a call raises, each by its reason. The VM reports only the first exception
// of a run, so every call made through this one starts afresh.
//
//   RaisedErrors raised(m.root());
//   EXPECT_EQ(raised.By([&] { CallNative(...); }), "Thing.Make: count 9 is above the limit 8");
class RaisedErrors {
 public:
  explicit RaisedErrors(ScriptContext* vm) : vm_(vm), hook_(vm) {}

  // The reasons of what `call` raised, one per line; "" when it raised nothing.
  template <typename Call>
  std::string By(Call&& call) {
    vm_->exceptionReported = 0;
    const size_t first = hook_.reports.size();
    call();
    std::string reasons;
    for (size_t i = first; i < hook_.reports.size(); ++i) {
      const std::string& report = hook_.reports[i];
      const size_t start = report.find("Reason: ");
      if (start == std::string::npos) continue;
      const size_t end = report.find('\n', start);
      if (!reasons.empty()) reasons += '\n';
      reasons += report.substr(start + 8, end == std::string::npos ? end : end - start - 8);
    }
    vm_->exceptionReported = 0;
    return reasons;
  }

 private:
  ScriptContext* vm_;
  ReportRecorder hook_;
};

// Made with ScriptContext::InitRoot(new CountingVm).
class CountingVm : public ScriptContext {
 public:
  void* AllocMemory(uint64_t bytes, uint32_t flags, const char* source, int32_t line) override {
    ++allocations;
    return ScriptContext::AllocMemory(bytes, flags, source, line);
  }
  void FreeMemory(void* block, const char* tag) override {
    ++frees;
    ScriptContext::FreeMemory(block, tag);
  }

  int allocations = 0;
  int frees = 0;
};

// The engine log's lines from entry `first` on, one per line.
inline std::string LogTextSince(uint32_t first) {
  std::string text;
  LogHistoryEntry entry;
  for (uint32_t i = first; GetLogHistory().GetEntry(i, &entry); ++i) {
    text += std::string(entry.text.c_str()) + "\n";
  }
  return text;
}

}  // namespace tsr::test
