#pragma once
// The run-time side of a signal project: one signal-op instance per output of the project, the
// runtime items that own voices, and the signals by name. The audio system keeps one reference
// to every state it made; scripts set signals through it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/project/audio_output_state_res.h"
#include "audio/project/audio_project_base.h"
#include "audio/signals/iop_instance.h"
#include "system/core/ref_count.h"

namespace tsr {

class VoiceHandle;

namespace iop {

// Fills `instance` from compiled data: functions from the registries, then the checks of
// IOPInstance::Validate. An unknown input function is refused; an unknown operation is kept
// and is never ready.
bool BuildInstance(const AudioInstanceData& data, IOPInstance& instance, std::string* why);

}  // namespace iop

// One runtime item: its voice (Bus, Ducker, Output and the second Bus kind), the effects it
// holds (Filter) and its kind.
struct AudioStateItem {
  VoiceHandle* voice = nullptr;  // released through the command queue
  std::vector<RefPtr<RefCountObject>> refs;
  uint8_t kind = 0;
  uint32_t id = 0;
};

class AudioOutputState : public audio::AudioProjectBase<AudioOutputStateRes> {
 public:
  static constexpr uint32_t kItemCapacity = 64;
  static constexpr uint32_t kSignalInstanceMask = 0x1FF;
  static constexpr uint32_t kSignalInputMask = 0x3FFFFF;

  // Builds one instance per output from the resource's compiled data; the resource is
  // expected to have been checked by its loader (an instance that fails is left empty).
  explicit AudioOutputState(AudioOutputStateRes* resource);
  ~AudioOutputState() override;

  // Ignoring case; -1 for a null or empty name or no match.
  int32_t FindSignalIndex(const char* name) const;
  // Sets every target of the signal; an index out of range does nothing.
  void SetSignal(uint32_t signal_index, float value);
  // 0 at or past the instance count; otherwise resolves the output's bindings first. Each
  // output the bindings reach, directly or through others, is resolved and evaluated once per
  // request; a binding that leads back to an output being resolved (a project the loader did
  // not check) is skipped.
  float GetValue(int32_t output_id, uint32_t instance_index) override;
  // Releases the items' voices with `key`, drops their effects and empties the instances.
  void ReleaseItems(int32_t key);

  std::vector<AudioStateItem>& items() { return items_; }
  // What the bindings last wrote into each output's inputs (output order, input order).
  const std::vector<std::vector<float>>& input_values() const { return input_values_; }

 private:
  // A binding as the state reads it, worked out once from the resource: the input it sets (id
  // and position in the output's input list) and the output (by index) or variable (by index)
  // it reads.
  struct Binding {
    uint32_t input_id;
    uint32_t position;
    bool reads_output;
    uint32_t source;
    int32_t slot;
  };
  struct Frame {
    uint32_t instance;
    uint32_t next;  // index into bindings_
  };

  void PrepareBindings();
  // Resolves the bindings of `root` and of every output they reach, each once, the read
  // outputs first, evaluating each when its bindings are set.
  void Resolve(uint32_t root);

  uint32_t spare0_ = 0;
  std::vector<AudioStateItem> items_;
  std::vector<std::vector<float>> input_values_;
  uint32_t spare1_ = 0;
  // Output i's bindings are bindings_[binding_begin_[i] .. binding_begin_[i + 1]).
  std::vector<Binding> bindings_;
  std::vector<uint32_t> binding_begin_;
  // Per output: the request that reached it, and the request that finished it.
  std::vector<uint32_t> reached_;
  std::vector<uint32_t> finished_;
  uint32_t request_ = 0;
  std::vector<Frame> stack_;  // kept between requests: a warmed request allocates nothing
  bool cycle_logged_ = false;
};

}  // namespace tsr
