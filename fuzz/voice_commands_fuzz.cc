// libFuzzer target: bytes become voice command pages that the voice engine runs and mixes.
// Each step is an opcode byte followed by its argument block from the input (zeros once the
// input runs out); a byte past the opcodes mixes a block or flushes the queue. Pointer fields
// are replaced with what the game side would hand over: new status blocks for creations, the
// target's own callbacks (one of which destroys a source voice when a buffer ends), listeners
// and effects, and sample data it owns, so that what is exercised is the handlers' and the
// mixer's treatment of ids, counts, rates, ratios, routes, loops and fades.
//
// Bounded: at most kMaxSteps steps and kMaxBlocks mixed blocks per input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/voice_commands.h"
#include "audio/engine/voice_engine.h"
#include "system/log/log.h"

namespace tsr {
namespace {

constexpr uint32_t kMaxSteps = 512;
constexpr uint32_t kMaxBlocks = 48;
constexpr uint32_t kBlockFrames = 480;
constexpr uint32_t kSampleBytes = 4096;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  void Fill(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = Next();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// With an engine, a buffer's end destroys the first source voice (often the one raising it), as
// a client done with its voice may.
class FuzzCallback : public VoiceCallback {
 public:
  void OnBufferEnd(const BufferDescriptor*) override {
    ++ends;
    if (engine != nullptr && !engine->source_voices().empty()) {
      engine->DestroyVoice(engine->source_voices().front());
    }
  }
  void OnVoiceDestroyed() override { ++destroyed; }
  VoiceEngine* engine = nullptr;
  uint32_t ends = 0;
  uint32_t destroyed = 0;
};

class FuzzListener : public VoiceEngineListener {
 public:
  void Notify(int32_t, const void*) override {}
  void OnUnregistered() override {}
};

// Owned by the world: a command for an unknown voice keeps the reference it carried, so the
// counts may not balance, and nothing is deleted through them.
class FuzzEffect : public VoiceEffect {
 public:
  explicit FuzzEffect(float tail) : tail_(tail) {}
  void Delete() override {}
  void Initialize(uint8_t, uint32_t, uint32_t) override {}
  float GetTailSeconds() const override { return tail_; }
  void Process(float* block, uint32_t channels, uint32_t frames) override {
    // Touches the whole block: a wrong size shows under the address sanitizer.
    for (size_t i = 0; i < size_t{channels} * frames; ++i) block[i] *= 0.5f;
  }

 private:
  float tail_;
};

uint64_t Address(const void* object) {
  return reinterpret_cast<uint64_t>(object);
}

struct World {
  // Before the engine: its voices call them until they are destroyed with it.
  FuzzCallback callbacks[3];
  FuzzListener listeners[2];
  FuzzEffect effects[2] = {FuzzEffect(0.5f), FuzzEffect(45.0f)};
  alignas(8) uint8_t samples[kSampleBytes];
  VoiceEngine engine{{48000, 2, kBlockFrames}};
  AudioCommandQueue queue{&engine};

  World() {
    for (uint32_t i = 0; i < kSampleBytes; ++i) samples[i] = static_cast<uint8_t>(i * 37);
    callbacks[2].engine = &engine;
  }
  ~World() {
    queue.Flush(-1);
    engine.ExecutePendingPages();
  }
};

// Replaces the pointers of one argument block with objects of the world.
void Patch(World& world, uint32_t opcode, uint8_t* args, uint8_t choice) {
  auto put = [&](size_t at, uint64_t value) { std::memcpy(args + at, &value, 8); };
  switch (opcode) {
    case kOpCreateSourceVoice:
    case kOpCreateGeneratorVoice:
    case kOpCreateSubmixVoice:
    case kOpCreateOutputVoice:
      put(0, choice & 1 ? 0 : Address(new VoiceStatus()));
      break;
    case kOpAddCallback:
    case kOpSetCallback:
    case kOpRemoveCallback:
      put(0, Address(&world.callbacks[choice % 3]));
      break;
    case kOpRegisterListener:
      put(0, choice & 4 ? 0 : Address(&world.listeners[choice & 1]));
      break;
    case kOpAddEffect:
    case kOpRemoveEffect: {
      FuzzEffect* effect = choice & 2 ? nullptr : &world.effects[choice & 1];
      // An add carries a reference for the voice's list.
      if (opcode == kOpAddEffect) AddReference(effect);
      put(0, Address(effect));
      break;
    }
    case kOpSubmitBuffer: {
      BufferDescriptor buffer;
      std::memcpy(&buffer, args, sizeof buffer);
      buffer.data = choice & 1 ? 0 : Address(world.samples);
      buffer.byte_count = std::min(buffer.byte_count, kSampleBytes);
      std::memcpy(args, &buffer, sizeof buffer);
      break;
    }
    default:
      break;
  }
}

// A created voice owns its client, also when the command is refused; everything ends with the
// engine, after the world flushes what is still queued.
void Run(World& world, Bytes& bytes) {
  std::vector<float> block(2 * kBlockFrames);
  uint32_t blocks = 0;
  for (uint32_t step = 0; step < kMaxSteps && !bytes.empty(); ++step) {
    const uint8_t op = bytes.Next();
    if (op < kVoiceOpcodeCount) {
      uint8_t args[48] = {};
      bytes.Fill(args, kVoiceCommandArgBytes[op]);
      Patch(world, op, args, bytes.Next());
      const uint8_t choice = args[kVoiceCommandArgBytes[op] - 1];
      world.queue.Write(choice & 0x80 ? 5 : 0, op, args, kVoiceCommandArgBytes[op]);
    } else if (op < 0xC0) {
      if (blocks++ >= kMaxBlocks) break;
      world.queue.Flush(-1);
      world.engine.RenderBlock(block.data(), kBlockFrames);
    } else {
      world.queue.Flush(static_cast<int32_t>(op & 7) - 1);
    }
  }
}

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsr::SetLogMinimumLevel(tsr::FATAL);
  tsr::World world;
  tsr::Bytes bytes(data, size);
  tsr::Run(world, bytes);
  return 0;
}
