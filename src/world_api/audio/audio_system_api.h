#pragma once
// The script class "AudioSystem": static natives over the engine's audio system (sounds,
// events, volumes, variables, output states and their signals). Without an engine or without
// an audio system in it, a native does nothing and writes no result.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {
namespace AudioSystemNatives {

// A script's signal list of PlayEvent holds at most this many pairs; longer arrays are refused.
inline constexpr uint32_t kMaxEventSignals = 1024;

void PlaySound(ScriptArgs* args, Funct* funct);
void PlayEventInitialize(ScriptArgs* args, Funct* funct);
// (resource, event, transform, names, values) -> int: -1 for an empty text or arrays of
// different lengths.
void PlayEvent(ScriptArgs* args, Funct* funct);
void IsSoundPlayed(ScriptArgs* args, Funct* funct);
// (id): a fading termination.
void TerminateSound(ScriptArgs* args, Funct* funct);
void SetSoundTransformation(ScriptArgs* args, Funct* funct);
void IsAudible(ScriptArgs* args, Funct* funct);
void SetBoundingVolumeParams(ScriptArgs* args, Funct* funct);
void GetVariableValue(ScriptArgs* args, Funct* funct);
void OutputVolume(ScriptArgs* args, Funct* funct);
// (group, volume) -> bool: what the audio system answers; false for a group past 4.
void SetMasterVolume(ScriptArgs* args, Funct* funct);
// (group) -> float: the group's volume; 0 when it has none.
void GetMasterVolume(ScriptArgs* args, Funct* funct);
// (resource) -> int: the index of the project's output state; -1 when none was made.
void CreateOutputState(ScriptArgs* args, Funct* funct);
// (state index, signal name) -> int: the signal's index; -1 without a state or signal.
void GetOutputStateSignalIndex(ScriptArgs* args, Funct* funct);
// (state index, signal index, value) -> bool: true when the state and the signal exist.
void SetOutputStateSignal(ScriptArgs* args, Funct* funct);

}  // namespace AudioSystemNatives

namespace API {

class AudioSystemAPI final : public APIRegistrator {
 public:
  explicit AudioSystemAPI(ScriptRegistrator** list = nullptr);

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern AudioSystemAPI AudioSystemAPIRegistrator;

}  // namespace API
}  // namespace tsr
