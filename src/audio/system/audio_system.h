#pragma once
// The engine's audio object on the game side. It owns the main command queue through which all
// voice work reaches the voice engine, five volume groups (0 master, 1 effects, 2 music,
// 3 dialog, 4 interface), each driving a submix of its own, the output states it created, and
// the playing sounds by id. Sound operations run under one critical section; volume and
// output-state operations are for the game thread.
//
//   AudioSystem audio(&voice_engine);
//   AudioOutputState* state = audio.CreateOutputState(name);
//   state->SetSignal(state->FindSignalIndex("Volume"), -6.0f);
//   int32_t id = audio.StartSound(state, "Tone");
//   audio.Update();  // once a frame

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/project/audio_output_state.h"
#include "audio/sounds/sound_instance.h"
#include "system/core/audio_service.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "system/threads/critical_section.h"

namespace tsr {

class VoiceHandle;

// The engine carries it as its AudioService, through which the script API reaches it.
class AudioSystem : public SoundOwner, public AudioService {
 public:
  static constexpr uint32_t kOutputVoiceId = 1;
  // A project's sound holds at most this many items.
  static constexpr uint32_t kMaxSoundEntries = 64;

  struct VolumeGroup {
    VoiceHandle* target = nullptr;  // owned; null: the group drives no voice
    float volume = 1.0f;
  };

  // Creates the output voice and the groups' submixes on `engine` (not owned), at its rate.
  AudioSystem(AudioCommandSink* engine, uint32_t sample_rate, uint8_t channels);
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  ~AudioSystem() override;

  bool GetMasterVolume(uint8_t group, float* out) const override;
  // Clamps to 0..1 and sends the groups' gains; false for a group past 4, one without a voice,
  // or a volume that is not a finite number (the group keeps its volume).
  bool SetMasterVolume(uint8_t group, float volume) override;
  AudioOutputState* GetOutputState(uint32_t index) const;
  int32_t FindOutputStateIndex(const AudioOutputState* state) const;
  // The state of the named project, made (with its items' voices) at the first request; null
  // for an empty name or a resource that is not a signal project.
  AudioOutputState* CreateOutputState(const ResourceName& name);
  int32_t OpenOutputState(const ResourceName& name) override;
  int32_t FindOutputStateSignal(uint32_t state, const char* signal) const override;
  // False for a state or signal that does not exist, or a value that is not a finite number.
  bool SetOutputStateSignal(uint32_t state, uint32_t signal, float value) override;
  float GetVariableValue(const char* name, const ResourceName& owner) const override;
  float OutputVolume() const override { return 0.0f; }
  bool PlayEventInitialize(const ResourceName&) override { return false; }
  float GetAudibility(const ResourceName&, const char*, const Vector3&, bool) const override {
    return -1.0f;
  }
  bool IsSoundPlayed(int32_t id) override;
  // Sounds and events by resource are not started here (StartSound is): -1.
  int32_t PlaySound(const ResourceName& name, int32_t flags) override;
  // A host (or a test) may override it to see the signal list a script built.
  int32_t PlayEvent(const ResourceName& name, const char* event, const Matrix34& transform,
                    std::span<const AudioEventSignal> signals, bool flag) override;
  bool SetBoundingVolumeParams(int32_t id, uint8_t type, const uint32_t* values) override;
  // False for an unknown sound, or a transform or velocity that is not all finite numbers.
  bool SetSoundTransformation(int32_t id, const Matrix34& transform,
                              const Vector3& velocity) override;
  bool TerminateSound(int32_t id, uint8_t fade, float time) override;

  // Starts the project sound named `sound_name` of `state`: one voice per item, fed into the
  // state's bus items. The sound's id, or -1 when the state has no such sound.
  int32_t StartSound(AudioOutputState* state, const char* sound_name);
  // Once a frame: bus items take their gain outputs, and finished sounds are released.
  void Update();

  void ApplyVolumes(int32_t key);
  void RemoveSound(SoundInstance* sound) override;

  AudioCommandQueue& commands() { return commands_; }
  const VolumeGroup& group(uint32_t index) const { return groups_[index]; }
  // Detaches a group from its voice (the voice stays; the group then refuses volumes).
  void DetachGroup(uint32_t index);
  size_t output_state_count() const { return output_states_.size(); }
  size_t sound_count() const { return sounds_.size(); }
  uint32_t last_command_key() const { return command_keys_.load(); }

 private:
  struct PlayingSound {
    std::unique_ptr<SoundInstance> sound;
    std::vector<SoundItemDef> defs;  // the entries' definitions point in here
    RefPtr<AudioOutputState> state;
  };

  uint32_t NewVoiceId() { return next_voice_id_++; }
  VoiceHandle* CreateSubmix(uint8_t channels, uint32_t destination);
  void CreateItems(AudioOutputState& state);
  PlayingSound* FindSound(int32_t id);

  uint32_t sample_rate_;
  AudioCommandQueue commands_;
  VolumeGroup groups_[kGroupCount];
  std::vector<RefPtr<AudioOutputState>> output_states_;
  std::unordered_map<uint32_t, PlayingSound> sounds_;
  std::vector<PlayingSound> removed_sounds_;
  CriticalSection lock_;
  std::atomic<uint32_t> command_keys_{0};
  uint32_t next_voice_id_ = kOutputVoiceId;
  uint32_t next_sound_id_ = 1;
};

}  // namespace tsr
