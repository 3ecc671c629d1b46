#pragma once
// ScriptCallback: a script function value bound into a record that native code calls later. It
// holds the function's module, the module that made the value and the object a method runs on
// by weak reference only, so a callback never keeps any of them alive: each call first checks,
// under the VM lock, that they still exist.
//
//   ScriptCallback* callback = new ScriptCallback;
//   callback->Set(function_value);                  // may raise a VM exception
//   ScriptResult result = callback->Invoke(thread);  // empty when nothing was called

#include <cstdint>

#include "script/instances/weak_ptr.h"
#include "script/natives/call_into_script.h"
#include "script/types/script_types.h"
#include "system/core/ref_count.h"

namespace tsr {

// What a function-typed script value points at.
struct FunctionRef {
  ScriptContext* context;       // the module the value was made in (not counted here)
  WeakPtrTracker* boundObject;  // one count on the tracker, or null
  uint16_t functionIndex;       // 1-based into the class's or the context's functions
  uint16_t classIndex;          // 1-based into the context's types; 0 for a global function
};

class ScriptCallback {
 public:
  ScriptCallback() = default;
  virtual ~ScriptCallback() = default;
  ScriptCallback(const ScriptCallback&) = delete;
  ScriptCallback& operator=(const ScriptCallback&) = delete;

  // Callback records are small and many: the small-block allocator serves them.
  static void* operator new(size_t bytes);
  static void operator delete(void* memory);

  // Binds the value (null leaves the callback empty). A function index outside the function
  // table raises "Invalid callback error" and leaves the callback empty; a method without a live
  // object to run on raises "NullPointerError" and never runs.
  void Set(const FunctionRef* value);
  // Releases the references and forgets the function; functionIndex stays.
  void Clear();
  // Runs the function under MainScriptVM's lock; empty when the modules, the function or the
  // bound object of a method are gone.
  ScriptResult Invoke(ScriptThread* thread);

  // The object a method is bound to, or null when there is none or it is gone.
  Instance* GetBoundObject() const { return GetTrackedInstance(boundObject.Get()); }

  Funct* function = nullptr;
  // The class whose functions hold `function` (the record's `class`); null for a global one.
  Class* functionClass = nullptr;
  RefPtr<WeakPtrTracker> owner;
  RefPtr<WeakPtrTracker> functionContext;
  RefPtr<WeakPtrTracker> boundObject;
  uint16_t functionIndex = 0;
};

// The context a weak context reference leads to; null once the context is being torn down.
ScriptContext* GetTrackedContext(const WeakPtrTracker* tracker);

}  // namespace tsr
