// Mixing 256 mono source voices with ramping gains, cosine fades and 1x2 matrices into stereo:
// the voice engine's block (its mixer) against a plain scalar loop that computes the same
// samples. Each round restores the same scene (buffer positions, fade positions, gain ramps), so
// both compute one identical block; the setup checks that they agree within 1e-5.

#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/commands/audio_command_queue.h"
#include "audio/engine/voice_engine.h"
#include "support/media/voice_commands.h"

namespace {

// Times one 480-frame stereo block rendered two ways from one shared, lazily built scene.
// EngineScene sets up an output and looping sources through the command queue, then Restore
// rewrites playback state directly in the voices before a render. ScalarMix derives the same state
// from the scene by formula, so it needs no reset. SameBlock compares both outputs before the
// engine loop is timed.
constexpr uint32_t kVoices = 256;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlock = 480;
constexpr uint32_t kBufferFrames = 4800;
constexpr uint32_t kFadeMs = 100;
constexpr float kFadeStart = 0.3f;
constexpr float kPi = 3.1415927f;
constexpr float kSend = 0.70710677f;

struct Scene {
  std::vector<std::vector<float>> buffers;
  std::vector<uint32_t> start;  // frame each voice starts the block at
  std::vector<float> gain_from;
  std::vector<float> gain_to;
};

// Built once on first call. The engine's buffer descriptors hold raw addresses into these vectors,
// so the scene must stay unchanged while an EngineScene uses it.
const Scene& GetScene() {
  static const Scene scene = [] {
    Scene s;
    for (uint32_t v = 0; v < kVoices; ++v) {
      std::vector<float> buffer(kBufferFrames);
      for (uint32_t i = 0; i < kBufferFrames; ++i) {
        buffer[i] = std::sin(0.01f * static_cast<float>((v + 1) * i));
      }
      s.buffers.push_back(std::move(buffer));
      // The start stays below 4320, so a block ends before frame 4800 and never crosses the loop
      // point: voice 33 gives 4323 % 4320 = 3.
      s.start.push_back((v * 131) % (kBufferFrames - kBlock));
      s.gain_from.push_back(0.5f / kVoices * static_cast<float>(1 + v % 3));
      // Gains cycle through 1, 2 and 3 units of 0.5/256, so voice 0 ramps 1 to 2 and voice 2 ramps
      // 3 to 1.
      s.gain_to.push_back(0.5f / kVoices * static_cast<float>(1 + (v + 1) % 3));
    }
    return s;
  }();
  return scene;
}

// The voice engine with the scene's voices: output 1, sources 100 + v sending straight into it.
struct EngineScene {
  // Declared before the queue, which takes its address, and therefore destroyed after it.
  tsr::VoiceEngine engine{{kRate, 2, kBlock}};
  tsr::AudioCommandQueue queue{&engine};
  std::vector<tsr::SourceVoice*> voices;

  EngineScene() {
    const Scene& scene = GetScene();
    tsr::test::CreateOutput(queue, 1, kRate, 2);
    for (uint32_t v = 0; v < kVoices; ++v) {
      auto* status = new tsr::VoiceStatus();
      status->buffers_in_flight = 1;
      tsr::test::CreateSource(queue, 100 + v, kRate, 1, reinterpret_cast<uint64_t>(status),
                              tsr::kSampleFormatFloat);
      tsr::test::Connect(queue, 100 + v, 1);
      tsr::BufferDescriptor buffer{};
      buffer.data = reinterpret_cast<uint64_t>(scene.buffers[v].data());
      buffer.byte_count = kBufferFrames * 4;
      buffer.loop_length = kBufferFrames;
      // Endless looping keeps the source supplied with samples however many blocks are rendered.
      buffer.loop_count = tsr::kLoopInfinite;
      tsr::test::SubmitBuffer(queue, 100 + v, buffer);
      tsr::test::StartFade(queue, 100 + v, 0, 8, kFadeMs);
      tsr::test::VoiceCommand(queue, tsr::kOpStart, 100 + v);
      queue.Flush(0);
      engine.ExecutePendingPages();
    }
    // Looked up only after the creating commands have executed; Restore then reuses the pointers.
    for (uint32_t v = 0; v < kVoices; ++v) {
      voices.push_back(static_cast<tsr::SourceVoice*>(engine.FindVoice(100 + v)));
    }
  }

  void Restore() {
    const Scene& scene = GetScene();
    for (uint32_t v = 0; v < kVoices; ++v) {
      tsr::SourceVoice& voice = *voices[v];
      // The frame index sits in the upper 32 bits with a zero fraction below; widening before the
      // shift keeps it from being lost.
      voice.current_buffer_position = uint64_t{scene.start[v]} << 32;
      voice.buffer_started = 1;
      voice.playback.fader.position = kFadeStart;
      voice.gains.state(0) = {scene.gain_to[v], scene.gain_from[v], 0.0f};
    }
  }
};

void ScalarMix(float* out) {
  const Scene& scene = GetScene();
  std::fill(out, out + 2 * kBlock, 0.0f);
  // Fade progress per frame: 100 ms is 4800 frames, so a block moves from 0.3 to about 0.4 and the
  // clamp at 1 isn't reached.
  const float delta = 1.0f / (kFadeMs * 0.001f * kRate);
  for (uint32_t v = 0; v < kVoices; ++v) {
    const float* buffer = scene.buffers[v].data();
    const float from = scene.gain_from[v];
    const float step = (scene.gain_to[v] - from) / kBlock;
    for (uint32_t i = 0; i < kBlock; ++i) {
      const float x = buffer[(scene.start[v] + i) % kBufferFrames];
      const float position = std::min(kFadeStart + delta * static_cast<float>(i), 1.0f);
      const float fade = 0.5f - 0.5f * std::cos(kPi * position);
      // Using i + 1 makes the last frame land on gain_to.
      const float s = x * fade * (from + step * static_cast<float>(i + 1));
      out[2 * i] += kSend * s;
      out[2 * i + 1] += kSend * s;
    }
  }
}

bool SameBlock(EngineScene& scene) {
  std::vector<float> ours(2 * kBlock);
  std::vector<float> plain(2 * kBlock);
  scene.Restore();
  scene.engine.RenderBlock(ours.data(), kBlock);
  ScalarMix(plain.data());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (std::fabs(ours[i] - plain[i]) > 1e-5f) return false;
  }
  return true;
}

void BM_VoiceMixTsr(benchmark::State& state) {
  EngineScene scene;
  if (!SameBlock(scene)) state.SkipWithError("the mixer and the scalar loop disagree");
  std::vector<float> out(2 * kBlock);
  for (auto _ : state) {
    // Rendering advances the voices, so the reset is repeated, and timed, in each iteration.
    scene.Restore();
    scene.engine.RenderBlock(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  // An item is one source frame of one voice, 256 x 480 = 122,880 per iteration, not an output
  // sample.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVoices * kBlock);
}

void BM_VoiceMixScalarLoop(benchmark::State& state) {
  std::vector<float> out(2 * kBlock);
  for (auto _ : state) {
    ScalarMix(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVoices * kBlock);
}

BENCHMARK(BM_VoiceMixTsr);
BENCHMARK(BM_VoiceMixScalarLoop);

}  // namespace

BENCHMARK_MAIN();
