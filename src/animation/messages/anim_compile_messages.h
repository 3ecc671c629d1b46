#pragma once
// AnimCompileMessages: the errors and warnings of one compile, which it logs as a report (with
// one header line naming the graph) and keeps in lists for an editor. The counts grow even when
// neither is asked for, so callers detect new messages by comparing counts. The compile context
// is one; what compiles below the graph compile (anim-set templates and instances) reports
// through this alone.

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

struct AnimCompileMessage {
  DynStringBase location;
  int32_t value = 0;
  DynStringBase message;
  RefPtr<RefCountObject> object;
};

class AnimCompileMessages {
 public:
  AnimCompileMessages() = default;
  AnimCompileMessages(const AnimCompileMessages&) = delete;
  AnimCompileMessages& operator=(const AnimCompileMessages&) = delete;

  void ErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WarningF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AddError(const char* text);
  void AddWarning(const char* text);
  void AppendToLastErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendToLastError(const char* text);
  void SetCurrentNode(const char* name, int32_t value, RefCountObject* object);
  void SetCurrentNodeName(const char* name) { SetCurrentNode(name, 0, nullptr); }

  uint8_t logMessages = 0;
  uint8_t keepMessages = 0;
  int32_t errorCount = 0;
  int32_t warningCount = 0;
  std::vector<AnimCompileMessage> errors;
  std::vector<AnimCompileMessage> warnings;
  int32_t messageValue = 0;
  DynStringBase nodeName;
  RefPtr<RefCountObject> messageObject;
  const char* sheetName = "";
  // The graph's resource, named in the report's header.
  ResourceName graphName;

 private:
  void Record(std::vector<AnimCompileMessage>& list, const char* text);
  void LogMessage(uint32_t level, const char* text);
  void FormatAndAdd(bool error, const char* format, va_list arguments);
};

}  // namespace tsr
