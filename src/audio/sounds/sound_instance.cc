/*
 * Carries one sound's state from its start to the release of its voices. Termination applies the
 * pending changes first, then files the sound in its owner's fading list with fade-outs queued, or
 * in the finished list. Voices are driven by commands pushed to their queues; nothing here flushes
 * them, so that is left to the caller. The bits in flags tie the steps together: some request work
 * that ApplyPendingChanges does once, others record that the sound has started, is fading or has
 * finished.
 */
#include "audio/sounds/sound_instance.h"

#include <algorithm>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/voice_handle.h"
#include "audio/signals/item_kinds.h"
#include "system/log/log.h"

namespace tsr {

SoundInstance::SoundInstance(uint32_t id) : id(id), prev_(this), next_(this) {}

SoundInstance::~SoundInstance() {
  SoundList::Unlink(this);
  LeaveGroup();
  ReleaseVoices(0);
}

// Entries without a voice are passed over, so a sound that holds no voice at all counts as
// finished.
bool SoundInstance::IsFinished() const {
  for (const SoundEntry& entry : entries) {
    if (!entry.voice) continue;
    switch (entry.kind) {
      case iop::kItemBank:
      case iop::kItemFile:
      case iop::kItemStream: {
        const VoiceStatusCounts status = entry.voice->ReadStatus();
        // A voice that has not started has empty buffers too; without the flag test it would pass
        // as finished before it played.
        if (!(entry.flags & kEntryVoiceStarted) || status.buffers_in_flight != 0 ||
            status.buffers_queued != 0) {
          return false;
        }
        // A stream may get more buffers: only the sound's own end finishes it.
        if (entry.kind == iop::kItemStream && !(flags & kSoundFinished)) return false;
        break;
      }
      case iop::kItemGenerator:
        if (entry.voice->GetStatusWord() != 0) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

void SoundInstance::QueueFadeOut(int32_t key) {
  // Both bits are tested at once: only started set and fading clear gets past this line.
  if ((flags & (kSoundFadingOut | kSoundStarted)) != kSoundStarted) return;
  uint32_t longest = kMinFadeMs;
  const auto sub_key = static_cast<uint32_t>(key);
  for (SoundEntry& entry : entries) {
    if (!entry.voice) continue;
    AudioCommandQueue* queue = entry.voice->queue();
    // An entry without a definition reads as all defaults: a bank then gets no fade, and a
    // generator one of 0 ms.
    const SoundItemDef empty;
    const SoundItemDef& def = entry.definition ? *entry.definition : empty;
    switch (entry.kind) {
      case iop::kItemBank:
        // A looping bank with bit 7 clear is asked to leave its loop instead of fading, so it adds
        // nothing to the longest fade.
        if (def.sentinel == 0xFF && !(def.flags & 0x80)) {
          flags |= kSoundLoopExitRequested;
          if (entry.owner) {
            if (entry.owner->flags & kSoundStarted) {
              entry.counter = 0;
            } else {
              queue->PushOp33(entry.voice, sub_key);
            }
          }
        } else if (def.fade_ms != 0) {
          queue->PushOp21(entry.voice, 1, def.curve, def.fade_ms, sub_key);
          longest = std::max<uint32_t>(longest, def.fade_ms);
        }
        break;
      case iop::kItemFile:
        // The 50 ms used here equal the minimum that longest starts from, so longest needs no
        // update.
        queue->PushOp21(entry.voice, 1, kFileFadeCurve, kFileFadeMs, sub_key);
        break;
      case iop::kItemGenerator:
        queue->PushOp21(entry.voice, 1, def.curve, def.fade_ms, sub_key);
        longest = std::max<uint32_t>(longest, def.fade_ms);
        break;
      default:
        break;
    }
  }
  // The longest fade plus a fifth, in negative seconds: 1000 ms gives 1200 and so -1.2, and the 50
  // ms minimum gives -0.06.
  fade_time = static_cast<float>(longest + longest / 5) * -0.001f;
}

bool TerminateSoundInstance(SoundOwner* owner, SoundInstance* sound, bool fade, float,
                            int32_t key) {
  // This has to come before the flags below are set: ApplyPendingChanges does nothing for a sound
  // that is fading or finished.
  sound->ApplyPendingChanges();
  if (fade && (sound->flags & kSoundStarted) && !sound->IsFinished()) {
    // Fading needs an owner, whose list the sound moves to. A sound already in that list keeps the
    // fade it has.
    if (!owner || sound->IsInList(&owner->fading())) return false;
    sound->QueueFadeOut(key);
    SoundList::Move(sound, &owner->fading());
    // Set only after QueueFadeOut, which returns at once when it finds this bit.
    sound->flags |= kSoundFadingOut;
    return true;
  }
  if (sound->IsInList(&GetFinishedSounds())) return false;
  // Also takes a fading sound out of its owner's list. The voices stay with the sound until
  // ReleaseVoices.
  SoundList::Move(sound, &GetFinishedSounds());
  sound->flags |= kSoundFinished;
  return true;
}

void SoundInstance::ApplyPendingChanges() {
  // An observer that terminates the sound comes back here: the outer call applies the changes.
  if (applying_ || (flags & (kSoundFadingOut | kSoundFinished))) return;
  if (observer) {
    applying_ = true;
    // The flags are read again after this call, so changes the observer requests meanwhile are
    // applied in the same pass.
    observer->OnPendingChanges(id, flags);
    applying_ = false;
    // The observer may have ended the sound.
    if (flags & (kSoundFadingOut | kSoundFinished)) return;
  }
  if (flags & kSoundFlagChildren) {
    // Each of these three request bits is cleared before its work is done, so one request is
    // served once.
    flags &= ~kSoundFlagChildren;
    FlagChildren();
  }
  if (flags & kSoundHandToGroupSlot) {
    flags &= ~kSoundHandToGroupSlot;
    HandToGroupSlot();
  }
  if (flags & kSoundLeaveGroup) {
    flags &= ~kSoundLeaveGroup;
    LeaveGroup();
  }
  // This comes last because the owner may take the sound out of its map here.
  if ((flags & kSoundRemoveFromMap) && owner) owner->RemoveSound(this);
}

void SoundInstance::FlagChildren() {
  if (!group) return;
  // Only children in the same group are reached, as the walk follows the group's list.
  for (SoundInstance* sound = group->head; sound; sound = sound->group_next_) {
    if (sound->parent == this) sound->flags |= kSoundFlaggedByParent;
  }
}

void SoundInstance::HandToGroupSlot() {
  if (!group || entries.empty() || !entries[0].definition) return;
  const int16_t index = entries[0].definition->group_slot;
  // The slot index comes with the sound's data: one outside the group's slots is ignored.
  if (index < 0 || static_cast<size_t>(index) >= group->slots.size()) {
    LogPrintf(ERROR, AUDIO, "Sound %u: group slot %d outside the group's %zu slots", id, index,
              group->slots.size());
    return;
  }
  SoundGroupSlot& slot = group->slots[static_cast<size_t>(index)];
  if (slot.target) {
    slot.target->time = fade_time;
    AudioEmitter* destination = slot.target->destination;
    // The target gets the fade time in any case, but a position only from an emitter with spatial
    // data.
    if (destination && emitter && emitter->HasSpatialData()) {
      destination->transform = emitter->transform;
      destination->velocity = emitter->velocity;
    }
  }
  // Clearing the slot lets one hand-over use the target; the next finds null.
  slot.target = nullptr;
}

// Leaving first keeps the sound in one group list at most. With a null group, leaving is all that
// happens.
void SoundInstance::JoinGroup(SoundGroup* new_group) {
  LeaveGroup();
  group = new_group;
  if (!group) return;
  group_next_ = group->head;
  if (group_next_) group_next_->group_back_ = &group_next_;
  group->head = this;
  // The back link holds the address of the pointer that leads to this sound: the group's head, or
  // the previous sound's group_next_. Unlinking therefore needs no search and no special case for
  // the head.
  group_back_ = &group->head;
  ++group->count;
}

void SoundInstance::LeaveGroup() {
  // A null back link means the sound is in no list. The group member stays set after leaving, so
  // it does not tell membership.
  if (!group_back_) return;
  *group_back_ = group_next_;
  if (group_next_) group_next_->group_back_ = group_back_;
  if (group && group->count) --group->count;
  group_next_ = nullptr;
  group_back_ = nullptr;
}

void SoundInstance::SetBoundingVolumeParams(uint8_t type, const uint32_t* values) {
  if (entries.empty() || entries[0].kind != iop::kItemSound) return;
  for (uint32_t mask = 0; mask < 2; ++mask) {
    for (uint32_t bit = 0; bit < 32; ++bit) {
      if (!(entries[0].child_masks[mask] & (1u << bit))) continue;
      // Masks come with the sound's data; a bit past the entries selects nothing.
      const uint32_t index = 32 * mask + bit;
      if (index >= entries.size()) continue;
      SoundEntry& entry = entries[index];
      if (entry.kind != iop::kItemShader) continue;
      // Type 1 takes one value, type 2 three and type 3 two; other types write nothing. The
      // caller's array must hold that many.
      const uint32_t count = type == 1 ? 1 : type == 2 ? 3 : type == 3 ? 2 : 0;
      for (uint32_t i = 0; i < count; ++i) entry.volume_params[i] = values[i];
    }
  }
}

void SoundInstance::SetTransformation(const Matrix34& transform, const Vector3& velocity) {
  if (emitter) {
    // An existing emitter is changed in place, so pointers to it stay valid.
    emitter->transform = transform;
    emitter->velocity = velocity;
    return;
  }
  emitter = std::make_unique<AudioEmitter>(transform, velocity);
}

void SoundInstance::ReleaseVoices(int32_t key) {
  for (SoundEntry& entry : entries) {
    if (!entry.voice) continue;
    entry.voice->queue()->PushReleaseVoice(entry.voice, static_cast<uint32_t>(key));
    // The handle now belongs to the queue; clearing the pointer keeps a second call, such as the
    // destructor's, from releasing it twice.
    entry.voice = nullptr;
  }
}

}  // namespace tsr
