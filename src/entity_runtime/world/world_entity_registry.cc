/*
 * Keeps three arrays sorted by root address: one with every registered root and its event mask,
 * and two with the roots whose mask has a fixed-step bit. The stored mask decides which of the two
 * a root is in, so Register, Unregister and UpdateMask change mask and lists together under the
 * lock. The search helpers take no lock and rely on their callers for it.
 */
#include "entity_runtime/world/world_entity_registry.h"

#include <functional>

#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"

namespace tsr {
namespace {

// Addresses compare as unsigned numbers (std::less gives pointers a total order).
bool Before(const Entity* a, const Entity* b) {
  return std::less<const Entity*>()(a, b);
}

}  // namespace

// Binary search that answers the root's index, or the index where it belongs. With roots at 0x10,
// 0x20 and 0x30, a search for 0x28 looks at 0x20, then at 0x30, and ends at 2. That is also the
// number of roots below the address, which CountBelow uses.
uint32_t WorldEntityRegistry::FindEntry(const Entity* root, bool* found) const {
  uint32_t low = 0;
  uint32_t high = events_.Count();
  *found = false;
  while (low < high) {
    // Written as an offset from low, so that the sum cannot overflow.
    const uint32_t middle = low + (high - low) / 2;
    const Entity* at = events_[middle].root;
    if (at == root) {
      *found = true;
      return middle;
    }
    if (Before(at, root)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The same search for the lists that hold bare pointers; the caller must hold the lock.
uint32_t WorldEntityRegistry::FindRoot(const GenericArray<Entity*>& list, const Entity* root,
                                       bool* found) {
  uint32_t low = 0;
  uint32_t high = list.Count();
  *found = false;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (list[middle] == root) {
      *found = true;
      return middle;
    }
    if (Before(list[middle], root)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void WorldEntityRegistry::InsertRoot(GenericArray<Entity*>& list, Entity* root) {
  bool found = false;
  const uint32_t place = FindRoot(list, root, &found);
  // Inserting at the place found keeps the order that the binary search depends on.
  if (!found) list.InsertPtrAt(place, root);
}

void WorldEntityRegistry::RemoveRoot(GenericArray<Entity*>& list, Entity* root) {
  bool found = false;
  const uint32_t place = FindRoot(list, root, &found);
  if (found) list.RemoveAt(place);
}

void WorldEntityRegistry::Register(Entity* root) {
  // Outside the lock: the mask walks the subtree and stores its children masks.
  const uint32_t mask = root->ComputeEventMask();
  CriticalSectionGuard guard(lock_);
  bool found = false;
  const uint32_t place = FindEntry(root, &found);
  // A root present already keeps its entry; its fixed-step lists follow its
  // stored mask, so that Unregister finds it in every list it is in.
  if (found) return;
  events_.InsertPtrAt(place, Entry{root, mask});
  if ((mask & EntityEvents::FIXEDFRAME) != 0) InsertRoot(fixed_frame_, root);
  if ((mask & EntityEvents::POSTFIXEDFRAME) != 0) InsertRoot(post_fixed_frame_, root);
}

void WorldEntityRegistry::Unregister(Entity* root) {
  CriticalSectionGuard guard(lock_);
  bool found = false;
  const uint32_t place = FindEntry(root, &found);
  if (!found) return;
  // Uses the stored mask, not a newly computed one: the subtree may have lost a bit since, and the
  // root would then stay behind in a fixed-step list.
  const uint32_t mask = events_[place].mask;
  if ((mask & EntityEvents::FIXEDFRAME) != 0) RemoveRoot(fixed_frame_, root);
  if ((mask & EntityEvents::POSTFIXEDFRAME) != 0) RemoveRoot(post_fixed_frame_, root);
  events_.RemoveAt(place);
}

void WorldEntityRegistry::UpdateMask(Entity* root) {
  CriticalSectionGuard guard(lock_);
  bool found = false;
  const uint32_t place = FindEntry(root, &found);
  if (!found) return;
  const uint32_t old_mask = events_[place].mask;
  const uint32_t new_mask = root->ComputeEventMask();
  if (new_mask == old_mask) return;
  events_[place].mask = new_mask;
  // Acts only on a bit that differs between the masks. If the old mask had FIXEDFRAME and the new
  // one does not, the root leaves that list; a bit set in both changes nothing.
  const auto move = [root, old_mask, new_mask](GenericArray<Entity*>& list, uint32_t bit) {
    if ((new_mask & bit) != 0 && (old_mask & bit) == 0) InsertRoot(list, root);
    if ((new_mask & bit) == 0 && (old_mask & bit) != 0) RemoveRoot(list, root);
  };
  move(fixed_frame_, EntityEvents::FIXEDFRAME);
  move(post_fixed_frame_, EntityEvents::POSTFIXEDFRAME);
}

uint32_t WorldEntityRegistry::GetCount() {
  CriticalSectionGuard guard(lock_);
  return events_.Count();
}

// Returns a copy, so the caller keeps no reference into the array once the lock is released.
// GetCount and GetEntry lock separately, so an index can be out of range by the time it is used;
// it then gives a null root.
WorldEntityRegistry::Entry WorldEntityRegistry::GetEntry(uint32_t index) {
  CriticalSectionGuard guard(lock_);
  return index < events_.Count() ? events_[index] : Entry{nullptr, 0};
}

// Compares the address without reading through it, so the root may already be unregistered.
uint32_t WorldEntityRegistry::CountBelow(const Entity* root) {
  CriticalSectionGuard guard(lock_);
  bool found = false;
  return FindEntry(root, &found);
}

// A registered root whose stored mask is 0 gives the same answer as an absent one.
uint32_t WorldEntityRegistry::FindMask(Entity* root) {
  CriticalSectionGuard guard(lock_);
  bool found = false;
  const uint32_t place = FindEntry(root, &found);
  return found ? events_[place].mask : 0;
}

// Tells what the stored mask said at the last Register or UpdateMask, not what the subtree needs
// now.
bool WorldEntityRegistry::HasFixedFrame(Entity* root) {
  CriticalSectionGuard guard(lock_);
  bool found = false;
  FindRoot(fixed_frame_, root, &found);
  return found;
}

bool WorldEntityRegistry::HasPostFixedFrame(Entity* root) {
  CriticalSectionGuard guard(lock_);
  bool found = false;
  FindRoot(post_fixed_frame_, root, &found);
  return found;
}

uint32_t WorldEntityRegistry::GetFixedFrameCount() {
  CriticalSectionGuard guard(lock_);
  return fixed_frame_.Count();
}

uint32_t WorldEntityRegistry::GetPostFixedFrameCount() {
  CriticalSectionGuard guard(lock_);
  return post_fixed_frame_.Count();
}

}  // namespace tsr
