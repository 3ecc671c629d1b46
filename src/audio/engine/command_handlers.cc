/*
 * Carries out voice commands on the engine, with one handler per opcode, reached through the table
 * that GetVoiceCommandHandlers returns. A handler copies its arguments out of the raw bytes, looks
 * up voices by id, and then changes a voice or the engine. An id that matches no voice, or one of
 * an unsuitable kind, drops the command without an error, so commands may arrive after their voice
 * is gone. The creation handlers build a voice and pass its ownership to the engine, where later
 * commands find it.
 */
#include "audio/engine/command_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "audio/commands/voice_commands.h"
#include "audio/engine/voice_engine.h"
#include "system/log/log.h"

namespace tsr {
namespace {

constexpr float kMinFrequencyRatio = 0.25f;
constexpr float kMaxFrequencyRatio = 4.0f;
// Command 6 carries eight volumes; a larger count must not read past them.
constexpr uint32_t kMaxCommandVolumes = 8;
// A source voice keeps its period in a signed 32-bit field.
constexpr uint32_t kMaxPeriodFrames = 0x7FFFFFFF;

// Copying avoids any demand on the alignment of the command bytes. No length is passed, so the
// caller must provide at least sizeof(Args) readable bytes, and Args must be trivially copyable.
template <class Args>
Args Read(const uint8_t* bytes) {
  Args args;
  std::memcpy(&args, bytes, sizeof args);
  return args;
}

// A creation's volume or ratio that is not a finite number starts at the default.
float FiniteOrOne(float value) {
  return std::isfinite(value) ? value : 1.0f;
}

// Commands carry pointers as 64-bit integers that are used as they stand, so the sender must share
// this address space and keep the object alive while the engine uses it. Zero becomes null.
VoiceStatus* ClientOf(uint64_t pointer) {
  return reinterpret_cast<VoiceStatus*>(pointer);
}

// The kind is checked before the downcast, which does no check of its own; other kinds of voice
// give null.
SourceVoice* FindSource(VoiceEngine& engine, uint32_t id) {
  Voice* voice = engine.FindVoice(id);
  return voice && voice->kind() == kSourceVoice ? static_cast<SourceVoice*>(voice) : nullptr;
}

// Accepts null, so the result of FindVoice can be passed straight in. Submix and output voices
// have no playback and also give null.
VoicePlayback* PlaybackOf(Voice* voice) {
  if (voice == nullptr) return nullptr;
  if (voice->kind() == kSourceVoice) return &static_cast<SourceVoice*>(voice)->playback;
  if (voice->kind() == kGeneratorVoice) return &static_cast<GeneratorVoice*>(voice)->playback;
  return nullptr;
}

void CreateSource(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<CreateSourceVoiceArgs>(bytes);
  VoiceCreation creation{a.id,
                         a.sample_rate,
                         a.channels,
                         FiniteOrOne(a.volume),
                         FiniteOrOne(a.frequency_ratio),
                         ClientOf(a.status),
                         0};
  // Rates and periods come from the game side: the product may pass what the field holds.
  const double frames = std::rint(a.sample_rate * 0.001 * a.period_ms);
  // The cap is applied while the value is still a double, since converting one that is out of
  // range to an integer is undefined. 48000 Hz and 10 ms give 480 frames.
  const auto period = static_cast<uint32_t>(std::min(frames, double{kMaxPeriodFrames}));
  engine.AddVoice(std::make_unique<SourceVoice>(&engine, creation, period, a.sample_format));
}

void CreateGenerator(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<CreateGeneratorVoiceArgs>(bytes);
  if (a.client == 0) {
    // The generator's position lives in its status block.
    LogPrintf(ERROR, AUDIO, "Generator voice %u needs a status block: it is not created.", a.id);
    return;
  }
  VoiceCreation creation{a.id, a.sample_rate,      a.channels, FiniteOrOne(a.volume),
                         1.0f, ClientOf(a.client), a.flags};
  engine.AddVoice(
      std::make_unique<GeneratorVoice>(&engine, creation, a.generator_param, a.generator_byte));
}

void CreateSubmix(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<CreateSubmixVoiceArgs>(bytes);
  // FiniteOrOne has to run first: std::clamp lets NaN through, as its comparisons all fail. An
  // infinite ratio therefore becomes 1, not 4.
  const float ratio =
      std::clamp(FiniteOrOne(a.frequency_ratio), kMinFrequencyRatio, kMaxFrequencyRatio);
  VoiceCreation creation{a.id, a.sample_rate, a.channels, 1.0f, ratio, ClientOf(a.client), a.flags};
  auto voice = std::make_unique<SubmixVoice>(&engine, creation);
  voice->gains.Set(a.volume, true);  // refused when not a number: it stays at 1
  engine.AddVoice(std::move(voice));
}

void CreateOutput(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<CreateOutputVoiceArgs>(bytes);
  VoiceCreation creation{a.id, a.sample_rate, a.channels, 1.0f, 1.0f, ClientOf(a.client), a.flags};
  auto voice = std::make_unique<OutputVoice>(&engine, creation, a.device_selector);
  // The selector is resolved to a device index first, and the byte and value are read for that
  // index. All fields are filled before AddVoice, because the move leaves voice empty.
  const uint32_t device = engine.GetDeviceIndex(a.device_selector);
  voice->device_byte = engine.GetDeviceByte(device);
  voice->device_value = engine.GetDeviceValue(device);
  // Ten milliseconds of samples per channel: 48000 gives 480.
  voice->output_block_samples = static_cast<float>((a.sample_rate / 1000) * 10);
  engine.AddVoice(std::move(voice));
}

void DestroyVoice(VoiceEngine& engine, const uint8_t* bytes) {
  if (Voice* voice = engine.FindVoice(Read<VoiceIdArgs>(bytes).id)) engine.DestroyVoice(voice);
}

void SetVolume(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetVolumeArgs>(bytes);
  Voice* voice = engine.FindVoice(a.id);
  if (voice == nullptr) return;
  // A source voice that is not playing has nothing to smooth, so its gain jumps. Every other case
  // ramps, including a stopped generator. Set touches only the first channel's gain.
  const bool immediate = voice->kind() == kSourceVoice && !voice->playing();
  voice->gains.Set(a.volume, immediate);
}

void SetChannelVolumes(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetChannelVolumesArgs>(bytes);
  Voice* voice = engine.FindVoice(a.id);
  if (voice == nullptr) return;
  // The smallest of the three limits wins: six volumes sent to a stereo voice use the first two.
  // SetChannels ramps only if this count equals the smoother's channel count; otherwise it
  // rebuilds the channels and sets them at once, despite the false passed here.
  const uint32_t count = std::min({a.count, uint32_t{voice->channels}, kMaxCommandVolumes});
  voice->gains.SetChannels(a.volumes, count, false);
}

void SetFrequencyRatio(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetFrequencyRatioArgs>(bytes);
  Voice* voice = engine.FindVoice(a.id);
  if (voice == nullptr || voice->kind() == kOutputVoice) return;
  if (!std::isfinite(a.ratio)) return;
  // Finite values out of range are pulled to the nearest limit, so 8 becomes 4 and 0.1 becomes
  // 0.25, while a NaN or infinite ratio has already left the old one in place.
  voice->frequency_ratio = std::clamp(a.ratio, kMinFrequencyRatio, kMaxFrequencyRatio);
}

void SetProcessingMode(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetProcessingModeArgs>(bytes);
  // Only the low byte counts: 0x102 selects mode 2.
  if (Voice* voice = engine.FindVoice(a.id)) voice->SetProcessingMode(a.mode & 0xFF);
}

void BlendSendToMono(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<BlendSendToMonoArgs>(bytes);
  Voice* source = engine.FindVoice(a.source_id);
  Voice* destination = engine.FindVoice(a.destination_id);
  if (source && destination) source->BlendSendToMono(destination, a.amount);
}

void SetSendLevel(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetSendLevelArgs>(bytes);
  Voice* source = engine.FindVoice(a.source_id);
  Voice* destination = engine.FindVoice(a.destination_id);
  if (source && destination) source->SetSendLevel(destination, a.level);
}

VoiceCallback* CallbackOf(uint64_t pointer) {
  return reinterpret_cast<VoiceCallback*>(pointer);
}

void AddCallback(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<PointerVoiceArgs>(bytes);
  if (Voice* voice = engine.FindVoice(a.id)) voice->AddCallback(CallbackOf(a.pointer));
}

void SetCallback(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<PointerVoiceArgs>(bytes);
  if (Voice* voice = engine.FindVoice(a.id)) voice->SetCallback(CallbackOf(a.pointer));
}

void RemoveCallback(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<PointerVoiceArgs>(bytes);
  if (Voice* voice = engine.FindVoice(a.id)) voice->RemoveCallback(CallbackOf(a.pointer));
}

void RegisterListener(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<RegisterListenerArgs>(bytes);
  auto* listener = reinterpret_cast<VoiceEngineListener*>(a.listener);
  if (a.add != 0) {
    engine.RegisterListener(listener);
  } else {
    engine.UnregisterListener(listener);
  }
}

void ComputeTail(VoiceEngine& engine, const uint8_t* bytes) {
  if (Voice* voice = engine.FindVoice(Read<VoiceIdArgs>(bytes).id)) voice->ComputeTail();
}

void SetGeneratorParam(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetGeneratorParamArgs>(bytes);
  Voice* voice = engine.FindVoice(a.id);
  if (voice && voice->kind() == kGeneratorVoice) {
    static_cast<GeneratorVoice*>(voice)->generator_param = a.value;
  }
}

void Connect(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<VoicePairArgs>(bytes);
  Voice* source = engine.FindVoice(a.source_id);
  Voice* destination = engine.FindVoice(a.destination_id);
  if (source && destination) source->Connect(destination, nullptr);
}

void RemoveSend(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<VoicePairArgs>(bytes);
  Voice* source = engine.FindVoice(a.source_id);
  Voice* destination = engine.FindVoice(a.destination_id);
  if (source && destination) source->RemoveSend(destination);
}

void ReplaceSends(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<VoicePairArgs>(bytes);
  Voice* source = engine.FindVoice(a.source_id);
  Voice* destination = engine.FindVoice(a.destination_id);
  // Both voices are checked before anything is removed, so an unknown destination leaves the
  // existing sends intact.
  if (source == nullptr || destination == nullptr) return;
  source->RemoveAllSends();
  source->Connect(destination, nullptr);
}

void SubmitBuffer(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SubmitBufferArgs>(bytes);
  SourceVoice* voice = FindSource(engine, a.id);
  if (voice == nullptr) return;
  // CreateSource accepts a voice without a status block, unlike CreateGenerator, so the check
  // falls to each submission.
  if (voice->client == nullptr) {
    LogPrintf(ERROR, AUDIO, "Source voice %u has no status block: the buffer is skipped.", a.id);
    return;
  }
  voice->SubmitBuffer(a.buffer);
}

void StartFade(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<StartFadeArgs>(bytes);
  if (VoicePlayback* playback = PlaybackOf(engine.FindVoice(a.id))) {
    // The duration is in milliseconds. The fader itself picks the starting position, so a fade
    // that interrupts another goes on from the volume reached.
    playback->fader.Start(a.fade_out, a.curve, a.duration);
  }
}

void SetPlayRegions(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetPlayRegionsArgs>(bytes);
  VoicePlayback* playback = PlaybackOf(engine.FindVoice(a.id));
  if (playback == nullptr) return;
  const bool first = a.first_length != 0;
  // A gap alone is enough to count as a second region, even when its length is zero.
  const bool second = a.second_gap != 0 || a.second_length != 0;
  // An empty command keeps the regions already set; it does not clear them.
  if (!first && !second) return;
  if (playback->regions == nullptr) playback->regions = std::make_unique<PlayRegions>();
  PlayRegions& r = *playback->regions;
  // Resetting the whole record keeps a second region from an earlier command from surviving one
  // that carries only a first.
  r = PlayRegions{};
  r.first_begin = first ? a.first_begin : 0;
  r.first_end = first ? a.first_begin + a.first_length : 0;
  r.first_count = first ? a.first_count : 1;
  if (second) {
    // The gap counts from the end of the first region. First begin 100 and length 50 end at 150;
    // gap 10 and length 20 then give 160 to 180. Without a first region first_end is 0, so the gap
    // is itself the start.
    r.second_begin = r.first_end + a.second_gap;
    r.second_end = r.second_begin + a.second_length;
    r.second_count = a.second_count;
  }
  // Bit 0 marks the first region and bit 1 the second, so both together give 3.
  r.flags = static_cast<uint8_t>((first ? 1 : 0) | (second ? 2 : 0));
}

// Changes only the playing flag, so a plain Stop leaves queued buffers and the generator position
// as they were. Submix and output voices are ignored.
void SetPlaying(VoiceEngine& engine, uint32_t id, bool playing) {
  Voice* voice = engine.FindVoice(id);
  if (voice == nullptr || !voice->IsSourceOrGenerator()) return;
  if (playing) {
    voice->flags_ |= kVoicePlaying;
  } else {
    voice->flags_ &= ~kVoicePlaying;
  }
}

void Start(VoiceEngine& engine, const uint8_t* bytes) {
  SetPlaying(engine, Read<VoiceIdArgs>(bytes).id, true);
}

void Stop(VoiceEngine& engine, const uint8_t* bytes) {
  SetPlaying(engine, Read<VoiceIdArgs>(bytes).id, false);
}

void FlushBuffers(VoiceEngine& engine, const uint8_t* bytes) {
  if (SourceVoice* voice = FindSource(engine, Read<VoiceIdArgs>(bytes).id)) voice->FlushBuffers();
}

void StopAndFlush(VoiceEngine& engine, const uint8_t* bytes) {
  SourceVoice* voice = FindSource(engine, Read<VoiceIdArgs>(bytes).id);
  if (voice == nullptr) return;
  voice->flags_ &= ~kVoicePlaying;
  voice->FlushBuffers();
}

// The generator counterpart of StopAndFlush: it rewinds the position to 0, and a source voice is
// left running.
void StopAndReset(VoiceEngine& engine, const uint8_t* bytes) {
  Voice* voice = engine.FindVoice(Read<VoiceIdArgs>(bytes).id);
  if (voice == nullptr || voice->kind() != kGeneratorVoice) return;
  voice->flags_ &= ~kVoicePlaying;
  static_cast<GeneratorVoice*>(voice)->generator_position = 0;
}

void AddEffect(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<PointerVoiceArgs>(bytes);
  if (Voice* voice = engine.FindVoice(a.id)) {
    voice->AddEffect(reinterpret_cast<VoiceEffect*>(a.pointer));
  }
}

void RemoveEffect(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<PointerVoiceArgs>(bytes);
  if (Voice* voice = engine.FindVoice(a.id)) {
    voice->RemoveEffect(reinterpret_cast<VoiceEffect*>(a.pointer));
  }
}

void SetListener(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetListenerArgs>(bytes);
  // The index comes from the command, so it is checked before it selects a record.
  if (a.listener_index >= VoiceEngine::kListenerRecordCount) return;
  engine.listener_record(a.listener_index).Set(a.yaw, a.pitch, a.roll, a.x, a.y, a.z);
}

void SetSendSpatial(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetSendSpatialArgs>(bytes);
  Voice* source = engine.FindVoice(a.source_id);
  Voice* destination = engine.FindVoice(a.destination_id);
  if (source && destination) source->SetSendSpatial(a, destination);
}

void SetOutputMode(VoiceEngine& engine, const uint8_t* bytes) {
  const auto a = Read<SetOutputModeArgs>(bytes);
  // With no output voices the request is dropped, not remembered, so the mode has to be sent again
  // once one exists.
  if (a.mode == engine.output_mode() || engine.output_voices().empty()) return;
  if (engine.IsModeChangeBlocked()) return;
  // ApplyOutputMode takes no argument, so the new mode must be stored before the call.
  engine.set_output_mode(a.mode);
  engine.ApplyOutputMode();
}

void ExitLoop(VoiceEngine& engine, const uint8_t* bytes) {
  if (SourceVoice* voice = FindSource(engine, Read<VoiceIdArgs>(bytes).id)) voice->ExitLoop();
}

// Fills the last three table entries, so those opcodes can be dispatched like the others and do
// nothing.
void Skip(VoiceEngine&, const uint8_t*) {}

// The position is the opcode: SetChannelVolumes is 6 and StartFade is 21. Inserting or reordering
// an entry shifts the meaning of every command after it. Too few entries would leave null pointers
// at the end without a compile error.
constexpr VoiceCommandHandler kHandlers[kVoiceOpcodeCount] = {
    CreateSource,
    CreateGenerator,
    CreateSubmix,
    CreateOutput,
    DestroyVoice,
    SetVolume,
    SetChannelVolumes,
    SetFrequencyRatio,
    SetProcessingMode,
    BlendSendToMono,
    SetSendLevel,
    AddCallback,
    SetCallback,
    RemoveCallback,
    RegisterListener,
    ComputeTail,
    SetGeneratorParam,
    Connect,
    RemoveSend,
    ReplaceSends,
    SubmitBuffer,
    StartFade,
    SetPlayRegions,
    Start,
    Stop,
    FlushBuffers,
    StopAndFlush,
    StopAndReset,
    AddEffect,
    RemoveEffect,
    SetListener,
    SetSendSpatial,
    SetOutputMode,
    ExitLoop,
    Skip,
    Skip,
    Skip,
};

}  // namespace

// The table has kVoiceOpcodeCount entries and static lifetime. The bare pointer carries no size,
// so the caller must check an opcode against that count before indexing.
const VoiceCommandHandler* GetVoiceCommandHandlers() {
  return kHandlers;
}

}  // namespace tsr
