#pragma once
// Signal projects built in memory. The tone project: output 7 on instance 0 computes
// Db2Gain of input 3, which the signal "Volume" sets; a stereo Bus item takes that output as
// its gain, and the sound "Tone" is a mono 440 Hz sine at full scale into the bus.
//
//   RefPtr<AudioOutputStateRes> project = test::MakeToneProject("tone.acp");
//   AudioOutputState state(project.Get());

#include <cstdint>

#include "audio/project/audio_output_state_res.h"
#include "audio/signals/builtin_signal_functions.h"
#include "audio/signals/item_kinds.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr::test {

inline constexpr uint32_t kToneOutputId = 7;
inline constexpr uint32_t kToneVolumeInput = 3;
inline constexpr uint32_t kToneBusId = 40;

inline RefPtr<AudioOutputStateRes> MakeToneProject(const char* name = "tone.acp") {
  RefPtr<AudioOutputStateRes> project(new AudioOutputStateRes());
  ResourceNameParse(project->name, name);
  AudioOutputRecord output;
  output.id = kToneOutputId;
  output.input_ids = {kToneVolumeInput};
  project->outputs.push_back(output);
  project->signals.push_back({"Volume", {kToneVolumeInput << 9 | 0}});
  AudioInstanceData instance;
  instance.inputs.push_back({kToneVolumeInput, iop::kInputSignal, 0.0f, {}});
  instance.output_ids = {kToneOutputId};
  instance.ops.push_back({0 /* Db2Gain */, {0x0000}, {0x0400}});
  instance.op_words = {0x0001, 0x0003, 0x0002};
  project->instances.push_back(instance);
  AudioItemData bus;
  bus.kind = iop::kItemBus;
  bus.id = kToneBusId;
  bus.channels = 2;
  bus.group = 0;
  bus.gain_instance = 0;
  bus.gain_output = kToneOutputId;
  project->items.push_back(bus);
  AudioSoundData sound;
  sound.name = "Tone";
  AudioSoundEntryData tone;
  tone.kind = iop::kItemGenerator;
  tone.fade_ms = 100;
  tone.curve = 1;
  tone.hertz = 440.0f;
  tone.volume = 1.0f;
  tone.bus = kToneBusId;
  sound.entries.push_back(tone);
  project->sounds.push_back(sound);
  return project;
}

// Output `index` of a bound chain: ids 13, 269, 525, ... are Signal references ((id - 4) & 0xFF
// is 9), so a binding can name them.
inline uint32_t ChainOutputId(uint32_t index) {
  return 13 + 256 * index;
}
inline constexpr uint32_t kChainVariableId = 30;  // a Variable reference: (30 - 4) = 26

// `outputs` copies of the tone program, each output's input 3 bound `bindings` times to the
// output after it; the last one's input is bound to the variable kChainVariableId (its own value
// through a two-point curve). A request for the first output resolves the whole chain.
inline RefPtr<AudioOutputStateRes> MakeBoundChainProject(uint32_t outputs, uint32_t bindings) {
  RefPtr<AudioOutputStateRes> project = MakeToneProject("chain.acp");
  const AudioInstanceData tone = project->instances[0];
  project->outputs.clear();
  project->instances.clear();
  for (uint32_t i = 0; i < outputs; ++i) {
    AudioOutputRecord output;
    output.id = ChainOutputId(i);
    output.input_ids = {kToneVolumeInput};
    AudioBinding binding;
    binding.input_id = kToneVolumeInput;
    if (i + 1 < outputs) {
      binding.links[0] = {{ChainOutputId(i + 1), static_cast<int32_t>(ChainOutputId(i + 1))}};
      output.bindings.assign(bindings, binding);
    } else {
      binding.links[0] = {{kChainVariableId, 0}};
      output.bindings.push_back(binding);
    }
    project->outputs.push_back(output);
    project->instances.push_back(tone);
    project->instances.back().output_ids = {output.id};
  }
  AudioVariable variable;
  variable.id = kChainVariableId;
  variable.has_curve = true;
  variable.curve.points = {{0, 0, 1, 1}, {10, 1, 1, 1}};
  project->variables.push_back(variable);
  return project;
}

}  // namespace tsr::test
