/*
 * Builds the voice graph and runs the sounds played through it, all by commands written to one
 * queue and passed on by a flush. Group submixes feed the master submix, which feeds the output
 * voice; a state's bus items feed a group, and a sound's generators feed a bus or group 1.
 * StartSound files a sound in the map, TerminateSound marks it as ending, and Update drops it once
 * its voices are done. Voice commands use key 0, except that each termination takes a key of its
 * own and ApplyVolumes uses its caller's.
 */
#include "audio/system/audio_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/commands/voice_commands.h"
#include "audio/commands/voice_handle.h"
#include "audio/commands/voice_status.h"
#include "audio/project/audio_variable_registry.h"
#include "audio/signals/item_kinds.h"
#include "platform/numbers/saturating_cast.h"
#include "system/resources/resource_manager.h"

namespace tsr {

AudioSystem::AudioSystem(AudioCommandSink* engine, uint32_t sample_rate, uint8_t channels)
    : sample_rate_(sample_rate), commands_(engine) {
  CreateOutputVoiceArgs output{};
  // Must be the first id taken: the counter starts at kOutputVoiceId, the id by which the rest of
  // the class addresses the output voice. The master submix then gets the next one.
  output.id = NewVoiceId();
  output.sample_rate = sample_rate;
  output.channels = channels;
  commands_.Write(0, kOpCreateOutputVoice, output);
  // The master group feeds the output; the others feed the master.
  groups_[0].target = CreateSubmix(channels, kOutputVoiceId);
  for (uint32_t i = 1; i < kGroupCount; ++i) {
    groups_[i].target = CreateSubmix(channels, groups_[0].target->voice_id());
  }
  commands_.Flush(0);
}

AudioSystem::~AudioSystem() {
  {
    CriticalSectionGuard guard(lock_);
    // Handles go back while the queue still exists. Sounds in removed_sounds_ release theirs in
    // their destructors, when the list is cleared.
    for (auto& [id, playing] : sounds_) playing.sound->ReleaseVoices(0);
    sounds_.clear();
    removed_sounds_.clear();
  }
  // A state someone still holds must not keep handles into this system's queue.
  for (auto& state : output_states_) state->ReleaseItems(0);
  output_states_.clear();
  // Counting down releases the groups before the master submix they feed.
  for (uint32_t i = kGroupCount; i-- > 0;) {
    if (groups_[i].target) commands_.PushReleaseVoice(groups_[i].target, 0);
    groups_[i].target = nullptr;
  }
  // The output voice has no handle, so it is destroyed by id, and last, as the graph ends in it.
  commands_.Write(0, kOpDestroyVoice, VoiceIdArgs{kOutputVoiceId});
  commands_.Flush(0);
}

// Only queues the commands, so the caller has to flush. The caller also owns the returned handle
// and has to hand it back through the queue.
VoiceHandle* AudioSystem::CreateSubmix(uint8_t channels, uint32_t destination) {
  CreateSubmixVoiceArgs submix{};
  submix.id = NewVoiceId();
  submix.sample_rate = sample_rate_;
  submix.volume = 1.0f;
  submix.frequency_ratio = 1.0f;
  submix.channels = channels;
  commands_.Write(0, kOpCreateSubmixVoice, submix);
  commands_.Write(0, kOpConnect, VoicePairArgs{submix.id, destination});
  auto* handle = new VoiceHandle(&commands_, nullptr, submix.id);
  handle->set_last_gain(1.0f);  // as created
  return handle;
}

bool AudioSystem::GetMasterVolume(uint8_t group, float* out) const {
  // On false, the caller's value is left untouched.
  if (group >= kGroupCount || !groups_[group].target) return false;
  *out = groups_[group].volume;
  return true;
}

bool AudioSystem::SetMasterVolume(uint8_t group, float volume) {
  // The finite test has to precede the clamp: std::clamp returns a NaN unchanged, because
  // comparisons with it are false.
  if (group >= kGroupCount || !groups_[group].target || !std::isfinite(volume)) return false;
  groups_[group].volume = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolumes(0);
  return true;
}

void AudioSystem::ApplyVolumes(int32_t key) {
  for (VolumeGroup& group : groups_) {
    if (!group.target) continue;
    // The group's volume is sent as it stands, not multiplied by the master's: the group's submix
    // feeds the master submix, where that gain is applied to the sum.
    commands_.PushSetGain(group.target, group.volume, static_cast<uint32_t>(key));
  }
  commands_.Flush(key);
}

void AudioSystem::DetachGroup(uint32_t index) {
  if (index >= kGroupCount || !groups_[index].target) return;
  // No release command is pushed. Buses created later for this group connect to the output voice
  // instead, as do new sounds without a bus if this is group 1.
  delete groups_[index].target;
  groups_[index].target = nullptr;
}

AudioOutputState* AudioSystem::GetOutputState(uint32_t index) const {
  // States are only ever appended until the system is destroyed, so an index once given out keeps
  // naming the same state.
  return index < output_states_.size() ? output_states_[index].Get() : nullptr;
}

int32_t AudioSystem::FindOutputStateIndex(const AudioOutputState* state) const {
  for (size_t i = 0; i < output_states_.size(); ++i) {
    if (output_states_[i].Get() == state) return static_cast<int32_t>(i);
  }
  return -1;
}

AudioOutputState* AudioSystem::CreateOutputState(const ResourceName& name) {
  if (!name) return nullptr;
  for (const auto& state : output_states_) {
    // One state per resource name: a second request gets the first one's state, with the signal
    // values it has by then.
    if (state->resource() && ResourceName::Compare(state->resource()->name, name) == 0) {
      return state.Get();
    }
  }
  if (!GetResourceManager()) return nullptr;
  RefPtr<SharedItem> loaded = GetResourceManager()->LoadResource(name, 0);
  auto* project = ItemCast<AudioOutputStateRes>(loaded.Get());
  if (!project) return nullptr;
  RefPtr<AudioOutputState> state(new AudioOutputState(project));
  CreateItems(*state);
  output_states_.push_back(state);
  // The pointer is borrowed; the reference in output_states_ keeps the state alive.
  return state.Get();
}

int32_t AudioSystem::OpenOutputState(const ResourceName& name) {
  AudioOutputState* state = CreateOutputState(name);
  return state ? FindOutputStateIndex(state) : -1;
}

int32_t AudioSystem::FindOutputStateSignal(uint32_t state, const char* signal) const {
  AudioOutputState* found = GetOutputState(state);
  return found ? found->FindSignalIndex(signal) : -1;
}

bool AudioSystem::SetOutputStateSignal(uint32_t state, uint32_t signal, float value) {
  AudioOutputState* found = GetOutputState(state);
  if (!found || !std::isfinite(value)) return false;
  // The answer comes from the resource's signal list, because SetSignal is called for an index
  // past its end as well.
  const bool exists = found->resource() && signal < found->resource()->signals.size();
  found->SetSignal(signal, value);
  return exists;
}

void AudioSystem::CreateItems(AudioOutputState& state) {
  for (const AudioItemData& data : state.resource()->items) {
    // Stopping at the capacity drops items from the end only, so those made still match the
    // resource's by index.
    if (state.items().size() >= AudioOutputState::kItemCapacity) break;
    AudioStateItem item;
    item.kind = data.kind;
    item.id = data.id;
    if (data.kind == iop::kItemBus || data.kind == iop::kItemBus2) {
      // A group number out of range falls back to the master group; a group without a voice falls
      // back to the output voice below.
      const uint32_t group = data.group < kGroupCount ? data.group : 0;
      const uint32_t destination =
          groups_[group].target ? groups_[group].target->voice_id() : kOutputVoiceId;
      item.voice = CreateSubmix(data.channels, destination);
    }
    // Items of other kinds are added too, without a voice: Update pairs items with the resource's
    // by position, and skipping one would shift the rest.
    state.items().push_back(std::move(item));
  }
  commands_.Flush(0);
}

float AudioSystem::GetVariableValue(const char* name, const ResourceName& owner) const {
  const AudioVariableRegistry& registry = AudioVariableRegistry::Get();
  const AudioVariableRegistry::Entry* entry = registry.GetEntry(registry.Find(name, owner));
  // A missing variable reads as 0, which the caller cannot tell from one whose value is 0.
  return entry ? entry->value : 0.0f;
}

// The caller must hold lock_ for as long as it uses the result, which points into the map. The id
// -1 is what a failed start returns, so it never finds a sound.
AudioSystem::PlayingSound* AudioSystem::FindSound(int32_t id) {
  if (id == -1) return nullptr;
  auto found = sounds_.find(static_cast<uint32_t>(id));
  return found != sounds_.end() ? &found->second : nullptr;
}

bool AudioSystem::IsSoundPlayed(int32_t id) {
  CriticalSectionGuard guard(lock_);
  PlayingSound* playing = FindSound(id);
  // Update erases sounds that are done, so an unknown id counts as played.
  if (!playing) return true;
  return playing->sound->state == kSoundStatePlaying && playing->sound->IsFinished();
}

int32_t AudioSystem::PlaySound(const ResourceName&, int32_t) {
  CriticalSectionGuard guard(lock_);
  return -1;
}

int32_t AudioSystem::PlayEvent(const ResourceName&, const char*, const Matrix34&,
                               std::span<const AudioEventSignal>, bool) {
  CriticalSectionGuard guard(lock_);
  return -1;
}

bool AudioSystem::SetBoundingVolumeParams(int32_t id, uint8_t type, const uint32_t* values) {
  CriticalSectionGuard guard(lock_);
  PlayingSound* playing = FindSound(id);
  if (!playing) return false;
  playing->sound->SetBoundingVolumeParams(type, values);
  return true;
}

bool AudioSystem::SetSoundTransformation(int32_t id, const Matrix34& transform,
                                         const Vector3& velocity) {
  float values[12 + 3];
  static_assert(sizeof(Matrix34) == 12 * sizeof(float) && sizeof(Vector3) == 3 * sizeof(float));
  // The 15 numbers are checked as one array before anything is changed, so a refused call leaves
  // the emitter as it was.
  std::memcpy(values, &transform, sizeof(Matrix34));
  std::memcpy(values + 12, &velocity, sizeof(Vector3));
  // An emitter where no number is would carry it into every distance and angle.
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  CriticalSectionGuard guard(lock_);
  PlayingSound* playing = FindSound(id);
  if (!playing) return false;
  playing->sound->SetTransformation(transform, velocity);
  return true;
}

bool AudioSystem::TerminateSound(int32_t id, uint8_t fade, float time) {
  CriticalSectionGuard guard(lock_);
  PlayingSound* playing = FindSound(id);
  if (!playing) return false;
  // A fresh key, 1 for the first termination, marks this sound's fade-out commands, and the flush
  // below names the same key.
  const uint32_t key = ++command_keys_;
  TerminateSoundInstance(this, playing->sound.get(), fade != 0, time, static_cast<int32_t>(key));
  commands_.Flush(static_cast<int32_t>(key));
  // True says only that the id was known; a sound that was already fading gives true as well.
  return true;
}

void AudioSystem::RemoveSound(SoundInstance* sound) {
  // TerminateSound can lead here through ApplyPendingChanges with the lock already held, so lock_
  // has to let the same thread enter again.
  CriticalSectionGuard guard(lock_);
  auto found = sounds_.find(sound->id);
  // The pointer is compared too, so a sound that merely shares the id cannot remove the one on
  // file.
  if (found == sounds_.end() || found->second.sound.get() != sound) return;
  sound->flags &= ~kSoundRemoveFromMap;
  // The sound may be asking from inside one of its own operations: it ends at the next Update.
  removed_sounds_.push_back(std::move(found->second));
  // Only the emptied record is destroyed here. Moving the defs vector kept its buffer in place, so
  // the entries' definition pointers still hold.
  sounds_.erase(found);
}

int32_t AudioSystem::StartSound(AudioOutputState* state, const char* sound_name) {
  if (!state || !state->resource() || !sound_name) return -1;
  const AudioSoundData* data = nullptr;
  for (const AudioSoundData& sound : state->resource()->sounds) {
    // The search runs to the end, so of several sounds with the same name the last is taken.
    if (sound.name == sound_name) data = &sound;
  }
  if (!data) return -1;
  CriticalSectionGuard guard(lock_);
  const uint32_t id = next_sound_id_++;
  PlayingSound& playing = sounds_[id];
  playing.state = RefPtr<AudioOutputState>(state);
  playing.sound = std::make_unique<SoundInstance>(id);
  // Entry 0 is the sound item itself, which leaves 63 for the project's items. The total of 64 is
  // also what the two 32-bit child masks can select.
  const size_t count = std::min<size_t>(data->entries.size(), kMaxSoundEntries - 1);
  // Entries keep pointers into defs, so it must not grow past this reservation: a reallocation
  // would leave them dangling.
  playing.defs.reserve(count + 1);
  playing.defs.push_back({});
  SoundInstance& sound = *playing.sound;
  sound.owner = this;
  sound.entries.push_back({});
  sound.entries[0].kind = iop::kItemSound;
  sound.entries[0].definition = &playing.defs[0];
  for (size_t i = 0; i < count; ++i) {
    const AudioSoundEntryData& item = data->entries[i];
    playing.defs.push_back({item.fade_ms, item.curve});
    SoundEntry entry;
    entry.kind = item.kind;
    entry.owner = &sound;
    entry.definition = &playing.defs.back();
    // Only generators get a voice here. An item of another kind becomes an entry without one,
    // which the finished test and the fade-out skip.
    if (item.kind == iop::kItemGenerator) {
      auto* status = new VoiceStatus();  // the voice owns it from the command on
      CreateGeneratorVoiceArgs args{};
      args.client = reinterpret_cast<uint64_t>(status);
      args.id = NewVoiceId();
      args.sample_rate = sample_rate_;
      args.volume = item.volume;
      // The frequency goes out in hundredths of a hertz: 440 Hz becomes 44000.
      args.generator_param = SaturatingRound<uint32_t>(item.hertz * 100.0f);
      args.generator_byte = item.generator;
      args.channels = 1;
      commands_.Write(0, kOpCreateGeneratorVoice, args);
      // Group 1's submix is the default. A bus item with the wanted id and a voice replaces it,
      // the last such item if there are several.
      uint32_t destination = groups_[1].target ? groups_[1].target->voice_id() : kOutputVoiceId;
      for (const AudioStateItem& bus : state->items()) {
        if (bus.id == item.bus && bus.voice) destination = bus.voice->voice_id();
      }
      // Connected before it is started, so the voice has its destination when it begins.
      commands_.Write(0, kOpConnect, VoicePairArgs{args.id, destination});
      commands_.Write(0, kOpStart, VoiceIdArgs{args.id});
      entry.voice = new VoiceHandle(&commands_, status, args.id);
      entry.flags |= kEntryVoiceStarted;
    }
    sound.entries.push_back(entry);
  }
  // QueueFadeOut ignores a sound without this flag, and a termination with fade would file it as
  // finished at once.
  sound.flags |= kSoundStarted;
  sound.state = kSoundStatePlaying;
  commands_.Flush(0);
  return static_cast<int32_t>(id);
}

void AudioSystem::Update() {
  for (const auto& state : output_states_) {
    // CreateItems makes the state's items in the order of the resource's, one each.
    const auto& items = state->items();
    const auto& data = state->resource()->items;
    for (size_t i = 0; i < items.size() && i < data.size(); ++i) {
      // A negative gain_output means that the item takes no gain from the state; items without a
      // voice have nothing to set.
      if (data[i].gain_output < 0 || !items[i].voice) continue;
      commands_.PushSetGain(items[i].voice,
                            state->GetValue(data[i].gain_output, data[i].gain_instance), 0);
    }
  }
  {
    CriticalSectionGuard guard(lock_);
    // Sounds parked by RemoveSound end here, outside their own operations. Their destructors queue
    // the voice releases, which the flush at the end passes on.
    removed_sounds_.clear();
    for (auto it = sounds_.begin(); it != sounds_.end();) {
      SoundInstance& sound = *it->second.sound;
      // A sound whose voices ran out without a termination stays in the map; only fading or
      // finished ones are dropped, and only after their voices are done.
      const bool ended = (sound.flags & (kSoundFadingOut | kSoundFinished)) != 0;
      if (ended && sound.IsFinished()) {
        sound.ReleaseVoices(0);
        it = sounds_.erase(it);
      } else {
        ++it;
      }
    }
  }
  commands_.Flush(0);
}

}  // namespace tsr
