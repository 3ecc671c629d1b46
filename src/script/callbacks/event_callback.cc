/*
 * Runs and frees one event callback according to its holdKind. A native handler gives its own
 * answer; the two script forms fill parameters, call a function and count the event as handled
 * only on a true bool result. An argument block supplies the parameters of a function shared by
 * its callback kind, while a ScriptCallback carries its own function and takes at most the
 * emitting instance. Moves empty the source, so each owned object is freed by one holder.
 */
#include "script/callbacks/event_callback.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "script/callbacks/callback_registry.h"
#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "system/memory/small_block_allocator.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

// The first parameter when it can take an object: a class-typed single value that is not one of
// the shared null markers.
Variable* ObjectParam(Funct* funct) {
  if (funct == nullptr || funct->paramCount == 0 || funct->variables.IsEmpty()) return nullptr;
  Variable* first = funct->variables[0];
  if (first == nullptr || first->GetTypeKind() != KIND_CLASS || first->IsStaticArray() ||
      IsNullArg(first)) {
    return nullptr;
  }
  return first;
}

// A result of another type counts as unhandled, whatever its value.
bool IsTrueBool(const Variable* result) {
  return Variable::IsBool(result) && result->value.i != 0;
}

// One argument-block slot into its parameter. Vectors and texts are copied into what the
// parameter owns: pointing it at the block would leave it dangling once the holder goes.
void StoreSlot(ScriptContext* context, Variable* param, uint64_t slot) {
  switch (param->GetTypeKind()) {
    case KIND_VECTOR:
      // The slot's bits are the address of three floats; a zero slot leaves the parameter with its
      // earlier value.
      if (float* own = CellFloats(param); own != nullptr && slot != 0) {
        std::memcpy(own, reinterpret_cast<const float*>(static_cast<uintptr_t>(slot)),
                    3 * sizeof(float));
      }
      return;
    case KIND_STRING:
      context->AssignString(reinterpret_cast<const char*>(static_cast<uintptr_t>(slot)), param,
                            param, false);
      return;
    default:
      param->value.bits = slot;
      return;
  }
}

bool InvokeArgumentBlock(const EventCallback& holder, Instance* instance) {
  CallbackRegistry* registry = GetCallbackRegistry();
  if (registry == nullptr || !registry->context || holder.kindIndex >= registry->classes.Count()) {
    return false;
  }
  ScriptContext* context = registry->context.Get();
  // One index serves both the registry's classes and the context's functions, so it must be in
  // range for both tables.
  if (holder.kindIndex >= context->functions.Count()) return false;
  Funct* prototype = context->functions[holder.kindIndex];
  if (prototype == nullptr) return false;
  const CallbackClass* kind_class = registry->classes[holder.kindIndex];

  // The parameters and result belong to the shared function, so filling, calling and reading the
  // result happen under one lock.
  CriticalSectionGuard lock(context->root->lock);
  uint32_t first_value = 0;
  Variable* emitter = nullptr;
  if (kind_class != nullptr && kind_class->passEmitter != 0) {
    emitter = ObjectParam(prototype);
    if (emitter != nullptr) AssignObjectValue(emitter, emitter, instance);
    // Parameter 0 is set aside for the emitter even when it cannot take an object, so parameter 1
    // reads slots[0] and parameter 2 reads slots[1].
    first_value = 1;
  }
  if (holder.data != nullptr) {
    const auto* slots = static_cast<const uint64_t*>(holder.data);
    // The block carries no length: with three parameters and an emitter it must hold two 8-byte
    // slots.
    const uint32_t params = std::min<uint32_t>(prototype->paramCount, prototype->variables.Count());
    for (uint32_t p = first_value; p < params; ++p) {
      StoreSlot(context, prototype->variables[p], slots[p - first_value]);
    }
  }
  ScriptThread* thread = MainScriptVM ? MainScriptVM->currentThread : nullptr;
  context->CallFunction(thread, prototype);
  // The parameter would otherwise keep the emitter counted until the next call.
  if (emitter != nullptr) AssignObjectValue(emitter, emitter, nullptr);
  return IsTrueBool(prototype->result);
}

bool InvokeScriptCallback(ScriptCallback* callback, Instance* instance) {
  Variable* target = instance != nullptr ? ObjectParam(callback->function) : nullptr;
  if (target != nullptr) {
    Class* type = instance->GetClass();
    const bool fits = type != nullptr && type->InheritsFrom(target->GetType());
    // An instance of an unrelated class is passed as null; the function is still called.
    AssignObjectValue(target, target, fits ? instance : nullptr);
  }
  ScriptThread* thread = CurrentScriptVM != nullptr ? CurrentScriptVM->currentThread : nullptr;
  ScriptResult result = callback->Invoke(thread);
  if (target != nullptr) AssignObjectValue(target, target, nullptr);
  return IsTrueBool(result.Get());
}

}  // namespace

// The source ends with null data, so its destructor frees nothing.
EventCallback::EventCallback(EventCallback&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      kindIndex(std::exchange(other.kindIndex, kNoCallbackKind)),
      holdKind(std::exchange(other.holdKind, uint8_t{0})) {}

EventCallback& EventCallback::operator=(EventCallback&& other) noexcept {
  // Without this test a self-move would free the very callback it should keep.
  if (this != &other) {
    Release();
    data = std::exchange(other.data, nullptr);
    kindIndex = std::exchange(other.kindIndex, kNoCallbackKind);
    holdKind = std::exchange(other.holdKind, uint8_t{0});
  }
  return *this;
}

void EventCallback::Release() {
  // The pointer is cleared before the delete, so a second Release, even one reached from the
  // destructor being run, finds nothing to free.
  void* owned = std::exchange(data, nullptr);
  if (owned == nullptr) return;
  switch (holdKind) {
    case kHoldArgumentBlock:
      GlobalAllocator->Free(owned);
      return;
    case kHoldScriptCallback:
      delete static_cast<ScriptCallback*>(owned);
      return;
    case kHoldNativeHandler:
      delete static_cast<NativeEventHandler*>(owned);
      return;
    default:
      return;
  }
}

bool EventCallback::Invoke(Instance* instance, BaseItem* arguments) {
  // Only locals after the call: the call may move this holder (its set grows) or remove it.
  switch (holdKind) {
    case kHoldNativeHandler:
      return data != nullptr &&
             static_cast<NativeEventHandler*>(data)->Invoke(instance, arguments, this);
    case kHoldArgumentBlock:
      // Null data is no bar here: the function still runs, with the parameters other than the
      // emitter left as they were.
      return InvokeArgumentBlock(*this, instance);
    case kHoldScriptCallback:
      return data != nullptr && InvokeScriptCallback(static_cast<ScriptCallback*>(data), instance);
    default:
      return false;
  }
}

}  // namespace tsr
