#include "entity_runtime/entities/transform_store.h"

#include <cmath>

#include "entity_runtime/entities/entity_transform_ops.h"

namespace tsr {
namespace {

template <class T>
void Permute(std::vector<T>& values, const std::vector<uint32_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (uint32_t pos : order) out.push_back(values[pos]);
  values.swap(out);
}

template <class T>
void Permute(ChunkedColumn<T>& values, const std::vector<uint32_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (uint32_t pos : order) out.push_back(values[pos]);
  values.shrink_to(static_cast<uint32_t>(out.size()));
  for (uint32_t i = 0; i < out.size(); ++i) values[i] = out[i];
}

Aabb PointBox(const Vector3& point) {
  return Aabb{point, point};
}

}  // namespace

bool StoreBounds(Aabb& bounds, const Aabb& box, uint32_t flags) {
  if (flags & TransformStore::kBoundsReset) {
    bounds = box;
    return true;
  }
  if (flags & TransformStore::kStatic) {
    const bool inside = box.min.x >= bounds.min.x && box.min.y >= bounds.min.y &&
                        box.min.z >= bounds.min.z && box.max.x <= bounds.max.x &&
                        box.max.y <= bounds.max.y && box.max.z <= bounds.max.z;
    if (inside) return false;
    bounds = box;
    return true;
  }
  const Aabb old = bounds;
  // A dynamic entity is relinked only when it leaves its unit cells. Most
  // passes recompute the box it had: equal corners share their cells, and the
  // roundings below cost more than the rest of the update. An equal box is
  // not written back, so its line stays clean.
  if (box.min.x == old.min.x && box.min.y == old.min.y && box.min.z == old.min.z &&
      box.max.x == old.max.x && box.max.y == old.max.y && box.max.z == old.max.z) {
    return false;
  }
  bounds = box;
  return !(std::floor(box.min.x) == std::floor(old.min.x) &&
           std::floor(box.min.y) == std::floor(old.min.y) &&
           std::floor(box.min.z) == std::floor(old.min.z) &&
           std::ceil(box.max.x) == std::ceil(old.max.x) &&
           std::ceil(box.max.y) == std::ceil(old.max.y) &&
           std::ceil(box.max.z) == std::ceil(old.max.z));
}

uint32_t TransformStore::TakePosition(Slot slot, Entity* owner) {
  if (!free_positions_.empty()) return ReusePosition(slot, owner);
  const uint32_t pos = static_cast<uint32_t>(handle_.size());
  handle_.push_back(slot);
  owner_.push_back(owner);
  world_.push_back(EntityTransform::Identity());
  local_.push_back(EntityTransform::Identity());
  bounds_.push_back(Aabb{});
  bits_.push_back(0);
  kind_.push_back(owner != nullptr ? kTypeUnknown : 0);
  range_.push_back({kNoSlot, pos + 1});
  if ((pos >> 6) >= dirty_.size()) dirty_.push_back(0);
  SetDirtyAt(pos);
  return pos;
}

uint32_t TransformStore::ReusePosition(Slot slot, Entity* owner) {
  // While the store is ordered every hole was a root without children: a new
  // root in its place is again a range of its own. Reusing holes keeps the
  // arrays as long as the most entities alive at once, reorders or not.
  const uint32_t pos = free_positions_.back();
  free_positions_.pop_back();
  handle_[pos] = slot;
  owner_[pos] = owner;
  world_[pos] = EntityTransform::Identity();
  local_[pos] = EntityTransform::Identity();
  bounds_[pos] = Aabb{};
  bits_[pos] = 0;
  kind_[pos] = owner != nullptr ? kTypeUnknown : 0;
  range_[pos].parent = kNoSlot;
  range_[pos].end = pos + 1;
  SetDirtyAt(pos);
  return pos;
}

TransformStore::Slot TransformStore::Allocate(Entity* owner) {
  Slot slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<Slot>(pos_.size());
    pos_.push_back(0);
    parent_.push_back(kNoSlot);
    first_child_.push_back(kNoSlot);
    next_sibling_.push_back(kNoSlot);
  }
  // A new root at the end is a range of its own: the order still holds.
  pos_[slot] = TakePosition(slot, owner);
  parent_[slot] = kNoSlot;
  first_child_[slot] = kNoSlot;
  next_sibling_[slot] = kNoSlot;
  ++live_;
  return slot;
}

void TransformStore::Free(Slot slot) {
  while (first_child_[slot] != kNoSlot) SetParent(first_child_[slot], kNoSlot);
  SetParent(slot, kNoSlot);
  const uint32_t pos = pos_[slot];
  // The position stays a hole until the next reorder drops it.
  kind_[pos] = kFreed;
  owner_[pos] = nullptr;
  handle_[pos] = kNoSlot;
  ClearDirtyAt(pos);
  free_.push_back(slot);
  free_positions_.push_back(pos);
  --live_;
  ++changes_since_reorder_;
}

void TransformStore::Unlink(Slot child) {
  const Slot parent = parent_[child];
  Slot* link = &first_child_[parent];
  while (*link != child) link = &next_sibling_[*link];
  *link = next_sibling_[child];
  next_sibling_[child] = kNoSlot;
  parent_[child] = kNoSlot;
  range_[pos_[child]].parent = kNoSlot;
}

void TransformStore::SetParent(Slot child, Slot parent) {
  if (parent_[child] == parent) return;
  if (parent_[child] != kNoSlot) Unlink(child);
  if (parent != kNoSlot) {
    parent_[child] = parent;
    next_sibling_[child] = first_child_[parent];
    first_child_[parent] = child;
    range_[pos_[child]].parent = pos_[parent];
  }
  ordered_ = false;
  ++changes_since_reorder_;
}

void TransformStore::SetNeedsWalk(Slot slot, bool needs) {
  uint8_t& kind = kind_[pos_[slot]];
  kind = needs ? (kind | kNeedsWalk) : (kind & ~kNeedsWalk);
}

void TransformStore::SetAutoTransform(Slot slot, bool follows) {
  uint8_t& kind = kind_[pos_[slot]];
  kind = follows ? (kind | kAutoTransform) : (kind & ~kAutoTransform);
}

void TransformStore::MarkDescendants(Slot slot) {
  if (ordered_) {
    const uint32_t pos = pos_[slot];
    SetDirtyRange(pos + 1, range_[pos].end);
    return;
  }
  for (Slot child = first_child_[slot]; child != kNoSlot; child = next_sibling_[child]) {
    SetDirtyAt(pos_[child]);
    MarkDescendants(child);
  }
}

void TransformStore::MarkAncestors(Slot slot) {
  MarkAncestorsAt(pos_[slot]);
}

void TransformStore::MarkDirtyUnordered(Slot slot, bool with_descendants) {
  SetDirtyAt(pos_[slot]);
  if (with_descendants) MarkDescendants(slot);
  MarkAncestorsAt(pos_[slot]);
}

bool TransformStore::Reorder() {
  if (passes_ != 0) return false;
  std::vector<uint32_t> order;
  order.reserve(live_);
  std::vector<Slot> stack;
  // Roots keep their current relative order, so a reorder moves little.
  for (uint32_t pos = 0; pos < handle_.size(); ++pos) {
    const Slot root = handle_[pos];
    if (root == kNoSlot || parent_[root] != kNoSlot) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const Slot slot = stack.back();
      stack.pop_back();
      order.push_back(pos_[slot]);
      // Pushed oldest first so that the newest child comes out first, the
      // order in which the entity walk visits them.
      const size_t mark = stack.size();
      for (Slot c = first_child_[slot]; c != kNoSlot; c = next_sibling_[c]) stack.push_back(c);
      for (size_t i = mark, j = stack.size(); i + 1 < j; ++i, --j)
        std::swap(stack[i], stack[j - 1]);
    }
  }
  std::vector<uint64_t> dirty((order.size() + 63) / 64, 0);
  for (uint32_t i = 0; i < order.size(); ++i) {
    if (TestDirty(order[i])) dirty[i >> 6] |= uint64_t{1} << (i & 63);
  }
  dirty_.swap(dirty);
  free_positions_.clear();
  Permute(handle_, order);
  Permute(owner_, order);
  Permute(world_, order);
  Permute(local_, order);
  Permute(bounds_, order);
  Permute(bits_, order);
  Permute(kind_, order);
  for (uint32_t i = 0; i < handle_.size(); ++i) {
    pos_[handle_[i]] = i;
    if (order[i] != i && owner_[i] != nullptr) EntityMoved(owner_[i], i);
  }
  range_.resize(handle_.size());
  // Subtree ends, children after their parents: fold each end into the parent's.
  for (uint32_t i = 0; i < handle_.size(); ++i) {
    const Slot parent = parent_[handle_[i]];
    range_[i].parent = parent == kNoSlot ? kNoSlot : pos_[parent];
    range_[i].end = i + 1;
  }
  for (uint32_t i = static_cast<uint32_t>(handle_.size()); i-- > 0;) {
    const uint32_t parent = range_[i].parent;
    if (parent != kNoSlot && range_[i].end > range_[parent].end) {
      range_[parent].end = range_[i].end;
    }
  }
  ordered_ = true;
  changes_since_reorder_ = 0;
  return true;
}

bool TransformStore::ReorderIfWorthIt() {
  const uint32_t holes = static_cast<uint32_t>(handle_.size()) - live_;
  if (ordered_ && holes <= live_) return true;
  // Each reorder costs a pass over the store: it waits until the changes
  // since the last one are a fair share of it.
  if (!ordered_ && changes_since_reorder_ * 8 < live_) return false;
  return Reorder();
}

bool TransformStore::WalkedAt(uint32_t pos) {
  uint8_t& kind = kind_[pos];
  if (kind & kTypeUnknown) {
    kind &= ~kTypeUnknown;
    if (EntityTypeNeedsWalk(owner_[pos])) kind |= kTypeNeedsWalk;
  }
  return (kind & kWalked) != 0;
}

bool TransformStore::SweepRange(uint32_t top) {
  if (!ordered_) return false;
  const uint32_t end = range_[top].end;
  if (WalkedAt(top)) return false;
  // Nothing is written until the whole reachable dirty part is known to be
  // plain arithmetic.
  for (uint32_t pos = top + 1; pos < end;) {
    if (!TestDirty(pos)) {
      pos = range_[pos].end;
      continue;
    }
    if (WalkedAt(pos)) return false;
    // The sweep below reads these next; the misses overlap from here.
    __builtin_prefetch(&local_[pos]);
    __builtin_prefetch(&world_[pos]);
    ++pos;
  }
  relink_.clear();
  const uint32_t count = end - top;
  if (rel_.size() < count) {
    rel_.resize(count);
    origin_.resize(count);
  }
  rel_[0] = world_[top];
  origin_[0] = rel_[0].matrix.position;
  rel_[0].matrix.position = {0.0f, 0.0f, 0.0f};
  FinishAt(top);
  for (uint32_t pos = top + 1; pos < end;) {
    if (!TestDirty(pos)) {
      pos = range_[pos].end;
      continue;
    }
    const uint32_t at = pos - top;
    const uint32_t up = range_[pos].parent - top;
    EntityTransform& world = world_[pos];
    if (kind_[pos] & kAutoTransform) {
      rel_[at] = transform_ops::Multiply(rel_[up], local_[pos]);
      origin_[at] = origin_[up];
      EntityTransform candidate = rel_[at];
      candidate.matrix.position = rel_[at].matrix.position + origin_[at];
      if (!transform_ops::AssignIfChanged(world, candidate)) {
        bits_[pos] = (bits_[pos] & ~kScaled) | (world.IsScaled() ? kScaled : 0) | kTransformChanged;
      }
    } else {
      rel_[at] = world;
      origin_[at] = world.matrix.position;
      rel_[at].matrix.position = {0.0f, 0.0f, 0.0f};
    }
    FinishAt(pos);
    ++pos;
  }
  return true;
}

inline void TransformStore::FinishAt(uint32_t pos) {
  uint32_t& bits = bits_[pos];
  if (StoreBounds(bounds_[pos], PointBox(world_[pos].matrix.position), bits) ||
      (bits & kUpdateLink)) {
    relink_.push_back(pos);
  }
  bits &= ~(kBoundsReset | kUpdateLink);
  ClearDirtyAt(pos);
}

}  // namespace tsr
