#pragma once
// A doubly linked list of sounds through their own links (a sound points to itself while it is
// in no list). A sound is in at most one such list at a time.

#include <cstdint>

namespace tsr {

class SoundInstance;

class SoundList {
 public:
  SoundList() = default;
  SoundList(const SoundList&) = delete;
  SoundList& operator=(const SoundList&) = delete;

  // Unlinks `sound` from the list it is in (if any) and links it at the head of `to`.
  static void Move(SoundInstance* sound, SoundList* to);
  // Unlinks `sound` from its list; nothing when it is in none.
  static void Unlink(SoundInstance* sound);

  uint32_t count() const { return count_; }
  SoundInstance* head() const { return head_; }
  SoundInstance* tail() const { return tail_; }

 private:
  uint32_t count_ = 0;
  SoundInstance* tail_ = nullptr;
  SoundInstance* head_ = nullptr;
};

// The process-wide list of finished sounds.
SoundList& GetFinishedSounds();

}  // namespace tsr
