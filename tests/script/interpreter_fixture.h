#pragma once
// A virtual machine for interpreter tests: a root that records suspended threads and the VM
// exceptions it reports, one module with an assembler, and helpers that make script functions,
// value records and run code on a main thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/script/script_assembler.h"
#include "support/script/script_test_tools.h"

namespace tsr::test {

class RecordingVm : public ScriptContext {
 public:
  void OnThreadSuspended(Instance* instance, ScriptThread* thread) override {
    suspended.push_back({instance, thread});
  }
  struct Suspension {
    Instance* instance;
    ScriptThread* thread;
  };
  std::vector<Suspension> suspended;
};

// The reason of the recorder's last report ("Virtual Machine Exception\n\nReason: <text>\n"
// and the call stack after a blank line).
inline std::string LastReason(const ReportRecorder& hook) {
  if (hook.reports.empty()) return "";
  const std::string& text = hook.reports.back();
  const size_t at = text.find("Reason: ");
  if (at == std::string::npos) return text;
  const size_t begin = at + 8;
  const size_t end = text.find('\n', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class InterpreterFixture : public ::testing::Test {
 public:
  InterpreterFixture()
      : vm_holder_(ScriptContext::InitRoot(new RecordingVm())),
        vm(static_cast<RecordingVm*>(vm_holder_.Get())) {
    MainScriptVM = vm_holder_;
    CurrentScriptVM = vm;
    module_holder_ = ScriptContext::CreateChild(vm);
    module = module_holder_.Get();
    a = std::make_unique<ScriptAssembler>(module);
  }
  ~InterpreterFixture() override {
    a.reset();
    module_holder_.Release();
    MainScriptVM.Release();
    CurrentScriptVM = nullptr;
  }

  // An int (or other scalar) value record, usable as an operand through a.Record.
  Variable* Value(VarType* type, uint32_t bits, uint32_t flags = 0, const char* name = "") {
    Variable* v = module->NewVariable(type, flags, 1, true, module->InternString(name));
    if (type->GetKind() != KIND_STRING) v->value.bits = bits;  // texts start as the empty text
    return v;
  }
  Variable* Int(int32_t value) { return Value(vm->intType, static_cast<uint32_t>(value)); }
  Variable* Float(float value) {
    Variable* v = Value(vm->floatType, 0);
    v->value.f = value;
    return v;
  }
  uint32_t IntOperand(int32_t value) { return a->Record(Int(value)); }

  // A script function of the module with `params` int parameters and `locals` int locals.
  Funct* ScriptFunction(const char* name, uint32_t params = 0, uint32_t locals = 0,
                        Class* owner = nullptr) {
    Funct* f =
        module->NewFunct(FUNC_SCRIPT | (owner ? FUNC_METHOD : 0), module->InternString(name));
    for (uint32_t i = 0; i < params + locals; ++i) {
      f->variables.Push(module->NewVariable(vm->intType, 0, 1, false, module->InternString("v")));
    }
    f->paramCount = static_cast<uint8_t>(params);
    f->result = module->NewVariable(vm->intType, 0, 1, true, module->InternString("result"));
    if (owner != nullptr) {
      owner->AddFunction(f);
    } else {
      module->AddGlobalFunction(f);
    }
    return f;
  }
  // 1-based index of a global function, as call sites name it.
  uint16_t IndexOf(Funct* f, const Class* owner = nullptr) {
    const GenericArray<Funct*>& table = owner ? owner->functions : module->functions;
    for (uint32_t i = 0; i < table.Count(); ++i) {
      if (table[i] == f) return static_cast<uint16_t>(i + 1);
    }
    return 0;
  }
  ManagedClass* AddManagedClass(const char* name) {
    auto* type = new ManagedClass(module, module->InternString(name), sizeof(ManagedScriptInstance),
                                  vm->managedRootClass);
    module->AddType(type, 0);
    return type;
  }
  Variable* AddMember(Class* type, const char* name, VarType* member_type) {
    Variable* member =
        module->NewVariable(member_type, VAR_MEMBER, 1, false, module->InternString(name));
    type->AddVariable(member);
    return member;
  }
  uint32_t TypeIndex(const VarType* type) {
    for (uint32_t i = 0; i < module->types.Count(); ++i) {
      if (module->types[i] == type) return i;
    }
    return UINT32_MAX;
  }

  // Runs the function on a fresh main thread with the records as arguments; returns the
  // thread's frame count when Execute came back (0 after a normal return).
  uint32_t Run(Funct* f, std::initializer_list<Variable*> args = {}, Instance* instance = nullptr) {
    ScriptThread* thread = vm->AcquireThread(module, ThreadStartOptions{0, 0});
    ScriptFrame* frame = vm->PushFrame(thread, f, instance);
    uint32_t depth = 0;
    if (frame != nullptr) {
      std::vector<void*> cells(args.begin(), args.end());
      std::vector<Variable*> variables(args.begin(), args.end());
      vm->PassArguments(frame, thread, cells.data(), variables.data());
      vm->Execute(thread, frame, 0);
      depth = thread->frameCount;
      last_frame_ip = thread->frames[1].instructionPointer;
    }
    while (thread->frameCount > 0) vm->LeaveFrame(thread);
    vm->EndThread();
    return depth;
  }
  // Assembles the code for a fresh function and runs it.
  template <class Build>
  void RunCode(Build build) {
    Funct* f = ScriptFunction("code");
    build();
    a->Finish(f);
    Run(f);
  }

  RefPtr<ScriptContext> vm_holder_;
  RecordingVm* vm;
  RefPtr<ScriptContext> module_holder_;
  ScriptContext* module = nullptr;
  std::unique_ptr<ScriptAssembler> a;
  ReportRecorder hook{vm};
  const uint32_t* last_frame_ip = nullptr;
};

}  // namespace tsr::test
