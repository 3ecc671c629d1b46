#pragma once
// A composed layout: what the registry builds once per item class (or per script class) by
// merging the layouts of every registered class along the item's class chain, and the script
// class's own records. Member offsets here are from the item itself; RPC indices are positions
// in the sorted lists, which is how peers address RPCs.

#include <cstdint>
#include <vector>

#include "replication/layouts/layout_records.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {

class CLayout;
struct ScriptClassEntry;

struct ComposedMember {
  const char* name = nullptr;
  // The record's offset plus its layout's base-cast offset.
  int64_t offset = 0;
  uint32_t order_key = 0;
  uint64_t size = 0;
  uint64_t alignment = 0;
  MemberFunctions functions;
  LayoutAttachment* attachments[3] = {};
  uint64_t words[2] = {};
  uint8_t flag = 0;
};

struct ComposedRpc {
  DynStringBase name;
  uint32_t id = 0;
  uint8_t flags[2] = {};
  // Position in its sorted list.
  uint32_t index = 0;
  int64_t base_offset = 0;
  uint8_t flag = 0;
  LayoutAttachment* attachment = nullptr;
  std::vector<RpcArgumentRecord> arguments;
  RpcPtrBase* invoker = nullptr;
  uint64_t script_slot = 0;
  uint32_t key = 0;
};

struct ComposedLayout {
  DynStringBase name;
  // The most derived registered layout of the item's class.
  const CLayout* native_layout = nullptr;
  const ScriptClassEntry* script_class = nullptr;
  uint64_t class_hash = 0;
  uint32_t script_key = 0;
  std::vector<ComposedMember> members;
  // Sorted by name.
  std::vector<ComposedRpc> native_rpcs;
  // Sorted by key.
  std::vector<ComposedRpc> script_rpcs;

  // Members by order key; equal keys keep the order they were added in.
  void AddMembers(const std::vector<MemberRecord>& records, int64_t base_offset);
  // RPCs with an invoker go to the native list, those with a script slot to the script list;
  // both lists are sorted again and their entries numbered.
  void AddRpcs(const std::vector<RpcRecord>& records, int64_t base_offset);
  // The native RPC with that name, or null.
  const ComposedRpc* FindNativeRpc(const char* rpc_name) const;
};

}  // namespace tsr::il
