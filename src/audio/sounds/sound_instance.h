#pragma once
// The game side of one playing sound: an entry per item of the sound (entry 0 is the sound
// item), each with the handle of its voice when it has one. The audio system files sounds by
// id and performs on them: the finished test, termination with or without a fade-out, pending
// state changes, bounding-volume parameters and the emitter transform.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/project/audio_emitter.h"
#include "audio/sounds/sound_list.h"

namespace tsr {

class SoundInstance;
class VoiceHandle;

// What a sound's item definition says about the item.
struct SoundItemDef {
  uint16_t fade_ms = 0;     // fade-out duration (Bank, Generator)
  uint8_t curve = 0;        // fade-out curve
  uint8_t sentinel = 0;     // Bank: 0xFF marks a looping bank
  uint8_t flags = 0;        // Bank: bit 7 keeps a looping bank fading instead of leaving
  int16_t group_slot = -1;  // entry 0: the sound's slot in its group
};

struct SoundEntry {
  VoiceHandle* voice = nullptr;  // owned by the sound until released through the queue
  SoundInstance* owner = nullptr;
  const SoundItemDef* definition = nullptr;
  uint16_t counter = 0;
  uint32_t volume_params[3] = {0, 0, 0};
  uint32_t child_masks[2] = {0, 0};  // entry 0: bit i of mask m selects entry 32 m + i
  uint8_t kind = 0;
  uint8_t flags = 0;
};

inline constexpr uint8_t kEntryVoiceStarted = 0x08;

enum SoundFlags : uint32_t {
  kSoundStarted = 0x4,
  kSoundFlaggedByParent = 0x80,
  kSoundLeaveGroup = 0x100,
  kSoundFlagChildren = 0x200,
  kSoundRemoveFromMap = 0x400,
  kSoundHandToGroupSlot = 0x800,
  kSoundFadingOut = 0x2000,
  kSoundFinished = 0x4000,
  kSoundLoopExitRequested = 0x10000,
};

// The state in which a sound counts as played once its voices are finished.
inline constexpr uint32_t kSoundStatePlaying = 8;

// What a group slot hands a sound's fade time and position to.
struct SoundGroupTarget {
  float time = 0.0f;
  AudioEmitter* destination = nullptr;  // not owned
};

struct SoundGroupSlot {
  SoundGroupTarget* target = nullptr;  // not owned; cleared once used
};

// The sounds of one group: a slot array and a singly linked list (through the sounds' group
// links).
struct SoundGroup {
  std::vector<SoundGroupSlot> slots;
  SoundInstance* head = nullptr;
  uint32_t count = 0;
};

// Told of a sound's pending changes before they are applied.
class SoundObserver {
 public:
  virtual ~SoundObserver() = default;
  virtual void OnPendingChanges(uint32_t sound_id, uint32_t flags) = 0;
};

// Keeps the lists of its sounds; removes sounds from its map when they ask to leave it.
class SoundOwner {
 public:
  virtual ~SoundOwner() = default;
  virtual void RemoveSound(SoundInstance* sound) {}
  SoundList& fading() { return fading_; }

 private:
  SoundList fading_;
};

class SoundInstance {
 public:
  static constexpr uint32_t kMinFadeMs = 50;
  // A File voice fades out this long, on the smoothstep curve.
  static constexpr uint16_t kFileFadeMs = 50;
  static constexpr uint8_t kFileFadeCurve = 4;

  explicit SoundInstance(uint32_t id = 0);
  SoundInstance(const SoundInstance&) = delete;
  SoundInstance& operator=(const SoundInstance&) = delete;
  // Leaves its lists; voices still held are released with key 0.
  ~SoundInstance();

  bool IsFinished() const;
  // Queues a fade-out on every voice with `key` when the sound is started and not fading.
  void QueueFadeOut(int32_t key);
  void ApplyPendingChanges();
  void SetBoundingVolumeParams(uint8_t type, const uint32_t* values);
  void SetTransformation(const Matrix34& transform, const Vector3& velocity);
  // Links the sound at the head of the group's list.
  void JoinGroup(SoundGroup* group);
  // Hands every voice back to the voice engine through the queue with `key`.
  void ReleaseVoices(int32_t key);

  bool IsInList(const SoundList* list) const { return list_ == list; }

  std::vector<SoundEntry> entries;
  std::unique_ptr<AudioEmitter> emitter;
  SoundObserver* observer = nullptr;
  SoundOwner* owner = nullptr;
  SoundGroup* group = nullptr;
  SoundInstance* parent = nullptr;
  float fade_time = 0.0f;
  uint32_t id;
  uint32_t state = 0;
  uint32_t flags = 0;

 private:
  friend class SoundList;
  void FlagChildren();
  void HandToGroupSlot();
  void LeaveGroup();

  SoundInstance* prev_;
  SoundInstance* next_;
  SoundList* list_ = nullptr;
  SoundInstance* group_next_ = nullptr;
  SoundInstance** group_back_ = nullptr;
  bool applying_ = false;
};

// Moves the sound to its owner's fading list (queuing the fade-outs) or to the finished list;
// false when it is already there. `time` is accepted and not used.
bool TerminateSoundInstance(SoundOwner* owner, SoundInstance* sound, bool fade, float time,
                            int32_t key);

}  // namespace tsr
