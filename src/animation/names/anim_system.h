#pragma once
// AnimSystem: the process's animation system, installed by the program that drives animation.
// Every name the animation graph handles at run time is a name id: the offset of the name's one
// pooled copy from the name base, so equal texts give equal ids and base + id gives the text.
//
//   AnimSystem system;
//   AnimSystem* previous = SetAnimSystem(&system);
//   int32_t id = AnimSystem::NameId("walk");   // AnimNameText(id) reads "walk"
//   SetAnimSystem(previous);

#include <cstdint>

#include "animation/resource/animation.h"
#include "system/core/ref_count.h"
#include "system/strings/name_pool.h"

namespace tsr {

class ClassRegistry;

inline constexpr int32_t kNoNameId = -1;

class AnimSystem {
 public:
  explicit AnimSystem(uint32_t pool_capacity = NamePool::kDefaultCapacity);
  ~AnimSystem();
  AnimSystem(const AnimSystem&) = delete;
  AnimSystem& operator=(const AnimSystem&) = delete;

  // Interns the text; -1 for a null or empty text (or without an installed system).
  static int32_t NameId(const char* text);
  // The same for the first `length` characters of the text.
  static int32_t NameIdN(const char* text, uint32_t length);
  // The id of a text already pooled, adding nothing; -1 when absent. The empty text has the
  // pool's empty text's id.
  static int32_t FindNameId(const char* text);
  // Given, not the shared empty animation, and with tracks and keys.
  static bool IsUsableAnimation(const Animation* animation);

  // The registry through which animation resources find their classes (none by default).
  ClassRegistry* class_resolver = nullptr;
  NamePool& GetNamePool() { return pool_; }
  Animation* GetSharedEmptyAnimation() const { return empty_animation_.Get(); }

 private:
  NamePool pool_;
  RefPtr<Animation> empty_animation_;
};

// The installed system, or null. Installing also makes its pool's start the name base.
AnimSystem* GetAnimSystem();
AnimSystem* SetAnimSystem(AnimSystem* system);

// Every name id is measured from here.
const char* GetAnimNameBase();
// The text of a name id; null for a negative id.
const char* AnimNameText(int32_t id);

}  // namespace tsr
