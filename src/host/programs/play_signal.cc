// tsr_play_signal: plays a signal project through the audio system: loads the project, makes
// its output state, sets signals, starts a sound and renders it.
//
//   tsr_play_signal PROJECT.acp OUTPUT.wav [--seconds S] [--sound NAME] [--signal NAME=VALUE]...
//   tsr_play_signal PROJECT.acp --device ...
//
// With a file, the blocks are rendered offline into a 16-bit stereo WAV at 48 kHz. With
// --device they play on the sound card (SDL2); without one the recorder takes them. The project
// is read through the engine file system, from a root at the project's folder.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio/engine/voice_engine.h"
#include "audio/project/audio_output_state.h"
#include "audio/project/audio_project_loader.h"
#include "audio/system/audio_system.h"
#include "host/audio_program_run.h"
#include "host/host_engine.h"
#include "system/io/disk_file_system.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlockFrames = kRate / 100;
// Keeps a mistyped length from filling the disk.
constexpr double kMaxSeconds = 600.0;

struct Options {
  std::string project;
  std::string output;
  std::string sound;
  std::vector<std::pair<std::string, float>> signals;
  bool device = false;
  double seconds = 1.0;
};

bool ParseSignal(const std::string& text, Options& options) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  char* end = nullptr;
  const float value = std::strtof(text.c_str() + equals + 1, &end);
  if (end == text.c_str() + equals + 1 || *end != '\0') return false;
  options.signals.emplace_back(text.substr(0, equals), value);
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--device") {
      options.device = true;
    } else if (arg == "--seconds" && has_value) {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--sound" && has_value) {
      options.sound = argv[++i];
    } else if (arg == "--signal" && has_value) {
      if (!ParseSignal(argv[++i], options)) return false;
    } else if (arg[0] != '-' && options.project.empty()) {
      options.project = arg;
    } else if (arg[0] != '-' && options.output.empty()) {
      options.output = arg;
    } else {
      return false;
    }
  }
  return !options.project.empty() && options.seconds > 0.0 && options.seconds <= kMaxSeconds &&
         (options.device || !options.output.empty());
}

// Plays the sound of the project `name` with the signals of `options`.
int Play(const Options& options, const ResourceName& name) {
  VoiceEngine engine({kRate, 2, kBlockFrames});
  AudioSystem audio(&engine, kRate, 2);
  AudioOutputState* state = audio.CreateOutputState(name);
  if (!state) {
    std::fprintf(stderr, "tsr_play_signal: %s is not a signal project\n", options.project.c_str());
    return 1;
  }
  for (const auto& [signal, value] : options.signals) {
    const int32_t index = state->FindSignalIndex(signal.c_str());
    if (index < 0) {
      std::fprintf(stderr, "tsr_play_signal: the project has no signal %s\n", signal.c_str());
      return 1;
    }
    state->SetSignal(static_cast<uint32_t>(index), value);
  }
  // One silent block lets the buses reach their gains before the sound starts.
  audio.Update();
  std::vector<float> settle(size_t{kBlockFrames} * 2);
  engine.RenderBlock(settle.data(), kBlockFrames);
  const auto& sounds = state->resource()->sounds;
  const std::string sound = !options.sound.empty() ? options.sound
                            : sounds.empty()       ? std::string()
                                                   : sounds.front().name;
  if (audio.StartSound(state, sound.c_str()) < 0) {
    std::fprintf(stderr, "tsr_play_signal: the project has no sound '%s'\n", sound.c_str());
    return 1;
  }
  AudioProgramRun run;
  run.program = "tsr_play_signal";
  run.wav_path = options.output;
  run.device = options.device;
  run.seconds = options.seconds;
  run.format = {kRate, 2, kBlockFrames};
  run.render = [&](float* frames, uint32_t count) { engine.RenderBlock(frames, count); };
  run.before_block = [&](uint32_t /*block*/) { audio.Update(); };
  run.while_playing = [&](double /*elapsed*/) { audio.Update(); };
  return RunAudioProgram(run);
}

int Run(HostEngine& engine, const Options& options) {
  const std::filesystem::path project = std::filesystem::absolute(options.project);
  engine.GetFileSystem().AddRoot("project", project.parent_path().string());
  AudioProjectResourceManager resources;
  ResourceManager* previous_resources = SetResourceManager(&resources);
  ResourceName name;
  ResourceNameParse(name, ("$project:" + project.filename().string()).c_str());
  const int status = Play(options, name);
  SetResourceManager(previous_resources);
  return status;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  tsr::Options options;
  if (!tsr::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: tsr_play_signal PROJECT.acp OUTPUT.wav|--device [--seconds S] "
                 "[--sound NAME] [--signal NAME=VALUE]...\n");
    return 2;
  }
  tsr::HostEngine engine(argc, argv, {});
  return tsr::Run(engine, options);
}
