#pragma once
// Writing voice commands in tests: one call per command, with the argument blocks filled from
// plain values, and clients made the way the game side makes them.
//
//   VoiceEngine engine({48000, 2, 480});
//   AudioCommandQueue queue(&engine);
//   test::CreateOutput(queue, 1, 48000, 2);
//   queue.Flush(0);
//   engine.ExecutePendingPages();

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/command_page.h"
#include "audio/commands/voice_commands.h"
#include "audio/commands/voice_status.h"
#include "audio/engine/voice_engine.h"

namespace tsr::test {

inline uint64_t NewClient() {
  return reinterpret_cast<uint64_t>(new VoiceStatus());
}

inline bool CreateOutput(AudioCommandQueue& queue, uint32_t id, uint32_t rate, uint8_t channels) {
  CreateOutputVoiceArgs args{};
  args.id = id;
  args.sample_rate = rate;
  args.channels = channels;
  return queue.Write(0, kOpCreateOutputVoice, args);
}

inline bool CreateSubmix(AudioCommandQueue& queue, uint32_t id, uint32_t rate, uint8_t channels,
                         float volume = 1.0f) {
  CreateSubmixVoiceArgs args{};
  args.id = id;
  args.sample_rate = rate;
  args.volume = volume;
  args.frequency_ratio = 1.0f;
  args.channels = channels;
  return queue.Write(0, kOpCreateSubmixVoice, args);
}

// `status` is owned by the voice from the command on.
inline bool CreateSource(AudioCommandQueue& queue, uint32_t id, uint32_t rate, uint8_t channels,
                         uint64_t status, uint8_t format = 3, float volume = 1.0f) {
  CreateSourceVoiceArgs args{};
  args.status = status;
  args.id = id;
  args.sample_rate = rate;
  args.volume = volume;
  args.frequency_ratio = 1.0f;
  args.period_ms = 10;
  args.sample_format = format;
  args.channels = channels;
  return queue.Write(0, kOpCreateSourceVoice, args);
}

// Generator kinds: 0 sine, 1 square, 2 noise; `centihertz` is the frequency in 1/100 Hz.
inline bool CreateGenerator(AudioCommandQueue& queue, uint32_t id, uint32_t rate, uint8_t channels,
                            uint64_t client, float volume, uint32_t centihertz, uint8_t kind = 0) {
  CreateGeneratorVoiceArgs args{};
  args.client = client;
  args.id = id;
  args.sample_rate = rate;
  args.volume = volume;
  args.generator_param = centihertz;
  args.generator_byte = kind;
  args.channels = channels;
  return queue.Write(0, kOpCreateGeneratorVoice, args);
}

inline bool VoiceCommand(AudioCommandQueue& queue, uint32_t opcode, uint32_t id) {
  return queue.Write(0, opcode, VoiceIdArgs{id});
}

inline bool Connect(AudioCommandQueue& queue, uint32_t source, uint32_t destination) {
  return queue.Write(0, kOpConnect, VoicePairArgs{source, destination});
}

inline bool SubmitBuffer(AudioCommandQueue& queue, uint32_t id, const BufferDescriptor& buffer) {
  SubmitBufferArgs args{};
  args.buffer = buffer;
  args.id = id;
  return queue.Write(0, kOpSubmitBuffer, args);
}

inline bool StartFade(AudioCommandQueue& queue, uint32_t id, uint8_t fade_out, uint8_t curve,
                      uint32_t duration_ms) {
  return queue.Write(0, kOpStartFade, StartFadeArgs{id, duration_ms, fade_out, curve, {}});
}

// One written command: its opcode and a copy of its argument block.
struct WrittenCommand {
  uint32_t opcode;
  std::vector<uint8_t> args;

  template <class Args>
  Args As() const {
    Args out{};
    std::memcpy(&out, args.data(), std::min(sizeof(Args), args.size()));
    return out;
  }
};

// The commands a queue holds, page by page, in order.
inline std::vector<WrittenCommand> WrittenCommands(const AudioCommandQueue& queue) {
  std::vector<WrittenCommand> commands;
  for (const AudioCommandPage* page : queue.pages()) {
    for (uint32_t at = 0; at + 4 <= page->write_offset;) {
      uint32_t opcode;
      std::memcpy(&opcode, page->payload + at, 4);
      if (opcode >= kVoiceOpcodeCount) break;
      const uint32_t size = kVoiceCommandArgBytes[opcode];
      commands.push_back({opcode, {page->payload + at + 4, page->payload + at + 4 + size}});
      at += 4 + size;
    }
  }
  return commands;
}

// A voice engine that keeps a copy of every command handed to it, in order.
class RecordingVoiceEngine : public VoiceEngine {
 public:
  RecordingVoiceEngine() : VoiceEngine({48000, 2, 480}) {}
  void BeginSubmit(AudioCommandQueue* queue) override {
    for (WrittenCommand& command : WrittenCommands(*queue)) {
      submitted.push_back({queue->key(), std::move(command)});
    }
  }
  // The commands of `opcode` submitted since the last call of Take, with their queue's key.
  std::vector<std::pair<uint32_t, WrittenCommand>> Take(uint32_t opcode) {
    std::vector<std::pair<uint32_t, WrittenCommand>> taken;
    for (auto& entry : submitted) {
      if (entry.second.opcode == opcode) taken.push_back(entry);
    }
    submitted.clear();
    return taken;
  }
  std::vector<std::pair<uint32_t, WrittenCommand>> submitted;
};

}  // namespace tsr::test
