// tsr_tone: plays a sine tone through the voice engine: a mono generator voice into a stereo
// submix into the output voice, the way game code drives it (command pages, flushed each block).
//
//   tsr_tone OUTPUT.wav [--seconds S] [--hertz F] [--volume V] [--fade-at S --fade-ms MS]
//   tsr_tone --device [--seconds S] ...
//
// With a file, the blocks are rendered offline into a 16-bit stereo WAV at 48 kHz. With
// --device they play on the sound card (SDL2); without one the recorder takes them.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/voice_commands.h"
#include "audio/commands/voice_status.h"
#include "audio/engine/voice_engine.h"
#include "host/audio_program_run.h"
#include "host/host_engine.h"

namespace tsr {
namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlockFrames = kRate / 100;
constexpr uint32_t kOutputId = 1;
constexpr uint32_t kSubmixId = 2;
constexpr uint32_t kToneId = 3;
// Keeps a mistyped length from filling the disk.
constexpr double kMaxSeconds = 600.0;

struct Options {
  std::string output;
  bool device = false;
  double seconds = 1.0;
  double hertz = 440.0;
  float volume = 0.5f;
  double fade_at = -1.0;
  uint32_t fade_ms = 100;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--device") {
      options.device = true;
    } else if (arg == "--seconds" && has_value) {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--hertz" && has_value) {
      options.hertz = std::atof(argv[++i]);
    } else if (arg == "--volume" && has_value) {
      options.volume = static_cast<float>(std::atof(argv[++i]));
    } else if (arg == "--fade-at" && has_value) {
      options.fade_at = std::atof(argv[++i]);
    } else if (arg == "--fade-ms" && has_value) {
      options.fade_ms = static_cast<uint32_t>(std::atoi(argv[++i]));
    } else if (arg[0] != '-' && options.output.empty()) {
      options.output = arg;
    } else {
      return false;
    }
  }
  const bool valid_numbers = options.seconds > 0.0 && options.seconds <= kMaxSeconds &&
                             options.hertz > 0.0 && options.hertz < kRate / 2.0;
  return valid_numbers && (options.device || !options.output.empty());
}

void BuildGraph(AudioCommandQueue& queue, const Options& options) {
  CreateOutputVoiceArgs output{};
  output.id = kOutputId;
  output.sample_rate = kRate;
  output.channels = 2;
  queue.Write(0, kOpCreateOutputVoice, output);
  CreateSubmixVoiceArgs submix{};
  submix.id = kSubmixId;
  submix.sample_rate = kRate;
  submix.volume = 1.0f;
  submix.frequency_ratio = 1.0f;
  submix.channels = 2;
  queue.Write(0, kOpCreateSubmixVoice, submix);
  CreateGeneratorVoiceArgs tone{};
  tone.client = reinterpret_cast<uint64_t>(new VoiceStatus());
  tone.id = kToneId;
  tone.sample_rate = kRate;
  tone.volume = options.volume;
  tone.generator_param = static_cast<uint32_t>(options.hertz * 100.0 + 0.5);
  tone.generator_byte = 0;  // sine
  tone.channels = 1;
  queue.Write(0, kOpCreateGeneratorVoice, tone);
  queue.Write(0, kOpConnect, VoicePairArgs{kSubmixId, kOutputId});
  queue.Write(0, kOpConnect, VoicePairArgs{kToneId, kSubmixId});
  queue.Write(0, kOpStart, VoiceIdArgs{kToneId});
  queue.Flush(0);
}

int Run(const Options& options) {
  VoiceEngine engine({kRate, 2, kBlockFrames});
  AudioCommandQueue queue(&engine);
  BuildGraph(queue, options);
  const AudioOutputFormat format{kRate, 2, kBlockFrames};
  const int64_t fade_block = options.fade_at >= 0.0 ? AudioBlocksIn(options.fade_at, format) : -1;
  auto fade = [&] {
    queue.Write(0, kOpStartFade, StartFadeArgs{kToneId, options.fade_ms, 1, 1, {}});
    queue.Flush(0);
  };
  AudioProgramRun run;
  run.program = "tsr_tone";
  run.wav_path = options.output;
  run.device = options.device;
  run.seconds = options.seconds;
  run.format = format;
  run.render = [&](float* frames, uint32_t count) { engine.RenderBlock(frames, count); };
  run.before_block = [&](uint32_t block) {
    if (static_cast<int64_t>(block) == fade_block) fade();
  };
  bool faded = false;
  run.while_playing = [&](double elapsed) {
    if (faded || fade_block < 0 || elapsed < options.fade_at) return;
    fade();
    faded = true;
  };
  return RunAudioProgram(run);
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  tsr::Options options;
  if (!tsr::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: tsr_tone OUTPUT.wav|--device [--seconds S] [--hertz F] [--volume V] "
                 "[--fade-at S --fade-ms MS]\n");
    return 2;
  }
  const tsr::HostEngine engine(argc, argv, {});
  return tsr::Run(options);
}
