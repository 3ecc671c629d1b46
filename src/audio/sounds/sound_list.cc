/*
 * Files sounds in lists through links kept in the sounds themselves, where a link back to the same
 * sound means there is no neighbour on that side.
 */
#include "audio/sounds/sound_list.h"

#include "audio/sounds/sound_instance.h"

namespace tsr {

void SoundList::Unlink(SoundInstance* sound) {
  SoundList* list = sound->list_;
  if (!list) return;
  if (sound->prev_ != sound) {
    sound->prev_->next_ = sound->next_;
  } else {
    // With no neighbour on either side the sound was the only one, and the list becomes empty.
    list->head_ = sound->next_ != sound ? sound->next_ : nullptr;
  }
  if (sound->next_ != sound) {
    sound->next_->prev_ = sound->prev_;
  } else {
    list->tail_ = sound->prev_ != sound ? sound->prev_ : nullptr;
  }
  // A neighbour that lost its only link now ends the list: it points to itself.
  if (list->head_) list->head_->prev_ = list->head_;
  if (list->tail_) list->tail_->next_ = list->tail_;
  sound->prev_ = sound->next_ = sound;
  sound->list_ = nullptr;
  --list->count_;
}

void SoundList::Move(SoundInstance* sound, SoundList* to) {
  // Leaves both links pointing to the sound itself, so the new head's prev_ is already right.
  Unlink(sound);
  if (!to) return;
  if (to->head_) {
    sound->next_ = to->head_;
    to->head_->prev_ = sound;
  } else {
    to->tail_ = sound;
  }
  to->head_ = sound;
  sound->list_ = to;
  ++to->count_;
}

SoundList& GetFinishedSounds() {
  static SoundList finished;
  return finished;
}

}  // namespace tsr
