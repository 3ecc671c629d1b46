#pragma once
// A VM with one module for the callback tests: assembled script functions that count their
// calls and answer true, false or nothing, function values naming them, and managed objects to
// bind methods to.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"

namespace tsr::test {

enum class Answer { kNothing, kFalse, kTrue };

// A function value that owns its count on the bound object's tracker.
class FunctionValue {
 public:
  FunctionValue(ScriptContext* context, uint16_t function_index, uint16_t class_index = 0,
                Instance* bound = nullptr)
      : ref_{context, nullptr, function_index, class_index} {
    if (bound != nullptr) AssignWeakRef(&ref_.boundObject, bound);
  }
  ~FunctionValue() { ReleaseReference(ref_.boundObject); }
  FunctionValue(const FunctionValue&) = delete;
  FunctionValue& operator=(const FunctionValue&) = delete;

  const FunctionRef* get() const { return &ref_; }

 private:
  FunctionRef ref_;
};

class CallbackFixture : public ::testing::Test {
 protected:
  struct Counted {
    Funct* funct;
    Variable* calls;  // an int the body increments
    int32_t Calls() const { return calls->value.i; }
  };

  // A script function (a method of `owner` when given) that counts its calls and returns the
  // answer as a bool, or returns nothing.
  Counted ScriptFunction(const char* name, Answer answer, Class* owner = nullptr) {
    ScriptContext* module = m.module();
    Funct* f = module->NewFunct(FUNC_SCRIPT | (owner != nullptr ? FUNC_METHOD : 0),
                                module->InternString(name));
    f->result = answer == Answer::kNothing ? m.root()->voidResult
                                           : module->NewVariable(m.root()->boolType, 0, 1, true,
                                                                 module->InternString("result"));
    Variable* calls =
        module->NewVariable(m.root()->intType, 0, 1, true, module->InternString("calls"));
    assembler.One(OP_INC, assembler.Record(calls));
    if (answer != Answer::kNothing) {
      assembler.LoadImm(assembler.Record(f->result), answer == Answer::kTrue ? 1 : 0);
    }
    assembler.Return();
    assembler.Finish(f);
    if (owner != nullptr) {
      owner->AddFunction(f);
    } else {
      module->AddGlobalFunction(f);
    }
    return {f, calls};
  }

  // 1-based positions, as function values name them.
  uint16_t GlobalIndex(const Funct* f) const { return IndexIn(m.module()->functions, f); }
  uint16_t MethodIndex(const Class* type, const Funct* f) const {
    return IndexIn(type->functions, f);
  }
  uint16_t ClassIndex(const Class* type) const {
    const GenericArray<VarType*>& types = m.module()->types;
    for (uint32_t i = 0; i < types.Count(); ++i) {
      if (types[i] == type) return static_cast<uint16_t>(i + 1);
    }
    return 0;
  }

  // A live managed object held by one strong reference.
  RefPtr<ManagedInstance> NewObject(Class* type) {
    return MakeInstanceRef(type->NewInstance(false));
  }

  ScriptCallback* NewCallback(const FunctionRef* value) {
    auto* callback = new ScriptCallback;
    callback->Set(value);
    return callback;
  }

  ScriptModule m;
  ReportRecorder hook{m.root()};
  ScriptAssembler assembler{m.module()};

 private:
  static uint16_t IndexIn(const GenericArray<Funct*>& table, const Funct* f) {
    for (uint32_t i = 0; i < table.Count(); ++i) {
      if (table[i] == f) return static_cast<uint16_t>(i + 1);
    }
    return 0;
  }
};

}  // namespace tsr::test
