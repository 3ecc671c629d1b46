#pragma once
// The records a replication layout is made of: one per replicated member, one per RPC and one
// per RPC argument. The functions copy a value between the item, a state buffer and a packet;
// the cursor's direction decides whether they read the buffer or fill it. Attachment objects
// are owned by the record's layout (or script-class entry), which deletes them; copies in
// composed layouts only point at them.

#include <cstdint>
#include <vector>

#include "replication/layouts/state_buffer.h"
#include "replication/wire/bit_handles.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {

class LayoutAttachment {
 public:
  virtual ~LayoutAttachment() = default;
};

// Invokes a native RPC on its target with the decoded argument values.
class RpcPtrBase {
 public:
  virtual ~RpcPtrBase() = default;
  // `arguments[i]` points at argument i's value as its load function stored it.
  virtual void Invoke(void* target, void* const* arguments) = 0;
};

using EncodeFn = bool (*)(StateBufferCursor& state, BitSerializer& bits);
using DecodeFn = bool (*)(BitSerializer& bits, StateBufferCursor& state);
using CompareValueFn = bool (*)(const void* value, StateBufferCursor& state);
using CompareBuffersFn = bool (*)(StateBufferCursor& a, StateBufferCursor& b);
using SaveFn = bool (*)(const void* value, StateBufferCursor& state);
using LoadFn = bool (*)(StateBufferCursor& state, void* value);
using ValueFn = void (*)(void* value);
using SpareFn = void (*)();

struct MemberFunctions {
  EncodeFn encode = nullptr;
  DecodeFn decode = nullptr;
  SpareFn spare[2] = {};
  CompareValueFn compare_value = nullptr;
  CompareBuffersFn compare_buffers = nullptr;
  SaveFn save = nullptr;
  LoadFn load = nullptr;
  ValueFn destroy = nullptr;
  ValueFn init = nullptr;
};

struct MemberRecord {
  // From the item part the layout's base cast gives.
  uint32_t offset = 0;
  // Composed layouts keep members sorted by it.
  uint32_t order_key = 0;
  uint64_t size = 0;
  const char* name = nullptr;
  uint64_t alignment = 0;
  MemberFunctions functions;
  LayoutAttachment* attachments[3] = {};
  uint64_t words[2] = {1, 0};
  uint8_t flag = 1;
};

struct ArgumentFunctions {
  EncodeFn encode = nullptr;
  DecodeFn decode = nullptr;
  SpareFn spare[4] = {};
  SaveFn save = nullptr;
  LoadFn load = nullptr;
  ValueFn destroy = nullptr;
  ValueFn init = nullptr;
};

struct RpcArgumentRecord {
  const char* name = nullptr;
  uint8_t kind = 0;
  uint32_t alignment = 0;
  uint32_t size = 0;
  ArgumentFunctions functions;
  LayoutAttachment* attachment = nullptr;
  uint8_t flag = 1;
};

struct RpcRecord {
  DynStringBase name;
  // djb2 of "Class::Method".
  uint32_t id = 0;
  uint8_t flags[2] = {0, 1};
  // Native RPCs have an invoker; script RPCs a slot and a sort key instead.
  RpcPtrBase* invoker = nullptr;
  uint64_t script_slot = 0;
  uint32_t key = 0;
  uint8_t flag = 0;
  LayoutAttachment* attachment = nullptr;
  std::vector<RpcArgumentRecord> arguments;
};

// Deletes what the records own: invokers and attachment objects.
void DeleteOwnedObjects(std::vector<MemberRecord>& members, std::vector<RpcRecord>& rpcs);

// djb2 of a text, as RPC ids are made ("RplConnection::Rpc_CrashServer").
constexpr uint32_t Djb2(const char* text) {
  uint32_t hash = 5381;
  for (; *text != '\0'; ++text) hash = hash * 33 + static_cast<unsigned char>(*text);
  return hash;
}

}  // namespace tsr::il
