#include "script/interpreter/live_temps.h"

#include <cstring>

#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter/script_thread.h"
#include "script/types/variable.h"

namespace tsr {
namespace {

// The kinds of the temporary arrays, in the order of the live-temporaries word.
constexpr uint32_t kGroupKinds[kTempKinds] = {KIND_INT, KIND_FLOAT, KIND_CLASS, KIND_STRING,
                                              KIND_VECTOR};
constexpr uint32_t kValueBytes[kTempKinds] = {4, 4, 8, 8, 12};

GenericArray<Variable*>& TempsOf(ScriptContext* root, uint32_t temp_kind) {
  switch (temp_kind) {
    case kTempInt:
      return root->intTemps;
    case kTempFloat:
      return root->floatTemps;
    case kTempObject:
      return root->objectTemps;
    case kTempString:
      return root->stringTemps;
    default:
      return root->vectorTemps;
  }
}

// A count beyond the temporaries that exist would read past the array; both directions clamp
// the same way, so they agree on the layout.
uint32_t LiveCount(ScriptContext* root, uint32_t live_temps, uint32_t temp_kind) {
  const uint32_t count = LiveTempCount(live_temps, temp_kind);
  const uint32_t available = TempsOf(root, temp_kind).Count();
  return count < available ? count : available;
}

uint32_t GroupHeader(uint32_t count, uint32_t temp_kind) {
  return count | (kGroupKinds[temp_kind] << 16);
}

void SaveValue(ScriptContext* root, uint32_t temp_kind, const Variable* temp, uint8_t* at) {
  switch (temp_kind) {
    case kTempInt:
    case kTempFloat:
      std::memcpy(at, &temp->value.u, 4);
      return;
    case kTempObject:
      std::memcpy(at, &temp->value.pointer, 8);
      return;
    case kTempString: {
      // A pooled text outlives the call; anything else may be changed or freed by it.
      const char* text = temp->value.text;
      if (text != nullptr && text != root->emptyString &&
          root->FindOwningStringPool(text) == nullptr) {
        text = root->AllocBlock(static_cast<uint32_t>(std::strlen(text)) + 1, text);
      }
      std::memcpy(at, &text, 8);
      return;
    }
    default: {
      const float* components = static_cast<const float*>(temp->value.pointer);
      if (components != nullptr) {
        std::memcpy(at, components, 12);
      } else {
        std::memset(at, 0, 12);
      }
      return;
    }
  }
}

void RestoreValue(ScriptContext* root, uint32_t temp_kind, Variable* temp, const uint8_t* at) {
  switch (temp_kind) {
    case kTempInt:
    case kTempFloat:
      std::memcpy(&temp->value.u, at, 4);
      return;
    case kTempObject: {
      void* pointer;
      std::memcpy(&pointer, at, 8);
      if (temp->value.pointer != pointer) temp->value.pointer = pointer;
      return;
    }
    case kTempString: {
      char* text;
      std::memcpy(&text, at, 8);
      root->AssignString(text, temp, &temp->value, false);
      root->FreeBlock(text);
      return;
    }
    default:
      if (temp->value.pointer != nullptr) std::memcpy(temp->value.pointer, at, 12);
      return;
  }
}

}  // namespace

uint32_t SaveLiveTemps(ScriptContext* root, ScriptThread* thread, uint32_t live_temps) {
  uint32_t bytes = 0;
  for (uint32_t kind = 0; kind < kTempKinds; ++kind) {
    const uint32_t count = LiveCount(root, live_temps, kind);
    if (count != 0) bytes += 4 + count * kValueBytes[kind];
  }
  if (bytes == 0) return 0;
  // Pushes are not bounds-checked elsewhere; these would run off the record.
  if (uint64_t{thread->stackUsed} + bytes > kValueStackBytes) {
    root->Error("Stack overflow", 2);
    return 0;
  }
  uint8_t* at = thread->valueStack + thread->stackUsed;
  for (uint32_t kind = 0; kind < kTempKinds; ++kind) {
    const uint32_t count = LiveCount(root, live_temps, kind);
    if (count == 0) continue;
    const uint32_t header = GroupHeader(count, kind);
    std::memcpy(at, &header, 4);
    at += 4;
    const GenericArray<Variable*>& temps = TempsOf(root, kind);
    for (uint32_t i = 0; i < count; ++i, at += kValueBytes[kind]) {
      SaveValue(root, kind, temps[i], at);
    }
  }
  thread->stackUsed += bytes;
  return bytes;
}

void RestoreLiveTemps(ScriptContext* root, ScriptThread* thread, uint32_t offset,
                      uint32_t live_temps) {
  for (uint32_t kind = 0; kind < kTempKinds; ++kind) {
    const uint32_t count = LiveCount(root, live_temps, kind);
    if (count == 0) continue;
    const uint32_t group_bytes = 4 + count * kValueBytes[kind];
    if (uint64_t{offset} + group_bytes > kValueStackBytes) return;
    // A save that was refused left no groups: a header that does not match is not ours. A
    // restored group's header is consumed, so stale bytes never pass for a group (whose texts
    // were given back already).
    uint32_t header;
    std::memcpy(&header, thread->valueStack + offset, 4);
    if (header != GroupHeader(count, kind)) return;
    std::memset(thread->valueStack + offset, 0, 4);
    const uint8_t* at = thread->valueStack + offset + 4;
    const GenericArray<Variable*>& temps = TempsOf(root, kind);
    for (uint32_t i = 0; i < count; ++i, at += kValueBytes[kind]) {
      RestoreValue(root, kind, temps[i], at);
    }
    offset += group_bytes;
  }
}

}  // namespace tsr
