#pragma once
// The script classes ScriptBitSerializer, ScriptBitWriter and ScriptBitReader: each instance
// points at a handle over a packet's stream that the replication transport owns and sets. An
// instance a script makes itself points at nothing, and its methods then read and write
// nothing.

#include "replication/wire/bit_handles.h"
#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "script/types/script_class.h"

namespace tsr::il {

// Instances live in the VM's memory: the last reference hands them back to their class.
class HandleInstance : public ManagedNativeInstance {
 public:
  using ManagedNativeInstance::ManagedNativeInstance;
  void Delete() override {
    if (Class* type = GetClass()) type->DeleteInstance(this);
  }
};

class ScriptBitSerializer final : public HandleInstance {
 public:
  using HandleInstance::HandleInstance;
  BitSerializer* handle = nullptr;
};

class ScriptBitWriter final : public HandleInstance {
 public:
  using HandleInstance::HandleInstance;
  BitWriter* handle = nullptr;
};

class ScriptBitReader final : public HandleInstance {
 public:
  using HandleInstance::HandleInstance;
  BitReader* handle = nullptr;
};

using ScriptBitSerializerClass = NativeScriptClass<ScriptBitSerializer, "ScriptBitSerializer">;
using ScriptBitWriterClass = NativeScriptClass<ScriptBitWriter, "ScriptBitWriter">;
using ScriptBitReaderClass = NativeScriptClass<ScriptBitReader, "ScriptBitReader">;

// Named here so that a program naming them keeps the registrators.
extern NativeClassRegistrator<ScriptBitSerializerClass> ScriptBitSerializerClassRegistrator;
extern NativeClassRegistrator<ScriptBitWriterClass> ScriptBitWriterClassRegistrator;
extern NativeClassRegistrator<ScriptBitReaderClass> ScriptBitReaderClassRegistrator;

// The handle behind a ScriptBitSerializer instance; null for another instance or none.
BitSerializer* BitSerializerOf(Instance* instance);

// Whether the argument cell of an int, bool or float parameter holds the value itself. A static
// array with elements does not: its cell holds the pointer to them, which a read must never
// overwrite nor a write send. (A native handle, a static array without elements, holds its
// 64-bit value in the cell.)
bool CellHoldsScalar(const Variable* param);

}  // namespace tsr::il
