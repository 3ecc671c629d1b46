#pragma once
// The registrator of one native enumeration: the Declare pass adds the enumeration and its
// constants to the context.

#include <cstddef>
#include <cstdint>

#include "script/registration/script_registrator.h"

namespace tsr {

struct ScriptEnumValue {
  const char* name;
  int32_t value;
};

class EnumRegistrator : public ScriptRegistrator {
 public:
  // `values` (in declaration order) must outlive the registrator: usually a static table.
  EnumRegistrator(const char* enum_name, const ScriptEnumValue* values, size_t value_count,
                  ScriptRegistrator** list = nullptr);

  void Declare(ScriptRegistratorArgs& args) override;

 private:
  const char* enum_name_;
  const ScriptEnumValue* values_;
  size_t value_count_;
};

}  // namespace tsr
