// libFuzzer target: a peer's packet put through the bit-stream decodings.
//
// Input: one byte n (at most kMaxOps are used), then n operation bytes, then the packet. Each
// operation reads one encoding from the packet; whatever it reads is written to a second stream
// and read back, which must give the same value. Every read is of untrusted bytes: none may
// crash, allocate beyond the caps, or leave a stream past its end. Then the whole packet is read
// as one length-prefixed string and as one counted connection list: when either fills the packet
// exactly, no cut of the packet may read as one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/truncation_check.h"
#include "replication/layouts/server_stats_members.h"
#include "replication/layouts/server_stats_records.h"
#include "replication/loopback/replication_loopback.h"
#include "replication/script/bit_script_methods.h"
#include "replication/script/snap_serializer.h"
#include "replication/script/snap_strings.h"
#include "replication/wire/bit_stream.h"
#include "replication/wire/packet_bytes.h"
#include "system/log/log.h"
#include "system/memory/memory.h"
#include "system/strings/dyn_string.h"

namespace {

using tsr::il::BitStream;

constexpr size_t kMaxOps = 64;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Writes with `write`, reads back with `read`, and checks both agree with `value`.
template <class T, class Write, class Read>
void RoundTrip(const T& value, Write write, Read read) {
  BitStream out;
  Check(write(out, value));
  const int64_t bytes = tsr::il::StorePacketTail(out);
  Check(bytes >= 0);
  BitStream in;
  in.buffer = out.buffer;
  in.size = static_cast<uint64_t>(bytes);
  in.fixed = true;
  T back{};
  Check(read(in, &back));
  Check(back == value);
  Check(in.TellBits() == out.TellBits());
  tsr::MemFree(out.buffer);
}

void RunOp(uint8_t op, BitStream& packet) {
  const uint64_t before = packet.TellBits();
  bool ok = false;
  switch (op % 17) {
    case 0: {
      uint32_t v = 0;
      ok = packet.ReadVarUInt(&v);
      if (ok)
        RoundTrip(
            v, [](BitStream& s, uint32_t x) { return s.WriteVarUInt(x); },
            [](BitStream& s, uint32_t* x) { return s.ReadVarUInt(x); });
      break;
    }
    case 1: {
      int32_t v = 0;
      ok = packet.ReadInt(&v);
      if (ok)
        RoundTrip(
            v, [](BitStream& s, int32_t x) { return s.WriteInt(x); },
            [](BitStream& s, int32_t* x) { return s.ReadInt(x); });
      break;
    }
    case 2: {
      uint32_t v = 0;
      ok = packet.ReadRplId(&v);
      if (ok)
        RoundTrip(
            v, [](BitStream& s, uint32_t x) { return s.WriteRplId(x); },
            [](BitStream& s, uint32_t* x) { return s.ReadRplId(x); });
      break;
    }
    case 3: {
      uint64_t v = 0;
      ok = packet.ReadVarUInt64(&v);
      if (ok)
        RoundTrip(
            v, [](BitStream& s, uint64_t x) { return s.WriteVarUInt64(x); },
            [](BitStream& s, uint64_t* x) { return s.ReadVarUInt64(x); });
      break;
    }
    case 4: {
      const int32_t min = static_cast<int32_t>(before * 2654435761u);
      const int32_t max = min + static_cast<int32_t>(op) * 1000;
      int32_t v = 0;
      ok = packet.ReadIntRange(&v, min, max);
      break;
    }
    case 5: {
      float v = 0;
      ok = packet.ReadFloat01(&v);
      if (ok) Check(v >= 0.0f && v <= 1.0f);
      break;
    }
    case 6: {
      float v = 0;
      ok = packet.ReadHalf(&v);
      if (ok && v == v) {
        RoundTrip(
            v, [](BitStream& s, float x) { return s.WriteHalf(x); },
            [](BitStream& s, float* x) { return s.ReadHalf(x); });
      }
      break;
    }
    case 7: {
      float v = 0;
      ok = packet.ReadRadian(&v);
      break;
    }
    case 8: {
      uint32_t word = 0;
      ok = packet.ReadBits(&word, 32);
      const tsr::il::Quaternion q = BitStream::UnpackQuaternion(word);
      for (float c : {q.x, q.y, q.z, q.w}) Check(c == c);
      break;
    }
    case 9: {
      uint64_t id = 0;
      ok = packet.ReadResourceId(&id);
      break;
    }
    case 10: {
      tsr::DynStringBase text;
      ok = packet.ReadString(&text);
      if (ok) {
        Check(text.Length() <= tsr::il::kMaxWireStringLength);
        tsr::DynStringBase back;
        RoundTrip(
            std::string(text.sv()),
            [](BitStream& s, const std::string& x) {
              return s.WriteString(x.data(), static_cast<uint32_t>(x.size()));
            },
            [&back](BitStream& s, std::string* x) {
              const bool read = s.ReadString(&back);
              *x = std::string(back.sv());
              return read;
            });
      }
      break;
    }
    case 11: {
      // The script readers and the serializer in reading direction.
      tsr::il::BitSerializer bits{&packet, false};
      int32_t v = 0;
      float f = 0;
      tsr::il::Quaternion q{};
      ok = tsr::il::ScriptBitReaderMethods::ReadIntRange(packet, &v, -5, 1000) &&
           tsr::il::ScriptBitSerializerMethods::SerializeHalf(bits, &f) &&
           tsr::il::ScriptBitSerializerMethods::SerializeQuaternion(bits, &q);
      break;
    }
    case 12: {
      // A string length and bytes from the peer, stored in a snapshot that must not grow
      // beyond the bytes the packet holds.
      tsr::il::Snapshot snapshot(static_cast<int64_t>(op));
      tsr::il::PacketSnapSerializer into(&snapshot, true);
      tsr::il::BitSerializer bits{&packet, false};
      tsr::il::DecodeSnapString(into, bits);
      Check(snapshot.size() <= 4 + packet.size);
      tsr::il::SnapSerializer back(&snapshot, false);
      tsr::DynStringBase text;
      back.ReadString(&text);
      ok = true;
      break;
    }
    case 13: {
      // The bidirectional count of list members.
      tsr::il::BitSerializer bits{&packet, false};
      uint32_t count = 0;
      ok = tsr::il::SerializeCount(bits, &count);
      if (ok)
        RoundTrip(
            count,
            [](BitStream& s, uint32_t x) {
              tsr::il::BitSerializer w{&s, true};
              return tsr::il::SerializeCount(w, &x);
            },
            [](BitStream& s, uint32_t* x) {
              tsr::il::BitSerializer r{&s, false};
              return tsr::il::SerializeCount(r, x);
            });
      break;
    }
    case 14: {
      // The connection list of the server statistics: decoded into a state buffer that may not
      // grow beyond the packet, then loaded into a list.
      const tsr::il::MemberFunctions list = tsr::il::ConnectionListFunctions();
      tsr::il::BitSerializer bits{&packet, false};
      tsr::il::StateBuffer state;
      tsr::il::StateBufferCursor decode(&state, true);
      ok = list.decode(bits, decode);
      Check(state.size <= 4 + packet.size);
      tsr::il::ConnectionStatsList loaded;
      tsr::il::StateBufferCursor load(&state, false);
      if (ok) Check(list.load(load, &loaded));
      list.destroy(&loaded);
      break;
    }
    case 15: {
      // The rest of the packet as a peer's state or RPC packet to the loopback.
      static tsr::il::ReplicationLoopback* loopback = [] {
        auto* made = new tsr::il::ReplicationLoopback;
        made->Connect(1);
        return made;
      }();
      ok = (op & 0x80) != 0 ? loopback->ReceiveRpc(packet) : loopback->ReceiveState(packet);
      break;
    }
    default: {
      uint8_t raw[8] = {};
      ok = packet.ReadBits(raw, 1 + op % 64);
      break;
    }
  }
  if (!ok) Check(packet.TellBits() >= before);
  Check(packet.TellBits() <= packet.size * 8);
}

BitStream StreamOver(const uint8_t* data, size_t size) {
  BitStream stream;
  stream.buffer = const_cast<uint8_t*>(data);
  stream.size = size;
  stream.fixed = true;
  return stream;
}

// Whether the read took every byte (the last one at least in part): only then does the prefix
// announce more than a cut holds.
bool FillsPacket(const BitStream& stream, size_t size) {
  return (stream.TellBits() + 7) / 8 == size;
}

bool ReadsAsOneString(const uint8_t* data, size_t size) {
  BitStream stream = StreamOver(data, size);
  tsr::DynStringBase text;
  return stream.ReadString(&text) && FillsPacket(stream, size);
}

bool ReadsAsOneConnectionList(const uint8_t* data, size_t size) {
  BitStream stream = StreamOver(data, size);
  tsr::il::BitSerializer bits{&stream, false};
  tsr::il::StateBuffer state;
  tsr::il::StateBufferCursor decode(&state, true);
  return tsr::il::ConnectionListFunctions().decode(bits, decode) && FillsPacket(stream, size);
}

}  // namespace

// The transfer messages of hostile packets would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tsr::SetLogMinimumLevel(tsr::FATAL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t ops = std::min<size_t>({data[0], kMaxOps, size - 1});
  std::vector<uint8_t> packet(data + 1 + ops, data + size);
  BitStream stream;
  stream.buffer = packet.data();
  stream.size = packet.size();
  stream.fixed = true;
  for (size_t i = 0; i < ops; ++i) RunOp(data[1 + i], stream);
  tsr::fuzz::CheckCutInputsFail(packet.data(), packet.size(), ReadsAsOneString);
  tsr::fuzz::CheckCutInputsFail(packet.data(), packet.size(), ReadsAsOneConnectionList);
  return 0;
}
