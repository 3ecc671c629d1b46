#pragma once
// A signal project as loaded: its outputs with their input bindings, the signals that feed
// named inputs, its variables, the compiled form of each output's instance, the runtime items
// and the sounds. The loader fills it; output states read it and never change it.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/config/piecewise_curve.h"
#include "system/core/base_item.h"
#include "system/resources/resource_name.h"

namespace tsr {

// A link of a binding: the referenced item's id and the slot read from it. The low byte of
// (reference - 4) is the referenced item's kind.
struct AudioBindingLink {
  uint32_t reference = 0xFFFFFFFFu;
  int32_t slot = -1;
};

struct AudioBinding {
  uint32_t input_id = 0;
  std::vector<AudioBindingLink> links[3];

  // The link the binding reads: the first, over the three lists in order, with a reference
  // other than -1 and a slot that is not negative; null when there is none.
  const AudioBindingLink* ReadLink() const;
};

// The item kind a link's reference names: the low byte of (reference - 4).
inline uint8_t LinkKind(const AudioBindingLink& link) {
  return static_cast<uint8_t>((link.reference - 4) & 0xFF);
}

struct AudioOutputRecord {
  uint32_t id = 0;
  std::vector<uint32_t> input_ids;
  std::vector<AudioBinding> bindings;
};

// A signal sets every target: the instance index in bits 0-8, the input id in bits 9-30.
struct AudioSignalEntry {
  std::string name;
  std::vector<uint32_t> targets;
};

struct AudioVariable {
  std::string name;
  uint32_t id = 0;
  float value = 0.0f;
  bool has_curve = false;
  PiecewiseCurve curve;

  // 0 without a curve; the value itself through a curve of at most two points.
  float GetValue() const;
};

// The compiled form of one instance: slot tables by registry type index, and the program.
struct AudioInputSlotData {
  uint32_t input_id = 0;
  int32_t function = 0;  // type index in the input registry
  float value = 0.0f;
  std::vector<uint16_t> links;
};

struct AudioOpSlotData {
  int32_t function = 0;  // type index in the operation registry
  std::vector<uint16_t> args;
  std::vector<uint16_t> links;
};

struct AudioInstanceData {
  std::vector<AudioInputSlotData> inputs;
  std::vector<uint32_t> output_ids;
  std::vector<AudioOpSlotData> ops;
  std::vector<uint16_t> op_words;
  std::vector<uint32_t> poll_inputs;
  std::vector<uint32_t> poll_ops;
};

// A runtime item of the project. A Bus item owns a submix; `group` is the volume group its
// output goes to, and its gain follows output `gain_output` of instance `gain_instance`.
struct AudioItemData {
  uint8_t kind = 0;
  uint32_t id = 0;
  uint8_t channels = 2;
  uint32_t group = 0;
  uint32_t gain_instance = 0;
  int32_t gain_output = -1;  // -1: a fixed gain of 1
};

// One item of a sound. Generators play a tone of `hertz` at `volume`; `bus` is the id of the
// Bus item the voice feeds.
struct AudioSoundEntryData {
  uint8_t kind = 0;
  uint8_t curve = 0;      // fade-out curve
  uint16_t fade_ms = 0;   // fade-out duration
  uint8_t generator = 0;  // 0 sine, 1 square, 2 noise
  float hertz = 440.0f;
  float volume = 1.0f;
  uint32_t bus = 0;
};

struct AudioSoundData {
  std::string name;
  std::vector<AudioSoundEntryData> entries;
};

class AudioOutputStateRes : public SharedItem {
  TSR_TYPED_ITEM(AudioOutputStateRes, SharedItem);

 public:
  ResourceName name;
  std::vector<AudioOutputRecord> outputs;
  std::vector<AudioSignalEntry> signals;
  std::vector<AudioVariable> variables;
  std::vector<AudioInstanceData> instances;  // one per output, in output order
  std::vector<AudioItemData> items;
  std::vector<AudioSoundData> sounds;

  const AudioOutputRecord* FindOutput(uint32_t id, uint32_t* index) const;
  const AudioVariable* FindVariable(uint32_t id) const;
  // True when an output's bindings lead back to it; `output` then gets one output on the cycle.
  bool FindBindingCycle(uint32_t* output) const;
};

}  // namespace tsr
