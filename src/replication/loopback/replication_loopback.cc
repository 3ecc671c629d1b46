/*
 * Runs a server peer and a client peer in one process and passes item state, RPCs and removals
 * between them as sealed packets. State goes from server to client through SendState and
 * ReceiveState, RPCs from client to server through SendRpc and ReceiveRpc. Each sender calls its
 * receiver directly, so its result covers both ends. The peers take turns as the process-wide
 * service, so these four methods activate their own side first. Connect has to succeed before an
 * RPC can be sent, as it sets the ids that both ends check.
 */
#include "replication/loopback/replication_loopback.h"

#include <cstring>
#include <vector>

#include "replication/layouts/builtin_layouts.h"
#include "replication/layouts/composed_layout.h"
#include "replication/layouts/layout_registry.h"
#include "replication/script/bit_script_classes.h"
#include "script/types/script_class.h"

namespace tsr::il {
namespace {

constexpr uint32_t kSetServerStatsId = Djb2("RplConnection::Rpc_SetServerStatsEnabled");

// The offset counts bytes from the start of the item, hence the char pointer.
char* MemberAddress(BaseItem* item, const ComposedMember& member) {
  return reinterpret_cast<char*>(item) + member.offset;
}

// The member state of an item as it goes out: saved into a state buffer, then encoded.
bool EncodeState(BaseItem* item, const ComposedLayout& layout, BitSerializer& bits) {
  StateBuffer state;
  StateBufferCursor save(&state, true);
  for (const ComposedMember& member : layout.members) {
    if (!member.functions.save(MemberAddress(item, member), save)) return false;
  }
  // A second cursor starts again at 0 and reads back what save wrote. No names or separators are
  // added between members, so both peers must walk the same members in the same order.
  StateBufferCursor encode(&state, false);
  for (const ComposedMember& member : layout.members) {
    if (!member.functions.encode(encode, bits)) return false;
  }
  return true;
}

// And as it comes in: decoded into a state buffer, then loaded. Nothing is loaded unless every
// member decodes.
bool DecodeState(BaseItem* item, const ComposedLayout& layout, BitSerializer& bits) {
  StateBuffer state;
  StateBufferCursor decode(&state, true);
  for (const ComposedMember& member : layout.members) {
    if (!member.functions.decode(bits, decode)) return false;
  }
  // A load that fails midway leaves the earlier members already changed; only the decoding pass is
  // all or nothing.
  StateBufferCursor load(&state, false);
  for (const ComposedMember& member : layout.members) {
    if (!member.functions.load(load, MemberAddress(item, member))) return false;
  }
  return true;
}

}  // namespace

ReplicationLoopback::ReplicationLoopback() : server_(true), client_(false) {
  // Both sides insert the same tree at load time, so their items get the same ids.
  server_.Activate();
  server_.InsertAtLoadTime(&server_.stats_node());
  client_.Activate();
  client_.InsertAtLoadTime(&client_.stats_node());
  server_.service().SetState(IReplication::kStateRuntime);
  client_.service().SetState(IReplication::kStateRuntime);
  // The client was activated last, so the server is made current again for the code that follows.
  server_.Activate();
}

ReplicationLoopback::~ReplicationLoopback() {
  SetReplication(nullptr);
}

bool ReplicationLoopback::Connect(uint64_t identity) {
  // One connection per loopback: a second call is refused once the client holds an id.
  if (client_connection_id_ != kInvalidRplId) return false;
  server_.Activate();
  BaseItem* made = _RplConnection_Layout.functions().instance();
  auto* connection = static_cast<RplConnection*>(made);
  if (connection == nullptr) return false;
  // Two different ids are in play: this is the connection's item id, which travels in packets and
  // which ReceiveRpc compares, while the 1 below is the connection number within the server's
  // service.
  const uint32_t id = server_.service().FindItemId(connection);
  connection->set_id(1);
  server_.service().AddConnection(1, connection);
  server_connection_id_ = id;
  client_identity_ = identity;

  // The accept answer carries the connection's id.
  LoopbackPacket packet;
  if (!packet.writer().WriteRplId(id) || !packet.Seal()) return false;
  server_.CountPacket(true);
  BitStream in = packet.Reader();
  client_.CountPacket(false);
  uint32_t received = kInvalidRplId;
  if (!in.ReadRplId(&received)) return false;
  // The client keeps the id it read from the packet, not the server's variable; SendRpc addresses
  // its calls with it.
  client_connection_id_ = received;
  client_.service().AddConnection(0, nullptr);
  return true;
}

bool ReplicationLoopback::SendState(uint32_t id) {
  server_.Activate();
  const ItemRecord* record = server_.service().GetItemRecord(id);
  // An item without a layout cannot be sent, since the layout is what lists its members.
  if (record == nullptr || record->item == nullptr || record->layout == nullptr) return false;
  LoopbackPacket packet;
  BitSerializer out{&packet.writer(), true};
  if (!packet.writer().WriteRplId(id) || !EncodeState(record->item, *record->layout, out) ||
      !packet.Seal()) {
    return false;
  }
  server_.CountPacket(true);
  // The bump is cleared only after the packet is sealed, so an item whose state failed to encode
  // stays pending. A failure on the receiving side does not make it pending again.
  server_.ClearBump(record->item);
  BitStream in = packet.Reader();
  return ReceiveState(in);
}

// Reads in the order SendState wrote: item id, then member state. The id is looked up in the
// client's own table and the client's own layout decodes the rest. The client remains the active
// peer on return.
bool ReplicationLoopback::ReceiveState(BitStream& packet) {
  client_.Activate();
  client_.CountPacket(false);
  uint32_t id = kInvalidRplId;
  if (!packet.ReadRplId(&id)) return false;
  const ItemRecord* record = client_.service().GetItemRecord(id);
  if (record == nullptr || record->item == nullptr || record->layout == nullptr) return false;
  BitSerializer in{&packet, false};
  return DecodeState(record->item, *record->layout, in);
}

// Packet order is target id, RPC index, then the arguments. The caller passes one pointer per
// argument of the RPC, in declared order, each to a value of the type its save function expects;
// the array's length is not checked here.
bool ReplicationLoopback::SendRpc(uint32_t index, const void* const* arguments) {
  client_.Activate();
  if (client_connection_id_ == kInvalidRplId) return false;
  // The client knows the connection's layout by its class: the same composed order as the
  // server's.
  RplConnection probe(-1);
  const ComposedLayout* layout = GetLayoutRegistry().GetComposedLayout(&probe);
  if (layout == nullptr || index >= layout->native_rpcs.size()) return false;
  const ComposedRpc& rpc = layout->native_rpcs[index];
  LoopbackPacket packet;
  BitStream& out = packet.writer();
  BitSerializer bits{&out, true};
  if (!out.WriteRplId(client_connection_id_) || !out.WriteVarUInt(index)) return false;
  StateBuffer state;
  StateBufferCursor save(&state, true);
  // All arguments are saved before the first is encoded. A bool, for example, takes one byte in
  // the buffer and one bit in the packet.
  for (size_t i = 0; i < rpc.arguments.size(); ++i) {
    if (!rpc.arguments[i].functions.save(arguments[i], save)) return false;
  }
  StateBufferCursor encode(&state, false);
  for (const RpcArgumentRecord& argument : rpc.arguments) {
    if (!argument.functions.encode(encode, bits)) return false;
  }
  if (!packet.Seal()) return false;
  client_.CountPacket(true);
  BitStream in = packet.Reader();
  return ReceiveRpc(in);
}

bool ReplicationLoopback::ReceiveRpc(BitStream& packet) {
  server_.Activate();
  server_.CountPacket(false);
  uint32_t target = kInvalidRplId;
  uint32_t index = 0;
  if (!packet.ReadRplId(&target) || !packet.ReadVarUInt(&index)) return false;
  // A peer calls RPCs of its own connection only.
  if (target != server_connection_id_) return false;
  const ItemRecord* record = server_.service().GetItemRecord(target);
  if (record == nullptr || record->item == nullptr || record->layout == nullptr) return false;
  const ComposedLayout& layout = *record->layout;
  // The index comes from the packet, so it is checked against the server's own list before use;
  // with 5 RPCs, 0 to 4 are accepted.
  if (index >= layout.native_rpcs.size()) return false;
  const ComposedRpc& rpc = layout.native_rpcs[index];
  if (rpc.arguments.size() > kMaxRpcArguments) return false;

  BitSerializer bits{&packet, false};
  StateBuffer state;
  StateBufferCursor decode(&state, true);
  for (const RpcArgumentRecord& argument : rpc.arguments) {
    // The size is checked here because the value storage below is allocated from it.
    if (argument.size > kMaxRpcArgumentBytes || !argument.functions.decode(bits, decode)) {
      return false;
    }
  }
  // Each argument gets its own zeroed byte block. The outer vectors have their final size from the
  // start and a block is not resized after its address is taken, so the pointers hold until the
  // call.
  std::vector<std::vector<uint8_t>> values(rpc.arguments.size());
  std::vector<void*> pointers(rpc.arguments.size());
  StateBufferCursor load(&state, false);
  for (size_t i = 0; i < rpc.arguments.size(); ++i) {
    values[i].assign(rpc.arguments[i].size, 0);
    pointers[i] = values[i].data();
    // Init comes before load because a load may rely on a valid value already being there, as
    // ListLoad does with its list's pointer and capacity.
    rpc.arguments[i].functions.init(pointers[i]);
    if (!rpc.arguments[i].functions.load(load, pointers[i])) return false;
  }
  // Switching the server statistics is an admin's request.
  if (rpc.id == kSetServerStatsId && admins_.count(client_identity_) == 0) return false;
  // The target is moved to the part of the item that declares the RPC; an RpcPtr then adds its own
  // adjustment. A base offset of 16 and an adjustment of 8 give an object 24 bytes into the item.
  rpc.invoker->Invoke(reinterpret_cast<char*>(record->item) + rpc.base_offset, pointers.data());
  return true;
}

bool ReplicationLoopback::RemoveItem(uint32_t id) {
  // A removed item's address may be reused by the next one: it must not stay pending.
  if (const ItemRecord* record = server_.service().GetItemRecord(id)) {
    server_.ClearBump(record->item);
  }
  // The bump had to be cleared first, while the record could still be looked up by id.
  const bool removed = server_.service().table().RemoveItem(id);
  if (!removed) return false;
  LoopbackPacket packet;
  if (!packet.writer().WriteRplId(id) || !packet.Seal()) return false;
  server_.CountPacket(true);
  BitStream in = packet.Reader();
  client_.CountPacket(false);
  // The client may never have had the item (one the server made at runtime and did not send).
  uint32_t received = kInvalidRplId;
  // The client's result is ignored: once the server has dropped the item and the packet is built,
  // the removal counts as done.
  if (in.ReadRplId(&received)) client_.service().table().RemoveItem(received);
  return true;
}

namespace {

// The class must be one whose instances really are Native, as the cast is not checked at run time.
// The instance receives the caller's pointer, not a copy of the object, so that object must
// outlive the script's use of it. A null class gives null.
template <class Native, class Handle>
Instance* MakeHandleInstance(Class* type, Handle* handle) {
  if (type == nullptr) return nullptr;
  Instance* made = type->NewInstance(false);
  static_cast<Native*>(made)->handle = handle;
  return made;
}

}  // namespace

Instance* MakeScriptBitWriter(Class* type, BitWriter* handle) {
  return MakeHandleInstance<ScriptBitWriter>(type, handle);
}

Instance* MakeScriptBitReader(Class* type, BitReader* handle) {
  return MakeHandleInstance<ScriptBitReader>(type, handle);
}

Instance* MakeScriptBitSerializer(Class* type, BitSerializer* handle) {
  return MakeHandleInstance<ScriptBitSerializer>(type, handle);
}

// The serializer is built natively first and then attached to its script class, instead of being
// made through NewInstance like the three above. Both inputs are checked before anything is
// created, so a null class leaves no unattached serializer behind.
SSnapSerializer* MakePacketSnapSerializer(Class* type, SSnapshot* snapshot, bool writing) {
  if (type == nullptr || snapshot == nullptr) return nullptr;
  SSnapSerializer* made = SSnapSerializer::Make(snapshot, writing, /*moves_packet_bytes=*/true);
  type->AttachInstance(made);
  return made;
}

}  // namespace tsr::il
