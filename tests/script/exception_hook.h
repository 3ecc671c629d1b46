#pragma once
// Records the VM exceptions a test raises: the hook sees each report's reason, and Take() hands
// back the last one with its code, re-arming the VM so the next exception is reported too.

#include <gtest/gtest.h>

#include <string>

#include "script/script_context.h"

namespace tsr::test {

class ExceptionHook : public ScriptDebugHook {
 public:
  struct Raised {
    std::string reason;  // empty when nothing was raised
    uint32_t code;
  };

  explicit ExceptionHook(ScriptContext* root) : root_(root) {
    root_->debugHook = this;
    root_->debugHookMode = 1;
    seen_count_ = root_->exceptionCount;
  }
  ~ExceptionHook() override { root_->debugHook = nullptr; }
  ExceptionHook(const ExceptionHook&) = delete;
  ExceptionHook& operator=(const ExceptionHook&) = delete;

  void Report(int32_t /*level*/, const char* text) override { last_ = text; }
  uint32_t Ask(int32_t /*level*/, const char* /*text*/, const char* /*name*/) override { return 1; }
  bool Notify(const char* /*text*/) override { return false; }

  // The reason of the exception raised since the last Take, and its code.
  Raised Take() {
    Raised raised{"", 0};
    if (root_->exceptionCount != seen_count_) {
      raised.code = root_->lastExceptionCode;
      const std::string prefix = "Virtual Machine Exception\n\nReason: ";
      if (last_.rfind(prefix, 0) == 0) {
        raised.reason =
            last_.substr(prefix.size(), last_.find('\n', prefix.size()) - prefix.size());
      }
    }
    seen_count_ = root_->exceptionCount;
    last_.clear();
    root_->exceptionReported = 0;
    root_->lastExceptionCode = 0;
    return raised;
  }

 private:
  ScriptContext* root_;
  std::string last_;
  uint32_t seen_count_ = 0;
};

}  // namespace tsr::test
