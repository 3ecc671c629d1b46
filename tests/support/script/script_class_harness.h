#pragma once
// A native script class declared and linked in a test module the way start-up does it, with its
// bound natives called on an instance (method entries) or alone (static entries).
//
//   ScriptModule m;
//   ScriptValues v{m.module()};
//   ScriptClassHarness writer(m, il::ScriptBitWriterClassRegistrator, "ScriptBitWriter");
//   writer.Call(instance, "WriteInt", {v.Int(5)});

#include <gtest/gtest.h>

#include <vector>

#include "script/registration/class_registrator.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"

namespace tsr::test {

class ScriptClassHarness {
 public:
  ScriptClassHarness(ScriptModule& m, ClassRegistrator& registrator, const char* name)
      : m_(m), registrator_(registrator) {
    ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
    registrator.Declare(args);
    type_ = m.module()->FindClass(name);
    EXPECT_NE(type_, nullptr) << name;
    if (type_ == nullptr) return;
    // As if the scripts declared it.
    type_->typeFlags &= ~TYPE_NATIVE;
    EXPECT_TRUE(registrator.Link(args)) << name;
  }
  ~ScriptClassHarness() { registrator_.ForgetClass(type_); }
  ScriptClassHarness(const ScriptClassHarness&) = delete;
  ScriptClassHarness& operator=(const ScriptClassHarness&) = delete;

  Class* type() const { return type_; }

  // Runs the bound entry; `self` is ignored by a static one.
  void Call(Instance* self, const char* name, std::vector<Variable*> args,
            Variable* result = nullptr) {
    Funct* funct = type_ != nullptr ? BoundFunction(type_, name) : nullptr;
    if (funct == nullptr || funct->code == nullptr) return;
    Variable* const saved = funct->result;
    if ((funct->functFlags & FUNC_STATIC) != 0) {
      CallNative(reinterpret_cast<ScriptNative>(funct->code), funct, args, result);
    } else {
      CallNative(reinterpret_cast<ScriptMethodNative>(funct->code), self, funct, args, result);
    }
    funct->result = saved;
  }

 private:
  ScriptModule& m_;
  ClassRegistrator& registrator_;
  Class* type_ = nullptr;
};

}  // namespace tsr::test
