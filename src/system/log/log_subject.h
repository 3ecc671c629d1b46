#pragma once
// LogSubject: an object a log scope names by its own description (LogScope::PushEntity). The
// log sits below the types it names, so they describe themselves through this interface.

#include "system/strings/dyn_string.h"

namespace tsr {

class LogSubject {
 public:
  // The text that follows "entity " in the scope line, read each time the line is printed.
  virtual DynStringBase DescribeForLog() const = 0;

 protected:
  // Subjects are never deleted through this interface.
  ~LogSubject() = default;
};

}  // namespace tsr
