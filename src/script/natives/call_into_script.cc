// Entries from native code into script: functions and methods run on a script thread in frames
// of their own, natives of both forms through a frame as well (so the call stack names them), and
// methods with native arguments packed into their parameter variables.

#include "script/natives/call_into_script.h"

#include <algorithm>
#include <cstring>

#include "platform/numbers/saturating_cast.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/script_thread.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

ScriptContext* RootOfFunction(const Funct* funct, ScriptContext* fallback) {
  return funct->context != nullptr ? funct->context->root : fallback;
}

// Frames need a script thread. Native code may call in before any thread was taken (at start-up,
// from a constructor run by native code): then one is taken for the call and ended after it.
class CallThread {
 public:
  CallThread(ScriptContext* vm, ScriptThread* thread, Funct* funct) : vm_(vm), thread_(thread) {
    if (thread_ != nullptr) return;
    ScriptContext* context = funct->context != nullptr ? funct->context : vm;
    thread_ = vm->AcquireThread(context, ThreadStartOptions{0, 0});
    owned_ = true;
  }
  ~CallThread() {
    if (owned_) vm_->EndThread();
  }
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  ScriptThread* Get() const { return thread_; }

 private:
  ScriptContext* vm_;
  ScriptThread* thread_;
  bool owned_ = false;
};

// The current instance and local block of the VM, put back when the call is over.
class SavedCallState {
 public:
  explicit SavedCallState(ScriptContext* vm)
      : vm_(vm), instance_(vm->thisVariable->value.pointer), locals_(vm->currentLocals) {}
  ~SavedCallState() {
    vm_->thisVariable->value.pointer = instance_;
    vm_->currentLocals = locals_;
  }
  SavedCallState(const SavedCallState&) = delete;
  SavedCallState& operator=(const SavedCallState&) = delete;

 private:
  ScriptContext* vm_;
  void* instance_;
  uint64_t* locals_;
};

bool IsNative(const Funct* funct) {
  return (funct->functFlags & (FUNC_NATIVE | FUNC_NATIVE_DIRECT)) != 0;
}

// A native through a frame: push, pass the parameters, call by its form, leave.
void RunNative(ScriptContext* vm, ScriptThread* thread, Funct* funct, Instance* instance,
               Variable** params) {
  ScriptFrame* frame = vm->PushFrame(thread, funct, instance);
  if (frame == nullptr) return;
  void* const* cells = reinterpret_cast<void* const*>(params);
  vm->PassArguments(frame, thread, cells, params);
  if ((funct->functFlags & FUNC_NATIVE) != 0) {
    vm->thisVariable->value.pointer = instance;
    ScriptArgs args{reinterpret_cast<void**>(params), params};
    // A static function has the entry form without instance, whatever it is called on.
    if (instance != nullptr && (funct->functFlags & FUNC_STATIC) == 0) {
      reinterpret_cast<ScriptMethodNative>(funct->code)(instance, &args, funct);
    } else {
      reinterpret_cast<ScriptNative>(funct->code)(&args, funct);
    }
  } else if (instance != nullptr) {
    vm->CallNative(funct->context, thread, frame, funct, instance, cells);
  } else {
    vm->CallNativeFunction(funct->context, thread, frame, funct, cells, nullptr);
  }
  vm->LeaveFrame(thread);
}

// The result a call of a body-less function gives: the root's default for the return kind.
Variable* DefaultResult(const ScriptContext* vm, const Funct* funct) {
  if (funct->result == nullptr) return nullptr;
  switch (TypeWordKind(funct->result->typeWord)) {
    case KIND_FLOAT:
      return vm->floatResult;
    case KIND_VECTOR:
      return vm->vectorResult;
    case KIND_STRING:
      return vm->stringResult;
    case KIND_CLASS:
    case KIND_TYPENAME:
      return vm->nullArg;
    case KIND_VOID:
      return nullptr;
    default:
      return vm->intResult;
  }
}

bool IsReferenceParam(const Variable* param) {
  return (param->flags & (VAR_REF_A | VAR_REF_B)) != 0;
}

// An array parameter, or a static array other than a vector passed by value, takes the caller's
// storage instead of a copy.
bool TakesCallerStorage(const Variable* param) {
  if (!param->IsStaticArray()) return false;
  return IsReferenceParam(param) || (param->flags & VAR_ARRAY_ARG) != 0 ||
         TypeWordKind(param->typeWord) != KIND_VECTOR;
}

void Redirect(Variable* param, void* storage) {
  if ((param->flags & VAR_ARRAY_ARG) == 0) {
    param->value.pointer = storage;
    return;
  }
  // An array argument's storage: the element pointer, then the 16-bit element count.
  std::memcpy(&param->value.pointer, storage, sizeof(void*));
  uint16_t count;
  std::memcpy(&count, static_cast<const char*>(storage) + sizeof(void*), sizeof(count));
  if (TypeWordKind(param->typeWord) == KIND_VECTOR) {
    param->dim2 = count;
  } else {
    param->dim1 = count;
  }
}

// One native value into a parameter by the parameter's kind; a value of no fitting form leaves
// the parameter as it was.
void PackValue(ScriptContext* vm, Variable* param, const NativeArg& arg) {
  switch (TypeWordKind(param->typeWord)) {
    case KIND_FLOAT:
      if (arg.kind == NativeArgKind::kFloat) param->value.f = static_cast<float>(arg.f);
      if (arg.kind == NativeArgKind::kInt) param->value.f = static_cast<float>(arg.i);
      return;
    case KIND_VECTOR:
      if (arg.kind == NativeArgKind::kVector && arg.floats != nullptr) {
        if (float* own = CellFloats(param)) std::memcpy(own, arg.floats, 3 * sizeof(float));
      }
      return;
    case KIND_STRING:
      if (arg.kind == NativeArgKind::kText) {
        vm->AssignString(arg.text != nullptr ? arg.text : vm->emptyString, param, param, false);
      }
      return;
    case KIND_CLASS:
      if (arg.kind != NativeArgKind::kInstance) return;
      StoreInstance(param, *param, arg.instance);
      return;
    case KIND_QWORD:
    case KIND_TYPENAME:
      if (arg.kind == NativeArgKind::kQword || arg.kind == NativeArgKind::kType) {
        param->value.bits = arg.bits;
      }
      return;
    default:
      if (arg.kind == NativeArgKind::kInt) param->value.i = arg.i;
      if (arg.kind == NativeArgKind::kFloat) param->value.i = SaturatingCast<int32_t>(arg.f);
      return;
  }
}

Funct* MethodAt(const Class* type, uint32_t index) {
  if (type == nullptr || index >= type->functions.Count()) return nullptr;
  return type->functions[index];
}

Funct* NearestConstructor(const Class* type) {
  for (const Class* c = type; c != nullptr; c = c->GetBaseClass()) {
    const uint32_t index = c->constructorIndex;
    if (index == 0 || index > type->functions.Count()) continue;
    Funct* funct = type->functions[index - 1];
    if (funct != nullptr && funct->code != nullptr) return funct;
  }
  return nullptr;
}

}  // namespace

bool ParamRedirects::Save(Variable* param) {
  if (count_ == kMaxNativeArgs) return false;
  saved_[count_++] = {param, param->value, param->dim1, param->dim2};
  return true;
}

void ParamRedirects::Restore() {
  while (count_ > 0) {
    const Saved& saved = saved_[--count_];
    saved.param->value = saved.value;
    saved.param->dim1 = saved.dim1;
    saved.param->dim2 = saved.dim2;
  }
}

void ScriptContext::RunFunction(ScriptThread* thread, Funct* funct, Instance* instance,
                                Variable** args) {
  ScriptContext* vm = RootOfFunction(funct, root);
  CurrentScriptVM = vm;
  SavedCallState saved(vm);
  CallThread call_thread(vm, thread, funct);
  Variable** params = args != nullptr ? args : funct->variables.Data();
  // Native code is not bytecode: it is called through its frame, never interpreted.
  if (IsNative(funct)) {
    RunNative(vm, call_thread.Get(), funct, instance, params);
    return;
  }
  const uint32_t stop_depth = call_thread.Get()->frameCount;
  ScriptFrame* frame = vm->PushFrame(call_thread.Get(), funct, instance);
  if (frame == nullptr) return;
  vm->PassArguments(frame, call_thread.Get(), reinterpret_cast<void* const*>(params), params);
  vm->Execute(call_thread.Get(), frame, stop_depth);
}

namespace {

// A function by its form: natives through a frame of their own, script code in the interpreter.
void CallByForm(ScriptContext* context, ScriptThread* thread, Funct* funct, Instance* instance) {
  ScriptContext* vm = RootOfFunction(funct, context);
  CurrentScriptVM = vm;
  SavedCallState saved(vm);
  if (!IsNative(funct)) {
    vm->RunFunction(thread, funct, instance, nullptr);
    return;
  }
  CallThread call_thread(vm, thread, funct);
  RunNative(vm, call_thread.Get(), funct, instance, funct->variables.Data());
}

}  // namespace

void ScriptContext::CallFunction(ScriptThread* thread, Funct* funct) {
  CallByForm(root, thread, funct, nullptr);
}

void ScriptContext::CallFunctionOn(ScriptThread* thread, Funct* funct, Instance* instance) {
  if (instance == nullptr && (funct->functFlags & FUNC_STATIC) == 0) return;
  CallByForm(root, thread, funct, instance);
}

uint32_t ScriptContext::PackArguments(Funct* funct, NativeArgList args, uint32_t first,
                                      ParamRedirects* redirects) {
  uint32_t mask = 0;
  // One native argument per parameter; parameters past the given arguments keep their values.
  const uint32_t params = std::min<uint32_t>(funct->paramCount, funct->variables.Count());
  for (uint32_t i = first; i < params && i - first < args.count; ++i) {
    Variable* param = funct->variables[i];
    const NativeArg& arg = args.items[i - first];
    if (!TakesCallerStorage(param)) {
      PackValue(root, param, arg);
      continue;
    }
    if (arg.kind != NativeArgKind::kStorage || arg.storage == nullptr) continue;
    // Every redirected parameter is pointed back after the call, references or not: its own
    // storage must not be lost to the caller's, which may be gone by the next call.
    if (!redirects->Save(param)) continue;
    Redirect(param, arg.storage);
    if (IsReferenceParam(param) && i < 32) mask |= 1u << i;
  }
  return mask;
}

void ScriptContext::CallConstructorsWithArgs(Class* type, Instance* instance, NativeArgList args) {
  Funct* constructor = NearestConstructor(type);
  if (constructor == nullptr || constructor->paramCount == 0) {
    CallConstructors(type, instance, nullptr);
    return;
  }
  CriticalSectionGuard guard(root->lock);
  CurrentScriptVM = root;
  ParamRedirects redirects;
  root->PackArguments(constructor, args, 0, &redirects);
  CallConstructors(type, instance, constructor->variables.Data());
}

void Instance::InvokeMethod(ScriptResult* out, uint32_t method_index,
                            const ThreadStartOptions& options) {
  Funct* method = MethodAt(GetClass(), method_index);
  if (method == nullptr) {
    out->Reset();
    return;
  }
  Class* type = GetClass();
  ScriptContext* vm = RootOfFunction(method, type->context->root);
  CurrentScriptVM = vm;
  if ((options.flags & kCallOnNewThread) != 0) {
    if (!vm->CheckThreadNesting()) {
      out->Reset();
      return;
    }
    ScriptContext* context = method->context != nullptr ? method->context : type->context;
    ScriptThread* thread = vm->AcquireThread(context, options);
    vm->RunFunction(thread, method, this, nullptr);
    if (!vm->EndThread()) vm->OnThreadSuspended(this, thread);
  } else {
    vm->RunFunction(vm->currentThread, method, this, nullptr);
  }
  out->Reset(method->result);
}

void Instance::CallMethodWithArgs(ScriptResult* out, uint32_t method_index,
                                  const ThreadStartOptions& options, NativeArgList args) {
  Funct* method = MethodAt(GetClass(), method_index);
  if (method == nullptr) {
    out->Reset();
    return;
  }
  Class* type = GetClass();
  ScriptContext* vm = RootOfFunction(method, type->context->root);
  if (method->code == nullptr) {
    out->Reset(DefaultResult(vm, method));
    return;
  }
  CriticalSectionGuard guard(vm->lock);
  CurrentScriptVM = vm;
  ParamRedirects redirects;
  vm->PackArguments(method, args, 0, &redirects);
  InvokeMethod(out, method_index, options);
}

}  // namespace tsr
