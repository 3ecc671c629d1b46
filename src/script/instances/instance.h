#pragma once
// Instance: a script object. Its memory is the native part (this object, or a larger native
// object whose first base is Instance) followed by the members' storage, so Instance must stay
// the first base of every native part.
//
// ManagedInstance adds the reference count and weak tracker; ManagedScriptInstance is the managed
// object of classes declared in script (the last strong reference deletes it), while a
// ManagedNativeInstance's native class decides what its last reference does.

#include <cstdint>

#include "script/instances/weak_ptr.h"
#include "script/types/script_types.h"
#include "script/types/variable.h"

namespace tsr {

class ScriptResult;
struct NativeArgList;
struct ThreadStartOptions;

class Instance {
 public:
  Instance() = default;
  explicit Instance(Class* type) : class_(type) {}
  // Runs only the native destructor: the memory belongs to the class's allocator.
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Reads the members an output adapter wrote; false when the stream is bad.
  virtual bool Deserialize(SerializeInputAdapter& input);
  virtual void Serialize(SerializeOutputAdapter& output) const;
  virtual uint32_t GetMemoryUsage() const;
  virtual void SetClass(Class* type) { class_ = type; }
  // Deletes the object the way its kind requires.
  virtual void DeleteObject();

  Class* GetClass() const { return class_; }
  bool IsInstanceOf(const Class* type) const;
  // Member i's storage and declaration.
  void* GetVariablePtr(uint32_t index) const;
  VariableRef GetVariableRef(uint32_t index) const;
  // The storage at a byte offset after the native part.
  void* GetStorageAt(uint32_t byte_offset) const;

  // Calls into script from native code (script/call_into_script.h defines CallMethod). The
  // index is into the class's functions; the holder receives the method's result variable.
  void InvokeMethod(ScriptResult* out, uint32_t method_index, const ThreadStartOptions& options);
  template <typename... Args>
  void CallMethod(ScriptResult* out, uint32_t method_index, const ThreadStartOptions& options,
                  const Args&... args);
  void CallMethodWithArgs(ScriptResult* out, uint32_t method_index,
                          const ThreadStartOptions& options, NativeArgList args);

 protected:
  Class* class_ = nullptr;
};

class ManagedInstance : public Instance, public WeakPtrBase {
 public:
  ManagedInstance() = default;
  // Keeps a class already stored in the memory (constructing into allocated instance memory).
  explicit ManagedInstance(Class* type) : Instance(type) {}

  static ManagedInstance* FromWeakBase(WeakPtrBase* base) {
    return static_cast<ManagedInstance*>(base);
  }
};

// The last strong reference, or an explicit delete with none left, goes to the class.
class ManagedScriptInstance : public ManagedInstance {
 public:
  using ManagedInstance::ManagedInstance;

  void Delete() override;        // the last reference
  void DeleteObject() override;  // an explicit delete
};

// Each native class supplies what its last reference does.
class ManagedNativeInstance : public ManagedInstance {
 public:
  using ManagedInstance::ManagedInstance;

  void DeleteObject() override;
};

}  // namespace tsr
