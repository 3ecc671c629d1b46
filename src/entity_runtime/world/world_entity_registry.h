#pragma once
// WorldEntityRegistry: the roots of a world that need per-frame events, each
// with the combined event mask of its subtree, and separate lists of the
// roots that want the fixed-step events, so that the world runs those
// without scanning every root. All lists are sorted by address and hold each
// root once; every operation takes the registry's lock.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/threads/critical_section.h"

namespace tsr {

class Entity;

class WorldEntityRegistry {
 public:
  struct Entry {
    Entity* root;
    uint32_t mask;
  };

  WorldEntityRegistry() = default;
  WorldEntityRegistry(const WorldEntityRegistry&) = delete;
  WorldEntityRegistry& operator=(const WorldEntityRegistry&) = delete;

  // Adds the root with its subtree's mask (recomputing the subtree's
  // children masks); a root already present keeps its stored mask.
  void Register(Entity* root);
  // Takes the root out of every list; an absent root is left alone.
  void Unregister(Entity* root);
  // Stores the root's recomputed mask and moves it into or out of the
  // fixed-step lists; an absent root is left alone.
  void UpdateMask(Entity* root);

  // Snapshots for the world's loops and for checks; each takes the lock.
  uint32_t GetCount();
  Entry GetEntry(uint32_t index);
  // How many registered roots lie below the address: where a walk that
  // visited `root` goes on, whatever was registered or dropped meanwhile.
  uint32_t CountBelow(const Entity* root);
  // The stored mask of the root, or 0 when it is not registered.
  uint32_t FindMask(Entity* root);
  bool HasFixedFrame(Entity* root);
  bool HasPostFixedFrame(Entity* root);
  uint32_t GetFixedFrameCount();
  uint32_t GetPostFixedFrameCount();

 private:
  // Position of the root in the event list (found) or where it would go.
  uint32_t FindEntry(const Entity* root, bool* found) const;
  static uint32_t FindRoot(const GenericArray<Entity*>& list, const Entity* root, bool* found);
  static void InsertRoot(GenericArray<Entity*>& list, Entity* root);
  static void RemoveRoot(GenericArray<Entity*>& list, Entity* root);

  CriticalSection lock_;
  GenericArray<Entry> events_;
  GenericArray<Entity*> fixed_frame_;
  GenericArray<Entity*> post_fixed_frame_;
};

}  // namespace tsr
