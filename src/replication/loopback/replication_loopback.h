#pragma once
// Two in-process peers, a server and a client, joined without a network: what one side writes
// into a packet the other reads, so replication runs end to end in one process. The server's
// accept path alone makes connections; member state travels from server to client (save,
// encode, packet, decode, load) and RPCs from client to server by composed index.
//
// What arrives is handled as a peer's: ids, indices and lengths are checked before use, an RPC
// runs only on the sender's own connection, and the statistics switch only for an admin.

#include <cstdint>
#include <set>

#include "replication/loopback/loopback_packet.h"
#include "replication/loopback/loopback_peer.h"
#include "replication/script/snapshot_script_classes.h"
#include "replication/wire/bit_handles.h"

namespace tsr {
class Class;
class Instance;
}  // namespace tsr

namespace tsr::il {

// Largest RPC argument value the server decodes.
inline constexpr uint32_t kMaxRpcArgumentBytes = 256;
// Most arguments one RPC may declare.
inline constexpr uint32_t kMaxRpcArguments = 16;

class ReplicationLoopback {
 public:
  ReplicationLoopback();
  ~ReplicationLoopback();
  ReplicationLoopback(const ReplicationLoopback&) = delete;
  ReplicationLoopback& operator=(const ReplicationLoopback&) = delete;

  LoopbackPeer& server() { return server_; }
  LoopbackPeer& client() { return client_; }

  // The server accepts the client, who presents `identity`: a connection is made, initialised
  // and inserted on the server, and its id is sent to the client. False when the client is
  // connected already.
  bool Connect(uint64_t identity);
  // Identities whose connection may switch the server statistics on or off (none by default).
  void AddAdmin(uint64_t identity) { admins_.insert(identity); }

  // Member state of the server's item `id` into the client's item of the same id.
  bool SendState(uint32_t id);
  // The client calls the native RPC `index` (in its composed order) of its connection;
  // `arguments[i]` points at argument i's value. False when the server refuses it.
  bool SendRpc(uint32_t index, const void* const* arguments);
  // The server removes item `id` on both sides; its index is reused.
  bool RemoveItem(uint32_t id);

  // Handlers of what arrives, public for the fuzz target: false for a packet refused.
  bool ReceiveState(BitStream& packet);
  bool ReceiveRpc(BitStream& packet);

  // The connection id the client was given, kInvalidRplId before Connect.
  uint32_t client_connection_id() const { return client_connection_id_; }

 private:
  LoopbackPeer server_;
  LoopbackPeer client_;
  std::set<uint64_t> admins_;
  uint64_t client_identity_ = 0;
  uint32_t client_connection_id_ = kInvalidRplId;
  uint32_t server_connection_id_ = kInvalidRplId;
};

// Script instances over a packet of the transport, with the class each is made of. A writer
// stops at `limit_bits`. The handle must outlive the instance.
Instance* MakeScriptBitWriter(Class* type, BitWriter* handle);
Instance* MakeScriptBitReader(Class* type, BitReader* handle);
Instance* MakeScriptBitSerializer(Class* type, BitSerializer* handle);
// A snapshot cursor that moves bytes between `snapshot` and a packet, attached to `type`.
SSnapSerializer* MakePacketSnapSerializer(Class* type, SSnapshot* snapshot, bool writing);

}  // namespace tsr::il
