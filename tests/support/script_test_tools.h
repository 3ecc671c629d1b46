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
#include "support/capture_log.h"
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
