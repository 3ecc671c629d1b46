#pragma once
// The VM exceptions a test raises, one at a time: Take() hands back the reason and code of the
// last one and re-arms the VM, which otherwise reports only the first exception of a run.

#include <cstdint>
#include <string>

#include "script/context/script_context.h"
#include "support/script/script_test_tools.h"

namespace tsr::test {

class ExceptionHook : public ReportRecorder {
 public:
  struct Raised {
    std::string reason;  // empty when nothing was raised
    uint32_t code;
  };

  explicit ExceptionHook(ScriptContext* root)
      : ReportRecorder(root), root_(root), seen_count_(root->exceptionCount) {}

  Raised Take() {
    Raised raised{"", 0};
    if (root_->exceptionCount != seen_count_ && !reports.empty()) {
      raised.code = root_->lastExceptionCode;
      const std::string& text = reports.back();
      const std::string prefix = "Virtual Machine Exception\n\nReason: ";
      if (text.rfind(prefix, 0) == 0) {
        raised.reason = text.substr(prefix.size(), text.find('\n', prefix.size()) - prefix.size());
      }
    }
    seen_count_ = root_->exceptionCount;
    reports.clear();
    root_->exceptionReported = 0;
    root_->lastExceptionCode = 0;
    return raised;
  }

 private:
  ScriptContext* root_;
  uint32_t seen_count_;
};

}  // namespace tsr::test
