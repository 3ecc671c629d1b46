/*
 * Carries script calls to the engine's audio service. A native looks the service up, reads its
 * arguments by position, forwards them and, where it has a result, writes the answer into the
 * result cell. No state is kept here between calls; indices and ids live in scripts and mean
 * something only to the service. A float that fails the finite check ends the call before the
 * service is asked, and no result is written. The registrator object at the end ties the natives
 * to their script names.
 */
#include "world_api/audio/audio_system_api.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "script/containers/script_array_args.h"
#include "script/context/script_context.h"
#include "script/natives/finite_float.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "scriptapi/basic_types/basic_values.h"
#include "system/core/audio_service.h"
#include "system/core/engine.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

// Asked anew on each call and never cached, so a native follows an engine or audio system that
// comes or goes between calls.
AudioService* Audio() {
  Engine* engine = Engine::Get();
  return engine ? engine->audio_system : nullptr;
}

// Null or empty text skips the parse and gives a default-constructed name, which the callers pass
// on like any other.
ResourceName NameArg(const ScriptArgs* args, uint32_t index) {
  ResourceName name;
  const char* text = BasicValues::TextArg(args, index);
  if (text && *text) ResourceNameParse(name, text);
  return name;
}

// The null test has to come first, as it guards the read of the first character.
bool IsEmpty(const char* text) {
  return text == nullptr || *text == '\0';
}

}  // namespace

namespace AudioSystemNatives {

void PlaySound(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  SetIntResult(funct->result, audio->PlaySound(NameArg(args, 0), 0));
}

void PlayEventInitialize(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  SetBoolResult(funct->result, audio->PlayEventInitialize(NameArg(args, 0)));
}

// Pairs names[i] with values[i], so names "a", "b" and values 0.5, 1 become two signals in that
// order. Bad texts or arrays answer -1, while a value that is not finite is raised as an error and
// leaves the result unwritten.
void PlayEvent(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  const char* resource = BasicValues::TextArg(args, 0);
  const char* event = BasicValues::TextArg(args, 1);
  const auto names = GetScriptArrayElements<ScriptString>(args, 3, ElementForm::kString);
  const auto values = GetScriptArrayElements<ScriptFloat>(args, 4, ElementForm::kFloat);
  // The loop below indexes both arrays by the number of names, so the lengths must match first.
  // 1024 pairs pass and 1025 are refused; two empty arrays pass and play the event without
  // signals.
  if (IsEmpty(resource) || IsEmpty(event) || names.size() != values.size() ||
      names.size() > kMaxEventSignals) {
    SetIntResult(funct->result, -1);
    return;
  }
  std::vector<AudioEventSignal> signals;
  signals.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // One bad value drops the whole event: the service is called only after the full list is
    // built.
    if (!std::isfinite(values[i])) {
      RaiseNotFinite("AudioSystem.PlayEvent", "a signal value");
      return;
    }
    signals.push_back({names[i].text, values[i]});
  }
  const Matrix34* transform = GetMatrix34Arg(args->values[2]);
  SetIntResult(funct->result,
               audio->PlayEvent(NameArg(args, 0), event, *transform, signals, false));
}

void IsSoundPlayed(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  SetBoolResult(funct->result, audio->IsSoundPlayed(GetIntArg(args, 0)));
}

void TerminateSound(ScriptArgs* args, Funct*) {
  if (AudioService* audio = Audio()) audio->TerminateSound(GetIntArg(args, 0), 1, -1.0f);
}

void SetSoundTransformation(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  const Matrix34* transform = GetMatrix34Arg(args->values[1]);
  SetBoolResult(funct->result,
                audio->SetSoundTransformation(GetIntArg(args, 0), *transform, {0, 0, 0}));
}

// The answer is the service's audibility as a float, not a yes or no. A null event text goes on as
// empty text, where PlayEvent would refuse it.
void IsAudible(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  const char* event = BasicValues::TextArg(args, 1);
  const Vector3* position = GetVectorArg(args->values[2]);
  SetFloatResult(funct->result,
                 audio->GetAudibility(NameArg(args, 0), event ? event : "", *position, false));
}

void SetBoundingVolumeParams(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  // The three floats, arguments 2 to 4, travel as raw bits: 1.0f arrives as 0x3F800000, not as the
  // integer 1. Copying the bytes keeps them unconverted.
  uint32_t values[3];
  for (uint32_t i = 0; i < 3; ++i) {
    float value = 0.0f;
    if (!GetFiniteFloatArg(args, 2 + i, "AudioSystem.SetBoundingVolumeParams", &value)) return;
    std::memcpy(&values[i], &value, sizeof(value));
  }
  const auto type = static_cast<uint8_t>(GetIntArg(args, 1));
  SetBoolResult(funct->result, audio->SetBoundingVolumeParams(GetIntArg(args, 0), type, values));
}

void GetVariableValue(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  const char* name = BasicValues::TextArg(args, 0);
  // The local copy holds the variable name through the reading of the second argument and the
  // service call; a null name becomes empty text.
  const std::string copy = name ? name : "";
  SetFloatResult(funct->result, audio->GetVariableValue(copy.c_str(), NameArg(args, 1)));
}

// Reads no argument and answers a constant 0 whenever there is an audio system.
void OutputVolume(ScriptArgs*, Funct* funct) {
  if (!Audio()) return;
  SetFloatResult(funct->result, 0.0f);
}

void SetMasterVolume(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  // As an unsigned number -1 becomes 4294967295, so the single comparison with kGroupCount refuses
  // both ends. It must come before the cast to uint8_t, which would turn 256 into group 0.
  const auto group = static_cast<uint32_t>(GetIntArg(args, 0));
  float volume = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "AudioSystem.SetMasterVolume", &volume)) return;
  // The system's answer, not a blanket true: a group without a voice refuses.
  const bool set = group < AudioService::kGroupCount &&
                   audio->SetMasterVolume(static_cast<uint8_t>(group), volume);
  SetBoolResult(funct->result, set);
}

void GetMasterVolume(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  const auto group = static_cast<uint32_t>(GetIntArg(args, 0));
  float volume = 0.0f;
  if (group >= AudioService::kGroupCount ||
      !audio->GetMasterVolume(static_cast<uint8_t>(group), &volume)) {
    // Clears whatever a refused call may have left in the variable.
    volume = 0.0f;
  }
  SetFloatResult(funct->result, volume);
}

void CreateOutputState(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  SetIntResult(funct->result, audio->OpenOutputState(NameArg(args, 0)));
}

void GetOutputStateSignalIndex(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  SetIntResult(funct->result,
               audio->FindOutputStateSignal(static_cast<uint32_t>(GetIntArg(args, 0)),
                                            BasicValues::TextArg(args, 1)));
}

// A script gets the state index from CreateOutputState and the signal index from
// GetOutputStateSignalIndex, then passes both here.
void SetOutputStateSignal(ScriptArgs* args, Funct* funct) {
  AudioService* audio = Audio();
  if (!audio) return;
  const auto state = static_cast<uint32_t>(GetIntArg(args, 0));
  const auto signal = static_cast<uint32_t>(GetIntArg(args, 1));
  float value = 0.0f;
  if (!GetFiniteFloatArg(args, 2, "AudioSystem.SetOutputStateSignal", &value)) return;
  // Tells the script whether there was a signal to set.
  SetBoolResult(funct->result, audio->SetOutputStateSignal(state, signal, value));
}

}  // namespace AudioSystemNatives

namespace API {

AudioSystemAPI::AudioSystemAPI(ScriptRegistrator** list) : APIRegistrator("AudioSystem", list) {}

void AudioSystemAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  using namespace AudioSystemNatives;
  // The string is the name that gets registered, and it need not match the C++ function's name. A
  // native without a row here is not registered by this class.
  static constexpr Native kNatives[] = {
      {"PlaySound", PlaySound},
      {"PlayEventInitialize", PlayEventInitialize},
      {"PlayEvent", PlayEvent},
      {"IsSoundPlayed", IsSoundPlayed},
      {"TerminateSound", TerminateSound},
      {"SetSoundTransformation", SetSoundTransformation},
      {"IsAudible", IsAudible},
      {"SetBoundingVolumeParams", SetBoundingVolumeParams},
      {"GetVariableValue", GetVariableValue},
      {"OutputVolume", OutputVolume},
      {"SetMasterVolume", SetMasterVolume},
      {"GetMasterVolume", GetMasterVolume},
      {"CreateOutputState", CreateOutputState},
      {"GetOutpuStateSignalIdx", GetOutputStateSignalIndex},
      {"SetOutputStateSignal", SetOutputStateSignal},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

// Constructed during static initialization, with the default null list.
AudioSystemAPI AudioSystemAPIRegistrator;

}  // namespace API
}  // namespace tsr
