#pragma once
// The game side of audio as the engine carries it: sounds, events, volume groups and output
// states by index, in the engine's own types. The audio library's system implements it; the
// engine object holds one for the script API, which asks it without knowing the audio classes.

#include <cstdint>
#include <span>

#include "system/math/math_types.h"
#include "system/resources/resource_name.h"

namespace tsr {

// One (signal name, value) pair of an event.
struct AudioEventSignal {
  const char* name;
  float value;
};

class AudioService {
 public:
  // The volume groups: 0 master, 1 effects, 2 music, 3 dialog, 4 interface.
  static constexpr uint32_t kGroupCount = 5;

  virtual ~AudioService() = default;

  // False for a group past the last one or one without a voice (`out` untouched then).
  virtual bool GetMasterVolume(uint8_t group, float* out) const = 0;
  virtual bool SetMasterVolume(uint8_t group, float volume) = 0;
  virtual float OutputVolume() const = 0;
  virtual float GetVariableValue(const char* name, const ResourceName& owner) const = 0;

  // The index of the named project's output state, made at the first request; -1 when the
  // project cannot be read.
  virtual int32_t OpenOutputState(const ResourceName& name) = 0;
  // The index of a signal of the output state at `state`; -1 when there is no such state or
  // signal.
  virtual int32_t FindOutputStateSignal(uint32_t state, const char* signal) const = 0;
  // Sets a signal of the output state at `state`; false when the state has no such signal.
  virtual bool SetOutputStateSignal(uint32_t state, uint32_t signal, float value) = 0;

  virtual bool PlayEventInitialize(const ResourceName& name) = 0;
  virtual float GetAudibility(const ResourceName& name, const char* event, const Vector3& position,
                              bool flag) const = 0;
  virtual bool IsSoundPlayed(int32_t id) = 0;
  virtual int32_t PlaySound(const ResourceName& name, int32_t flags) = 0;
  virtual int32_t PlayEvent(const ResourceName& name, const char* event, const Matrix34& transform,
                            std::span<const AudioEventSignal> signals, bool flag) = 0;
  virtual bool SetBoundingVolumeParams(int32_t id, uint8_t type, const uint32_t* values) = 0;
  virtual bool SetSoundTransformation(int32_t id, const Matrix34& transform,
                                      const Vector3& velocity) = 0;
  virtual bool TerminateSound(int32_t id, uint8_t fade, float time) = 0;
};

}  // namespace tsr
