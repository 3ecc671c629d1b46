// A snapshot of 10^4 replicated items written to and read from a bit stream, against protobuf
// encoding the same quantised values (halves as their 16 bits, the packed rotation word, the
// range, unit and angle bytes). Each item: replication id, entity id, three halves, a rotation,
// a range 0-100, a unit float, an angle and an 8-byte name.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "replication/wire/bit_stream.h"
#include "replication/wire/packet_bytes.h"
#include "replication_snapshot.pb.h"
#include "system/memory/memory.h"
#include "system/strings/dyn_string.h"

namespace {

using tsr::il::BitStream;
using tsr::il::Quaternion;

constexpr int kItems = 10000;

// Holds the values before quantisation; WriteBits and FillMessage each reduce them on the way out.
struct Item {
  uint32_t rpl_id;
  uint64_t entity_id;
  float position[3];
  Quaternion rotation;
  int32_t range;
  float unit;
  float angle;
  std::string name;
};

// The generator is a xorshift with a fixed seed, so every run and both formats encode the same
// items. The order of the next() calls is part of the data: moving one changes every value after
// it.
std::vector<Item> MakeItems() {
  std::vector<Item> items;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < kItems; ++i) {
    Item item;
    item.rpl_id = static_cast<uint32_t>(i * 3 + 1);
    // Bit 48 is always set, so each id needs 49 bits however small its random low 24 bits are.
    // This keeps the variable-length encoding from getting short ids.
    item.entity_id = 0x0001000000000000ull | (next() & 0xFFFFFF);
    // Gives -500 to 499.95 in steps of 0.05.
    for (float& p : item.position) p = static_cast<float>(next() % 20000) * 0.05f - 500.0f;
    const float yaw = static_cast<float>(next() % 6283) * 0.001f;
    // A unit quaternion for a turn about the y axis, built from half the yaw.
    item.rotation = {0, std::sin(yaw / 2), 0, std::cos(yaw / 2)};
    item.range = static_cast<int32_t>(next() % 101);
    item.unit = static_cast<float>(next() % 1000) * 0.001f;
    item.angle = static_cast<float>(next() % 6283) * 0.001f - 3.14f;
    // The modulo keeps the number at four digits and the name at 8 bytes: item 8999 is "unit9999"
    // and item 9000 starts again at "unit1000".
    item.name = "unit" + std::to_string(1000 + i % 9000);
    items.push_back(item);
  }
  return items;
}

const std::vector<Item>& Items() {
  static const std::vector<Item> items = MakeItems();
  return items;
}

// The stream's buffer stays between packets; only the position starts again.
void Rewind(BitStream& s) {
  // Buffer and size are saved first because assigning a new BitStream would lose the pointer, and
  // with it the memory to write into and later free.
  uint8_t* buffer = s.buffer;
  const uint64_t size = s.size;
  s = BitStream{};
  s.buffer = buffer;
  s.size = size;
}

// Nothing here writes field tags, so the order, widths and ranges are the format. Any change has
// to be mirrored in BM_BitStreamRead.
void WriteBits(BitStream& s, const std::vector<Item>& items) {
  for (const Item& item : items) {
    s.WriteRplId(item.rpl_id);
    s.WriteVarUInt64(item.entity_id);
    for (float p : item.position) s.WriteHalf(p);
    s.WriteValue(BitStream::PackQuaternion(item.rotation), 32);
    s.WriteIntRange(item.range, 0, 100);
    s.WriteFloat01(item.unit);
    s.WriteRadian(item.angle);
    s.WriteString(item.name.data(), static_cast<uint32_t>(item.name.size()));
  }
}

void BM_BitStreamWrite(benchmark::State& state) {
  const std::vector<Item>& items = Items();
  BitStream s;
  int64_t bytes = 0;
  for (auto _ : state) {
    Rewind(s);
    WriteBits(s, items);
    // Called once per packet after the last item; its result is the byte count that the reader
    // uses as the stream size.
    bytes = tsr::il::StorePacketTail(s);
    benchmark::DoNotOptimize(s.buffer);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  tsr::MemFree(s.buffer);
}
BENCHMARK(BM_BitStreamWrite)->Unit(benchmark::kMicrosecond);

void BM_BitStreamRead(benchmark::State& state) {
  BitStream w;
  WriteBits(w, Items());
  const int64_t bytes = tsr::il::StorePacketTail(w);
  tsr::DynStringBase name;
  for (auto _ : state) {
    // Each pass reads through a new stream that borrows the buffer of w, so reading starts from
    // the beginning and the memory is freed once, through w.
    BitStream r;
    r.buffer = w.buffer;
    r.size = static_cast<uint64_t>(bytes);
    r.fixed = true;
    uint64_t sum = 0;
    for (int i = 0; i < kItems; ++i) {
      uint32_t id = 0;
      uint64_t entity = 0;
      float half = 0, unit = 0, angle = 0;
      uint32_t word = 0;
      int32_t range = 0;
      r.ReadRplId(&id);
      r.ReadVarUInt64(&entity);
      // All three halves are decoded, but each overwrites the last, so only the third reaches the
      // sum.
      for (int k = 0; k < 3; ++k) r.ReadHalf(&half);
      r.ReadBits(&word, 32);
      const Quaternion q = BitStream::UnpackQuaternion(word);
      r.ReadIntRange(&range, 0, 100);
      r.ReadFloat01(&unit);
      r.ReadRadian(&angle);
      r.ReadString(&name);
      sum += id + entity + static_cast<uint64_t>(range) + name.Length() +
             static_cast<uint64_t>(half + unit + angle + q.w);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  tsr::MemFree(w.buffer);
}
BENCHMARK(BM_BitStreamRead)->Unit(benchmark::kMicrosecond);

// Applies the quantisation by hand, so protobuf is given small integers and not full floats.
void FillMessage(tsr_bench::Snapshot& message, const std::vector<Item>& items) {
  for (const Item& item : items) {
    tsr_bench::Item* out = message.add_items();
    out->set_rpl_id(item.rpl_id);
    out->set_entity_id(item.entity_id);
    out->set_half_x(tsr::il::FloatToHalfBits(item.position[0]));
    out->set_half_y(tsr::il::FloatToHalfBits(item.position[1]));
    out->set_half_z(tsr::il::FloatToHalfBits(item.position[2]));
    out->set_rotation(BitStream::PackQuaternion(item.rotation));
    out->set_range(static_cast<uint32_t>(item.range));
    // The cap keeps the value in a byte: 0.5 gives 128, while 1.0 would give 256 and is held at
    // 255.
    out->set_unit(static_cast<uint32_t>(std::fmin(item.unit * 256.0f, 255.0f)));
    // Maps -pi to pi onto -127 to 127 and truncates towards zero, so 3.14 gives 126.9 and is
    // stored as 126.
    out->set_angle(static_cast<int32_t>(item.angle * (127.0f / 3.14159265f)));
    out->set_name(item.name);
  }
}

void BM_ProtobufWrite(benchmark::State& state) {
  const std::vector<Item>& items = Items();
  std::string out;
  for (auto _ : state) {
    tsr_bench::Snapshot message;
    // Filling the message is timed along with serialising it, as WriteBits also starts from the
    // plain items.
    FillMessage(message, items);
    message.SerializeToString(&out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ProtobufWrite)->Unit(benchmark::kMicrosecond);

void BM_ProtobufRead(benchmark::State& state) {
  tsr_bench::Snapshot source;
  FillMessage(source, Items());
  const std::string bytes = source.SerializeAsString();
  for (auto _ : state) {
    tsr_bench::Snapshot message;
    message.ParseFromString(bytes);
    uint64_t sum = 0;
    for (const tsr_bench::Item& item : message.items()) {
      const Quaternion q = BitStream::UnpackQuaternion(item.rotation());
      // Undoes the quantisation, as the stream reader does: halves back to floats, the unit
      // divided by 256, and the angle times 0.02473695, which is pi / 127.
      sum += item.rpl_id() + item.entity_id() + item.range() + item.name().size() +
             static_cast<uint64_t>(tsr::il::HalfBitsToFloat(static_cast<uint16_t>(item.half_x())) +
                                   tsr::il::HalfBitsToFloat(static_cast<uint16_t>(item.half_y())) +
                                   tsr::il::HalfBitsToFloat(static_cast<uint16_t>(item.half_z())) +
                                   static_cast<float>(item.unit()) / 256.0f +
                                   static_cast<float>(item.angle()) * 0.02473695f + q.w);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ProtobufRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
