#pragma once
// TransformStore: the data the update pass reads and writes, for every entity
// of a world, kept in compact arrays instead of spread over the entities.
//
// Plan
// - Each entity owns one slot, a stable handle it keeps for life. The handle
//   maps to a position; the per-entity data (world and local transform,
//   bounds, the pass's flag bits, the parent's position and the subtree's end)
//   sits at that position in arrays of its own, and dirtiness is one bit per
//   position.
// - Positions run in hierarchy order: a parent comes before its children and
//   every subtree is one contiguous range [position, end). Marking a subtree
//   dirty is then setting a range of bits, and recomputing a tree is one
//   forward sweep over its range that reads the parent's result a few entries
//   back, as a top-down walk over plain arrays does.
// - Attaching and detaching keep the parent links but break the ranges; new
//   slots take the hole a freed root left or go to the end (a new root is a
//   range of one, so the order holds).
//   Reorder() rebuilds the order and compacts freed positions away. It is
//   refused while a pass runs (PassScope), so a walk that holds positions or
//   references into the arrays never sees them move under it; callers reorder
//   only between passes.
// - The sweep covers only entities that need nothing but the arithmetic: a
//   slot marked as needing the entity walk (it has a visual, physics, a
//   handler, a pivot...) makes the sweep refuse the whole tree before it
//   writes anything, and the caller walks the entities as before. The sweep
//   composes with EntityTransform::Multiply in the walk's order, relative to
//   the origin of the subtree's top, so its results equal the walk's bit for
//   bit.
// - Transforms and bounds sit in chunked columns: an Allocate never moves
//   them, so a reference an entity handed out stays valid until the next
//   Reorder, which runs only between passes (Entity::Update, before it
//   sweeps or walks).
// - Entities keep their slot and its position; Reorder tells the owners it
//   moved (EntityMoved). The pass's flag bits and the dirty mark live here,
//   behind the entity's flag word.

#include <cstdint>
#include <vector>

#include "entity_runtime/entities/chunked_column.h"
#include "entity_runtime/entities/entity_transform.h"
#include "system/math/math_types.h"

namespace tsr {

class Entity;

class TransformStore {
 public:
  using Slot = uint32_t;
  static constexpr Slot kNoSlot = ~0u;

  // The entity bits the pass reads and writes; the store keeps them beside
  // the transforms (same values as Entity's flags).
  static constexpr uint32_t kScaled = 0x8000000;
  static constexpr uint32_t kTransformChanged = 0x800;
  static constexpr uint32_t kBoundsReset = 0x10000000;
  static constexpr uint32_t kUpdateLink = 0x800000;
  static constexpr uint32_t kStatic = 0x400;
  static constexpr uint32_t kPassBits =
      kScaled | kTransformChanged | kBoundsReset | kUpdateLink | kStatic;

  // Keeps Reorder away while a pass walks the store.
  class PassScope {
   public:
    explicit PassScope(TransformStore& store) : store_(store) { ++store_.passes_; }
    ~PassScope() { --store_.passes_; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

   private:
    TransformStore& store_;
  };

  // The store every entity takes its slot from.
  static TransformStore& ForEntities() {
    // Never destroyed: entities left at exit still free their slots into it.
    static TransformStore* store = new TransformStore();
    return *store;
  }

  // A root slot with identity transforms, dirty, a point box at the origin.
  // An owner's type is classified at its first sweep (see EntityTypeNeedsWalk).
  Slot Allocate(Entity* owner);
  // The slot's children become roots; the handle is reused by a later Allocate.
  void Free(Slot slot);
  uint32_t LiveCount() const { return live_; }

  // Moves `child` under `parent` (kNoSlot: makes it a root). The newest child
  // comes first among its siblings.
  void SetParent(Slot child, Slot parent);
  Slot GetParent(Slot slot) const { return parent_[slot]; }
  Entity* GetOwner(Slot slot) const { return owner_[pos_[slot]]; }

  // Where the slot's data sits. It moves only in Reorder, which tells every
  // owner that moved (EntityMoved), so an owner may keep it and skip the
  // lookup on its hot paths.
  uint32_t PositionOf(Slot slot) const { return pos_[slot]; }
  EntityTransform& WorldAt(uint32_t pos) { return world_[pos]; }
  const EntityTransform& WorldAt(uint32_t pos) const { return world_[pos]; }
  Aabb& BoundsAt(uint32_t pos) { return bounds_[pos]; }
  const Aabb& BoundsAt(uint32_t pos) const { return bounds_[pos]; }
  uint32_t& BitsAt(uint32_t pos) { return bits_[pos]; }
  uint32_t BitsAt(uint32_t pos) const { return bits_[pos]; }
  bool IsDirtyAt(uint32_t pos) const { return TestDirty(pos); }
  void SetDirtyAt(uint32_t pos) { dirty_[pos >> 6] |= uint64_t{1} << (pos & 63); }
  void ClearDirtyAt(uint32_t pos) { dirty_[pos >> 6] &= ~(uint64_t{1} << (pos & 63)); }

  EntityTransform& World(Slot slot) { return world_[pos_[slot]]; }
  const EntityTransform& World(Slot slot) const { return world_[pos_[slot]]; }
  EntityTransform& Local(Slot slot) { return local_[pos_[slot]]; }
  const EntityTransform& Local(Slot slot) const { return local_[pos_[slot]]; }
  Aabb& Bounds(Slot slot) { return bounds_[pos_[slot]]; }
  const Aabb& Bounds(Slot slot) const { return bounds_[pos_[slot]]; }
  uint32_t& Bits(Slot slot) { return bits_[pos_[slot]]; }
  uint32_t Bits(Slot slot) const { return bits_[pos_[slot]]; }

  // Whether the pass must walk this entity rather than sweep it; auto
  // transform is whether it follows its parent.
  void SetNeedsWalk(Slot slot, bool needs);
  void SetAutoTransform(Slot slot, bool follows);
  bool NeedsWalk(Slot slot) const { return (kind_[pos_[slot]] & kWalked) != 0; }

  bool IsDirty(Slot slot) const { return TestDirty(pos_[slot]); }
  void SetDirty(Slot slot) { SetDirtyAt(pos_[slot]); }
  void ClearDirty(Slot slot) { ClearDirtyAt(pos_[slot]); }
  // The slot, its ancestors up to the first dirty one and, when asked, every
  // descendant.
  void MarkDirty(Slot slot, bool with_descendants) { MarkDirtyAt(pos_[slot], with_descendants); }
  void MarkDirtyAt(uint32_t pos, bool with_descendants) {
    // Inline: a frame marks many entities, and the ordered case is a few
    // words of bits.
    if (!ordered_) {
      MarkDirtyUnordered(handle_[pos], with_descendants);
      return;
    }
    SetDirtyAt(pos);
    if (with_descendants) SetDirtyRange(pos + 1, range_[pos].end);
    MarkAncestorsAt(pos);
  }
  // The ancestors of the slot up to the first dirty one.
  void MarkAncestors(Slot slot);
  void MarkDescendants(Slot slot);

  bool IsOrdered() const { return ordered_; }
  // Puts the positions in hierarchy order and drops freed ones; false (and
  // nothing moved) while a pass runs.
  bool Reorder();
  // Reorders when the ranges are broken and enough has changed since the last
  // reorder to pay for it; false when the store stays out of order.
  bool ReorderIfWorthIt();

  // Recomputes the dirty part of `root`'s tree as the entity walk would:
  // world transforms, scaled and changed bits, point bounds, and clears the
  // dirty, bounds-reset and update-link bits. `on_link` is told each slot
  // whose link needs renewing (bounds left their cells, or a link update was
  // asked), after the sweep. False, with nothing written, when the store is
  // out of order or a dirty slot of the tree needs the entity walk.
  template <class OnLink>
  bool Sweep(Slot root, OnLink&& on_link) {
    return SweepAt(pos_[root], on_link);
  }
  // Sweep for the slot at `top`.
  template <class OnLink>
  bool SweepAt(uint32_t top, OnLink&& on_link) {
    if (!SweepRange(top)) return false;
    if (relink_.empty()) return true;
    // The callback may sweep again (a world's link update): it gets a list of
    // its own.
    std::vector<Slot> relink;
    relink.swap(relink_);
    for (uint32_t& pos : relink) pos = handle_[pos];
    for (Slot slot : relink) on_link(slot);
    if (relink_.empty()) relink_.swap(relink);
    return true;
  }

 private:
  static constexpr uint8_t kNeedsWalk = 0x1;
  static constexpr uint8_t kAutoTransform = 0x2;
  static constexpr uint8_t kFreed = 0x4;
  // The owner's type is still to be asked; its type needs the walk.
  static constexpr uint8_t kTypeUnknown = 0x8;
  static constexpr uint8_t kTypeNeedsWalk = 0x10;
  static constexpr uint8_t kWalked = kNeedsWalk | kTypeNeedsWalk;

  bool TestDirty(uint32_t pos) const { return (dirty_[pos >> 6] >> (pos & 63)) & 1; }
  void SetDirtyRange(uint32_t begin, uint32_t end) {
    if (begin >= end) return;
    const uint32_t first = begin >> 6;
    const uint32_t last = (end - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (begin & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - ((end - 1) & 63));
    if (first == last) {
      dirty_[first] |= head & tail;
      return;
    }
    dirty_[first] |= head;
    for (uint32_t word = first + 1; word < last; ++word) dirty_[word] = ~uint64_t{0};
    dirty_[last] |= tail;
  }
  void MarkAncestorsAt(uint32_t pos) {
    // Parent positions stay current between reorders, ordered or not.
    for (uint32_t a = range_[pos].parent; a != kNoSlot && !TestDirty(a); a = range_[a].parent) {
      SetDirtyAt(a);
    }
  }
  void MarkDirtyUnordered(Slot slot, bool with_descendants);
  void Unlink(Slot child);
  // A hole left by Free, else a new position at the end.
  uint32_t TakePosition(Slot slot, Entity* owner);
  uint32_t ReusePosition(Slot slot, Entity* owner);
  bool SweepRange(uint32_t top);
  // The swept entity's bounds, link and cleared bits.
  void FinishAt(uint32_t pos);
  // Whether the entity at `pos` must be walked, classifying its type first.
  bool WalkedAt(uint32_t pos);

  // By handle.
  std::vector<uint32_t> pos_;
  std::vector<Slot> parent_;
  std::vector<Slot> first_child_;
  std::vector<Slot> next_sibling_;
  std::vector<Slot> free_;
  // Positions Free left as holes, until a reorder drops them.
  std::vector<uint32_t> free_positions_;
  // By position.
  std::vector<Slot> handle_;
  std::vector<Entity*> owner_;
  ChunkedColumn<EntityTransform> world_;
  ChunkedColumn<EntityTransform> local_;
  ChunkedColumn<Aabb> bounds_;
  std::vector<uint32_t> bits_;
  std::vector<uint8_t> kind_;
  // The parent's position and the subtree's end, side by side: marking reads
  // both for the same entity.
  struct Range {
    uint32_t parent;
    uint32_t end;
  };
  std::vector<Range> range_;
  std::vector<uint64_t> dirty_;
  // The sweep's scratch: each swept entity's transform relative to its
  // subtree top's origin, that origin, and the slots to relink.
  std::vector<EntityTransform> rel_;
  std::vector<Vector3> origin_;
  std::vector<uint32_t> relink_;

  uint32_t live_ = 0;
  uint32_t changes_since_reorder_ = 0;
  int passes_ = 0;
  bool ordered_ = true;
};

// Stores `box` as the entity's bounds and tells whether its world link needs
// renewing: always after a reset, for a static entity when it grew, else when
// a corner left its unit cell.
bool StoreBounds(Aabb& bounds, const Aabb& box, uint32_t flags);

// Tells an entity that Reorder moved its data to `pos`.
void EntityMoved(Entity* entity, uint32_t pos);

// Whether entities of this one's type must be walked: a type that overrides
// what the walk calls. Asked once per entity, after its construction.
bool EntityTypeNeedsWalk(const Entity* entity);

}  // namespace tsr
