/*
 * Merges the records of one layout at a time into a composed layout. Members are inserted in
 * order-key position, while RPCs are appended to the native or script list, which is then sorted
 * and renumbered. Both steps shift offsets to be relative to the item, and both may be repeated
 * for further layouts.
 */
#include "replication/layouts/composed_layout.h"

#include <cstring>

#include "replication/layouts/layout_sort.h"

namespace tsr::il {
namespace {

// Byte-wise, a null name first.
bool NameLess(const ComposedRpc& a, const ComposedRpc& b) {
  const char* x = a.name.c_str();
  const char* y = b.name.c_str();
  // Two null names compare as equal, so the ordering stays consistent and strcmp never sees a
  // null.
  if (x == nullptr || y == nullptr) return x == nullptr && y != nullptr;
  return std::strcmp(x, y) < 0;
}

bool KeyLess(const ComposedRpc& a, const ComposedRpc& b) {
  return a.key < b.key;
}

ComposedRpc ComposedFrom(const RpcRecord& record, int64_t base_offset) {
  ComposedRpc rpc;
  rpc.name = record.name;
  rpc.id = record.id;
  rpc.flags[0] = record.flags[0];
  rpc.flags[1] = record.flags[1];
  rpc.base_offset = base_offset;
  rpc.flag = record.flag;
  rpc.attachment = record.attachment;
  rpc.arguments = record.arguments;
  rpc.invoker = record.invoker;
  rpc.script_slot = record.script_slot;
  rpc.key = record.key;
  return rpc;
}

void Number(std::vector<ComposedRpc>& rpcs) {
  for (size_t i = 0; i < rpcs.size(); ++i) rpcs[i].index = static_cast<uint32_t>(i);
}

}  // namespace

void ComposedLayout::AddMembers(const std::vector<MemberRecord>& records, int64_t base_offset) {
  // The position only moves forward within a call, so records must come in ascending order key.
  // With keys 0 and 5 present, adding 3 and 5 puts 3 at position 1 and the new 5 at position 3,
  // after the old one.
  size_t at = 0;
  for (const MemberRecord& record : records) {
    while (at < members.size() && members[at].order_key <= record.order_key) ++at;
    ComposedMember member;
    member.name = record.name;
    // Signed, because the base offset is negative when the part lies below the item in memory.
    member.offset = int64_t{record.offset} + base_offset;
    member.order_key = record.order_key;
    member.size = record.size;
    member.alignment = record.alignment;
    member.functions = record.functions;
    for (int i = 0; i < 3; ++i) member.attachments[i] = record.attachments[i];
    member.words[0] = record.words[0];
    member.words[1] = record.words[1];
    member.flag = record.flag;
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), member);
  }
}

void ComposedLayout::AddRpcs(const std::vector<RpcRecord>& records, int64_t base_offset) {
  for (const RpcRecord& record : records) {
    // An invoker takes precedence over a script slot, and a record with neither is dropped.
    if (record.invoker != nullptr) {
      native_rpcs.push_back(ComposedFrom(record, base_offset));
    } else if (record.script_slot != 0) {
      script_rpcs.push_back(ComposedFrom(record, base_offset));
    }
  }
  LayoutQuickSort(native_rpcs.data(), static_cast<int64_t>(native_rpcs.size()), NameLess);
  LayoutQuickSort(script_rpcs.data(), static_cast<int64_t>(script_rpcs.size()), KeyLess);
  // Numbering must follow the sort, and indices are final only after the last call: if B has index
  // 0, adding A moves it to 1.
  Number(native_rpcs);
  Number(script_rpcs);
}

const ComposedRpc* ComposedLayout::FindNativeRpc(const char* rpc_name) const {
  for (const ComposedRpc& rpc : native_rpcs) {
    // Unnamed entries are skipped, but rpc_name itself must not be null. The returned pointer
    // refers into the list, so a later AddRpcs call can invalidate it.
    if (rpc.name.c_str() != nullptr && std::strcmp(rpc.name.c_str(), rpc_name) == 0) return &rpc;
  }
  return nullptr;
}

}  // namespace tsr::il
