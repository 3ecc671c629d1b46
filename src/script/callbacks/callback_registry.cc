#include "script/callbacks/callback_registry.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_type.h"
#include "script/callbacks/event_callback.h"
#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

DescriptorRegistrator<CallbackClass> CallbackClassBaseClassRegistrator(ClassHash("ModuleCore"));

namespace {

CallbackRegistry* g_callback_registry = nullptr;

constexpr uint32_t kSlotBytes = 8;
constexpr uint32_t kVectorBytes = 12;

bool IsVectorParam(const Variable* param) {
  return param->GetTypeKind() == KIND_VECTOR;
}

// The parameters a prototype declares (never more than it has records for).
uint32_t ParamCount(const Funct* prototype) {
  return std::min<uint32_t>(prototype->paramCount, prototype->variables.Count());
}

uint32_t BlockSize(const Funct* prototype, uint32_t skip) {
  uint32_t size = 0;
  for (uint32_t p = skip; p < ParamCount(prototype); ++p) {
    size += kSlotBytes + (IsVectorParam(prototype->variables[p]) ? kVectorBytes : 0);
  }
  return size;
}

// The text as the context's pool holds it: a constant of a contiguous pool as it is, the empty
// text as the pool's, anything else added.
const char* PoolText(ScriptContext* context, const char* text) {
  ContextPool& pool = context->pool;
  if (pool.IsContiguous() && text >= pool.GetStart() && text < pool.GetEnd()) return text;
  if (text[0] == '\0') return pool.GetEmptyText();
  return pool.AddText(text);
}

// Value blocks of at least `bytes` bytes of floats or ints: the only ones a slot may copy from.
bool HoldsFourBytes(VariableType type) {
  return type == VariableType::kScalar || type == VariableType::kInteger ||
         type == VariableType::kFlags;
}
bool HoldsVector(VariableType type) {
  return type == VariableType::kVector3 || type == VariableType::kVector4 ||
         type == VariableType::kColor || type == VariableType::kMatrix;
}

// Fills one slot from the object's value of the parameter's configuration variable. A value
// whose declared type does not match the parameter leaves the slot as it was: reading it in
// the parameter's form would read past the value.
void FillSlot(ScriptContext* context, const Variable* param, const BaseContainer* object,
              uint32_t index, uint64_t* slot, float** vector_storage) {
  const BaseClass* object_class = object->GetClass();
  const bool declared = index < object_class->GetVariableCount();
  const void* value = declared ? object->FindEffectiveValue(index) : nullptr;
  const VariableType type = declared ? object_class->GetVariable(index).type : VariableType::kNull;
  const uint32_t kind = param->GetTypeKind();
  const bool is_bool = param->GetType() == context->root->boolType;

  if (kind == KIND_VECTOR) {
    float* storage = *vector_storage;
    *vector_storage += 3;
    *slot = reinterpret_cast<uintptr_t>(storage);
    if (value != nullptr && HoldsVector(type)) std::memcpy(storage, value, kVectorBytes);
  } else if (is_bool || kind == KIND_INT_LIKE) {
    *slot = value != nullptr && *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
  } else if (kind == KIND_INT || kind == KIND_FLOAT) {
    if (value != nullptr && HoldsFourBytes(type)) std::memcpy(slot, value, 4);
    if (value != nullptr && type == VariableType::kBoolean) {
      *slot = *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
    }
  } else if (kind == KIND_STRING) {
    const char* text =
        type == VariableType::kString ? ContainerValue<VariableType::kString>::Read(value) : "";
    *slot = reinterpret_cast<uintptr_t>(PoolText(context, text));
  }
}

}  // namespace

CallbackRegistry* SetCallbackRegistry(CallbackRegistry* registry) {
  return std::exchange(g_callback_registry, registry);
}

CallbackRegistry* GetCallbackRegistry() {
  return g_callback_registry;
}

int32_t CallbackRegistry::FindKind(const CallbackClass* kind_class) const {
  for (uint32_t i = 0; i < classes.Count(); ++i) {
    if (classes[i] == kind_class) return static_cast<int32_t>(i);
  }
  return -1;
}

bool CallbackRegistry::BuildCallback(BaseContainer* object, EventCallback* holder) {
  holder->Release();
  holder->holdKind = kHoldArgumentBlock;
  CallbackRegistry* registry = GetCallbackRegistry();
  if (registry == nullptr || !registry->context || object == nullptr) return false;
  const auto* kind_class = ItemCast<CallbackClass>(object->GetClass());
  const int32_t kind = kind_class != nullptr ? registry->FindKind(kind_class) : -1;
  ScriptContext* context = registry->context.Get();
  // A kind without its prototype function cannot be called.
  if (kind < 0 || static_cast<uint32_t>(kind) >= context->functions.Count() ||
      static_cast<uint32_t>(kind) >= kNoCallbackKind) {
    return false;
  }
  const Funct* prototype = context->functions[static_cast<uint32_t>(kind)];
  if (prototype == nullptr) return false;

  const uint32_t skip = kind_class->passEmitter != 0 ? 1 : 0;
  const uint32_t params = ParamCount(prototype);
  if (skip < params) {
    const uint32_t size = BlockSize(prototype, skip);
    // Blocks come from the small-block allocator, which serves nothing larger.
    if (size > ISmallBlockAllocator::kMaxBlockSize) return false;
    void* block = GlobalAllocator->Alloc(size);
    std::memset(block, 0, size);
    auto* slots = static_cast<uint64_t*>(block);
    auto* vector_storage = reinterpret_cast<float*>(slots + (params - skip));
    for (uint32_t p = skip; p < params; ++p) {
      FillSlot(context, prototype->variables[p], object, p - skip, &slots[p - skip],
               &vector_storage);
    }
    holder->data = block;
  }
  holder->kindIndex = static_cast<uint16_t>(kind);
  return true;
}

}  // namespace tsr
