#pragma once
// A value read for a member that only a resolving class knows.

#include "reflection/variables/variable_type.h"

namespace tsr {

// A value block of a member found through ResolveUnknownVariable, read
// before it is handed to the resolving class (zero, a matrix the identity).
class ScratchValue {
 public:
  explicit ScratchValue(VariableType type);
  ~ScratchValue();
  ScratchValue(const ScratchValue&) = delete;
  ScratchValue& operator=(const ScratchValue&) = delete;

  // Null for types without built-in storage.
  void* get() const { return value_; }

 private:
  VariableType type_;
  void* value_ = nullptr;
};

}  // namespace tsr
