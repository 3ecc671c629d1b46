/*
 * Turns texts into name ids and back through one installed system and its name pool. The static
 * lookups use the installed system and give kNoNameId while there is none. An id is a distance
 * from the name base, so it only has meaning with the base it was measured from; SetAnimSystem
 * moves that base to the new system's pool.
 */
#include "animation/names/anim_system.h"

#include <cstring>

namespace tsr {

namespace {

AnimSystem* g_anim_system = nullptr;
const char* g_name_base = nullptr;

// The low 32 bits of both addresses are enough, because unsigned subtraction wraps: base
// 0x1FFFFFFF0 and text 0x200000010 give 0x10 - 0xFFFFFFF0 = 32.
int32_t IdOf(const char* pooled) {
  if (pooled == nullptr) return kNoNameId;
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pooled)) -
                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_name_base)));
}

}  // namespace

AnimSystem::AnimSystem(uint32_t pool_capacity)
    : pool_(pool_capacity), empty_animation_(new Animation()) {}

AnimSystem::~AnimSystem() {
  if (g_anim_system == this) SetAnimSystem(nullptr);
}

int32_t AnimSystem::NameId(const char* text) {
  if (text == nullptr || text[0] == '\0' || g_anim_system == nullptr) return kNoNameId;
  NamePool& pool = g_anim_system->pool_;
  if (!pool.copy_all && pool.Contains(text)) return IdOf(text);
  return IdOf(pool.Intern(text));
}

// For a pooled "walk", length 2 meets 'l' instead of a terminator and goes on to InternN. If "run"
// follows it in the pool, length 8 does end on a terminator, but strnlen stops at 4 and rejects
// it.
int32_t AnimSystem::NameIdN(const char* text, uint32_t length) {
  if (text == nullptr || text[0] == '\0' || g_anim_system == nullptr) return kNoNameId;
  NamePool& pool = g_anim_system->pool_;
  // A pooled text is its own copy only at its full length: a prefix is another name.
  if (!pool.copy_all && pool.Contains(text) && text + length < pool.End() && text[length] == '\0' &&
      strnlen(text, length) == length) {
    return IdOf(text);
  }
  return IdOf(pool.InternN(text, length));
}

int32_t AnimSystem::FindNameId(const char* text) {
  if (text == nullptr || g_anim_system == nullptr) return kNoNameId;
  NamePool& pool = g_anim_system->pool_;
  if (!pool.copy_all && pool.Contains(text)) return IdOf(text);
  if (text[0] == '\0') return IdOf(pool.EmptyText());
  return IdOf(pool.Find(text));
}

bool AnimSystem::IsUsableAnimation(const Animation* animation) {
  if (animation == nullptr) return false;
  if (g_anim_system != nullptr && animation == g_anim_system->GetSharedEmptyAnimation()) {
    return false;
  }
  const AnimData& data = animation->GetData();
  return data.TrackCount() > 0 && data.KeyCount() > 0;
}

AnimSystem* GetAnimSystem() {
  return g_anim_system;
}

// Null leaves the name base in place, so earlier ids still resolve while their pool exists.
AnimSystem* SetAnimSystem(AnimSystem* system) {
  AnimSystem* previous = g_anim_system;
  g_anim_system = system;
  if (system != nullptr) g_name_base = system->GetNamePool().Start();
  return previous;
}

const char* GetAnimNameBase() {
  return g_name_base;
}

const char* AnimNameText(int32_t id) {
  if (id < 0 || g_name_base == nullptr) return nullptr;
  return g_name_base + id;
}

}  // namespace tsr
