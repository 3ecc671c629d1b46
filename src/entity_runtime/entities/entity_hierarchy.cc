// The tree of entities: attaching and detaching, flags and their side effects,
// dirty marking, the update pass and the bounds.
#include <cmath>
#include <typeinfo>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/transform_store.h"
#include "entity_runtime/world/entity_world.h"

namespace tsr {

Entity* Entity::GetNextSibling() const {
  return hierarchy_ != nullptr ? hierarchy_->next_sibling : nullptr;
}

Entity* Entity::GetRootParent() {
  Entity* entity = this;
  while (Entity* parent = entity->GetParent()) entity = parent;
  return entity;
}

bool Entity::IsAttachedWithAutoTransform() const {
  return hierarchy_ != nullptr && hierarchy_->parent != nullptr && hierarchy_->auto_transform;
}

bool Entity::HasChild(const Entity* child) const {
  for (Entity* c = first_child_; c != nullptr; c = c->GetNextSibling()) {
    if (c == child) return true;
  }
  return false;
}

// Takes this entity out of both child lists of the parent, the sibling chain and the array. `link`
// points at the pointer to rewrite, so the first child needs no special case. Returns false with
// nothing changed when the chain does not hold this entity; its own parent pointers are left as
// they were.
bool Entity::UnlinkFromParent(Entity* parent) {
  Entity** link = &parent->first_child_;
  while (*link != nullptr && *link != this) link = &(*link)->hierarchy_->next_sibling;
  if (*link == nullptr) return false;
  *link = hierarchy_->next_sibling;
  GenericArray<ChildLink>& siblings = parent->children_;
  for (uint32_t i = siblings.Count(); i-- > 0;) {
    if (siblings[i].entity == this) {
      siblings.RemoveAt(i);
      break;
    }
  }
  return true;
}

bool EntityTypeNeedsWalk(const Entity* entity) {
  // A derived type may override OnTransformChanged, which only the walk calls.
  return typeid(*entity) != typeid(Entity);
}

// The flag word caches its position in the store. Were it not told of a move, its pass bits and
// dirty mark would be read from and written to another entity's place.
void EntityMoved(Entity* entity, uint32_t pos) {
  entity->flags_.MoveTo(pos);
}

// Sets the entity's parent and the store's parent link together. Dirty marking follows the store's
// links, so a change to one alone would send the marks up or down the wrong tree.
void Entity::LinkParent(Entity* parent) {
  parent_ = parent;
  Transforms().SetParent(flags_.Slot(),
                         parent != nullptr ? parent->flags_.Slot() : TransformStore::kNoSlot);
}

// Has to run again whenever one of its inputs changes, as AddChild does for the pivot and the flag
// setters do for the proxy bits.
void Entity::RefreshWalkNeed() {
  // What the walk does beyond the arithmetic: the visual's update, the
  // physics body, a pivot frame, and the proxies' bounds and links.
  const bool needs =
      visual_ != nullptr || physics_ != nullptr ||
      (hierarchy_ != nullptr && hierarchy_->pivot != EntityHierarchyComponent::kNoPivot) ||
      (flags_.Own() & (PROXY | HAS_PROXY_CHILDREN)) != 0;
  Transforms().SetNeedsWalk(flags_.Slot(), needs);
}

void Entity::UpdateScaledFlag() {
  if (GetWorldTransform().IsScaled()) {
    flags_ |= SCALED;
  } else {
    flags_ &= ~SCALED;
  }
}

// The entity counts as part of its own subtree, which is how AddChild also refuses to attach an
// entity to itself.
bool Entity::IsInSubtreeOf(const Entity* entity) const {
  for (const Entity* ancestor = this; ancestor != nullptr; ancestor = ancestor->GetParent()) {
    if (ancestor == entity) return true;
  }
  return false;
}

// Attaches `child`, or changes its settings when it already hangs here. False means the attachment
// was refused, though the child may by then have left its old parent. Once the child is linked the
// result is true, even if a handler detaches it again, so a caller that depends on the link must
// check the parent itself.
bool Entity::AddChild(Entity* child, int32_t pivot, bool auto_transform,
                      const EntityTransform* local_transform, bool merge_physics) {
  // A child that is this entity or one of its ancestors would close a cycle.
  if (IsInSubtreeOf(child)) return false;
  // The transform and hierarchy handlers below may delete either entity.
  Hold parent_hold(this);
  Hold child_hold(child);
  bool newly_attached = false;
  bool pivot_changed = false;
  bool auto_changed = false;
  bool merge_changed = false;
  EntityHierarchyComponent* hierarchy = child->hierarchy_;
  // For a child already here only the settings change. The differences are noted before they are
  // overwritten, since the later steps run just for what changed.
  if (hierarchy != nullptr && hierarchy->parent == this) {
    pivot_changed = hierarchy->pivot != pivot;
    auto_changed = hierarchy->auto_transform != auto_transform;
    merge_changed = hierarchy->merge_physics != merge_physics;
    hierarchy->pivot = pivot;
    hierarchy->auto_transform = auto_transform;
    hierarchy->merge_physics = merge_physics;
    Transforms().SetAutoTransform(child->GetTransformSlot(), auto_transform);
    child->RefreshWalkNeed();
  } else {
    // A child the old parent cannot let go (its world's hierarchy is locked)
    // would stay in that parent's child list as well.
    Entity* old_parent = child->GetParent();
    if (old_parent != nullptr && !old_parent->RemoveChild(child, false)) return false;
    // The detach handlers may have attached the child elsewhere, or this
    // entity below the child.
    if (child->GetParent() != nullptr || IsInSubtreeOf(child)) return false;
    // Taken before linking: the child's subtree is unregistered while it still stands alone and
    // registered again once it is part of this tree, when the new root's event mask is renewed
    // too.
    const bool needs = child->SubtreeNeedsFrameEventsExcept(nullptr);
    if (needs && world_ != nullptr) world_->UnregisterEntityEvents(child, true);

    child->DestroyHierarchyComponent();
    hierarchy = new EntityHierarchyComponent(pivot, auto_transform, merge_physics);
    child->hierarchy_ = hierarchy;
    hierarchy->BindSlot(child->GetTransformSlot());
    // The chain takes new children at its head and the array at its end. Attaching A, B, C gives
    // the chain C, B, A and the array A, B, C, so reading the array backwards follows the chain,
    // as the update pass does.
    hierarchy->next_sibling = first_child_;
    first_child_ = child;
    children_.Push({child});
    hierarchy->parent = this;
    child->LinkParent(this);
    Transforms().SetAutoTransform(child->GetTransformSlot(), auto_transform);
    child->RefreshWalkNeed();
    // A copy: the setter's handlers may create entities or run a pass.
    const EntityTransform first_local =
        local_transform != nullptr ? *local_transform : child->GetWorldTransform();
    // With no local transform given, the child's world transform is reused as its local one. With
    // auto_transform and no pivot, a child at x 5 attached to an unrotated, unscaled parent at x
    // 10 therefore ends at x 15.
    child->SetLocalTransform(first_local);
    if (needs && world_ != nullptr) {
      world_->RegisterEntityEvents(child);
      world_->UpdateEntityEventMask(child->GetRootParent());
    }
    newly_attached = true;
    // A new child counts as a merge change, so that its physics is merged below if it asks for
    // that.
    merge_changed = true;
    // A transform handler may have detached the child again.
    if (child->GetParent() != this) return true;
  }

  // The setting is read again from the component because handlers run by SetLocalTransform may
  // have changed it.
  if (auto_transform && (newly_attached || auto_changed) && hierarchy->auto_transform) {
    // The order is parent, then pivot, then local: the local transform is relative to the pivot,
    // and the pivot to the parent.
    const EntityTransform frame =
        EntityTransform::Multiply(GetWorldTransform(), hierarchy->GetPivotTransform(child));
    const EntityTransform world = EntityTransform::Multiply(frame, hierarchy->LocalTransform());
    if (!EntityTransform::AssignIfChanged(child->WorldRef(), world)) {
      child->UpdateScaledFlag();
      if (child->physics_ != nullptr) child->physics_->SetTransform(world);
      child->flags_ |= TRANSFORM_CHANGED;
      child->OnTransformChanged(world);
      child->MarkTransformDirty(0, true);
      if (child->GetParent() != this) return true;
    }
  }
  if (merge_changed && hierarchy->merge_physics) {
    const EntityTransform local = hierarchy->LocalTransform();
    MergePhysics(child, &local);
  }

  // A proxy child has no link of its own in the world; its bounds go into those of the parent,
  // which therefore needs the mark.
  if (child->flags_ & PROXY) {
    SetFlags(HAS_PROXY_CHILDREN, false);
    if (child->world_ != nullptr) child->world_->UnlinkEntity(child);
  } else if ((child->flags_ & UPDATE_LINK) && child->link_ == nullptr) {
    // The child still waits for its first link. The pass goes only into dirty children, so this
    // entity and its ancestors are marked to let it come down this far.
    flags_ |= TRANSFORM_DIRTY;
    MarkAncestorsDirty();
  }
  // A change of auto_transform or merge_physics alone is not announced to the handlers.
  if (newly_attached || pivot_changed) {
    child->OnAddedToParent(child, this);
    // The child's handler may have detached it again, or deleted this entity.
    if (child->GetParent() == this && !IsDying()) OnChildAdded(this, child);
  }
  return true;
}

// Detaches a direct child. A locked hierarchy or an entity that is not a child here gives false
// before anything is touched. With keep_transform the child is left where it is; otherwise its
// former local transform is set on it now that it has no parent, so local x 5 below a parent at x
// 10 becomes x 5 rather than staying at 15.
bool Entity::RemoveChild(Entity* child, bool keep_transform) {
  if (world_ != nullptr && world_->IsHierarchyLocked()) return false;
  EntityHierarchyComponent* hierarchy = child->hierarchy_;
  if (hierarchy == nullptr || hierarchy->parent != this || !HasChild(child)) return false;
  Hold parent_hold(this);
  Hold child_hold(child);
  const bool needs = child->SubtreeNeedsFrameEventsExcept(nullptr);
  if (needs && world_ != nullptr) world_->UnregisterEntityEvents(child, true);
  child->UnlinkFromParent(this);
  // Must come before the component is destroyed, because merge_physics is read from it. The local
  // matrix is copied below for the same reason.
  if (hierarchy->merge_physics) SplitPhysics(child);

  const Matrix34 former_local = hierarchy->LocalTransform().matrix;
  child->DestroyHierarchyComponent();
  if (!keep_transform) child->SetLocalTransform(EntityTransform::FromMatrixChecked(former_local));
  if (needs && world_ != nullptr) world_->RegisterEntityEvents(child);

  // The parent's mark stands for all its proxy children, so it goes only when no other one is
  // left. The child then gets a link of its own.
  if (child->flags_ & PROXY) {
    bool other_proxy = false;
    for (Entity* c = first_child_; c != nullptr; c = c->GetNextSibling()) {
      other_proxy = other_proxy || (c->flags_ & PROXY) != 0;
    }
    if (!other_proxy) ClearFlags(HAS_PROXY_CHILDREN, false);
    if (child->world_ != nullptr) child->world_->LinkEntity(child);
  }
  // The child hears of it first. Its handler may delete this entity, hence the check before the
  // parent's own handler; the holds keep both in memory until then.
  child->OnRemovedFromParent(child, this);
  if (!IsDying()) OnChildRemoved(this, child);
  return true;
}

// --- Flags ------------------------------------------------------------------------

uint32_t Entity::SetFlags(uint32_t bits, bool recursive) {
  const uint32_t old_flags = flags_;
  // Only bits that were clear before have side effects: flags 0101 with bits 0110 leave 0010.
  // Setting a flag twice thus does not register or unlink twice.
  const uint32_t added = (old_flags | bits) & ~old_flags;
  if (added != 0) {
    if (added & kRelinkFlags) MarkTransformDirty(UPDATE_LINK, true);
    if (world_ != nullptr) {
      if (added & ACTIVE) world_->RegisterEntityEvents(this);
      if ((added & PROXY) && GetParent() != nullptr) {
        world_->UnlinkEntity(this);
        // The mark climbs past an ancestor only if that one is a proxy too, since its bounds are
        // then carried by its own parent. For a proxy below proxy B below plain A, both B and A
        // are marked and the climb ends at A. An ancestor already marked also ends it.
        for (Entity* ancestor = GetParent();
             ancestor != nullptr && (ancestor->flags_ & HAS_PROXY_CHILDREN) == 0;) {
          ancestor->SetFlags(HAS_PROXY_CHILDREN, false);
          ancestor = (ancestor->flags_ & PROXY) ? ancestor->GetParent() : nullptr;
        }
      }
      if (added & STATIC) {
        world_->UnlinkEntity(this);
        MarkTransformDirty(UPDATE_LINK, true);
      }
    }
    if ((added & VISIBLE) && GetVisualComponent() != nullptr) {
      GetVisualComponent()->SetVisible(true, this);
    }
    flags_ |= bits;
    // After the flags are stored, because RefreshWalkNeed reads the proxy bits from them.
    if (added & (PROXY | HAS_PROXY_CHILDREN)) RefreshWalkNeed();
  }
  // The children are visited even when nothing was added here, since their own flags may differ.
  if (recursive) {
    for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
      child->SetFlags(bits, true);
    }
  }
  return flags_;
}

// Undoes the side effects of the bits that were really set and returns just those bits, whereas
// SetFlags returns the whole flag word.
uint32_t Entity::ClearFlags(uint32_t bits, bool recursive) {
  const uint32_t old_flags = flags_;
  const uint32_t removed = old_flags & bits;
  if (removed != 0) {
    bool relink = (removed & kRelinkFlags) != 0;
    if (world_ != nullptr) {
      // An entity whose components or own handlers still want per-frame events stays registered
      // although it is no longer active.
      if ((removed & ACTIVE) &&
          ((component_mask_ | own_event_mask_) & EntityEvents::kPerFrame) == 0) {
        world_->UnregisterEntityEvents(this, false);
      }
      if (removed & STATIC) {
        world_->UnlinkEntity(this);
        relink = true;
      }
    }
    flags_ &= ~bits;
    if (removed & (PROXY | HAS_PROXY_CHILDREN)) RefreshWalkNeed();
    if ((removed & PROXY) && GetParent() != nullptr) {
      Entity* parent = GetParent();
      bool other_proxy = false;
      for (Entity* c = parent->first_child_; c != nullptr; c = c->GetNextSibling()) {
        other_proxy = other_proxy || (c != this && (c->flags_ & PROXY) != 0);
      }
      // No proxy is left among the siblings. This entity is no longer covered by its parent's
      // bounds, so it also needs a link of its own again.
      if (!other_proxy) parent->ClearFlags(HAS_PROXY_CHILDREN, false);
      relink = true;
    }
    if ((removed & VISIBLE) && GetVisualComponent() != nullptr) {
      GetVisualComponent()->SetVisible(false, this);
    }
    // Marked after the bits are cleared; done earlier, a call that clears UPDATE_LINK or the dirty
    // bit would wipe out the new request.
    if (relink) MarkTransformDirty(UPDATE_LINK, true);
  }
  if (recursive) {
    for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
      child->ClearFlags(bits, true);
    }
  }
  return removed;
}

// Sets before it clears, so a bit in both masks ends up clear: setting 011 and clearing 001 leaves
// 010 of those bits. Each entity is finished before its children.
void Entity::SetClearFlagsRecursive(uint32_t set_bits, uint32_t clear_bits) {
  if (set_bits != 0) SetFlags(set_bits, false);
  if (clear_bits != 0) ClearFlags(clear_bits, false);
  for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
    child->SetClearFlagsRecursive(set_bits, clear_bits);
  }
}

// --- Dirty marking -------------------------------------------------------------------

// The dirty marks are the store's: its parent links mirror the entities'.

void Entity::MarkAncestorsDirty() {
  Transforms().MarkAncestors(flags_.Slot());
}

void Entity::MarkDirtyAround() {
  Transforms().MarkDirty(flags_.Slot(), true);
}

void Entity::MarkDescendants(uint32_t bits) {
  // Only the dirty bit on its own can be left to the store; any other combination is set entity by
  // entity.
  if (bits == TRANSFORM_DIRTY) {
    Transforms().MarkDescendants(flags_.Slot());
    return;
  }
  for (const ChildLink& link : children_) {
    Entity* child = link.entity;
    child->flags_ |= bits;
    if (!child->children_.IsEmpty()) child->MarkDescendants(bits);
  }
}

// Children without a pivot are passed over. With kNoPivot as the argument the rest are all marked:
// for children at no pivot, 2 and 3, asking for 2 marks one and asking for kNoPivot marks two.
bool Entity::MarkChildrenAtPivotDirty(int32_t pivot) {
  bool any = false;
  for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
    const int32_t child_pivot = child->hierarchy_->pivot;
    if (child_pivot == EntityHierarchyComponent::kNoPivot ||
        (pivot != EntityHierarchyComponent::kNoPivot && child_pivot != pivot)) {
      continue;
    }
    Transforms().SetDirty(child->flags_.Slot());
    Transforms().MarkDescendants(child->flags_.Slot());
    any = true;
  }
  return any;
}

// --- Update pass ------------------------------------------------------------------------

void Entity::RenewLink() {
  if (world_ == nullptr) return;
  if ((flags_.Own() & PROXY) && GetParent() != nullptr) {
    world_->UnlinkEntity(this);
  } else {
    world_->UpdateEntityLink(this);
  }
}

// Brings the whole tree up to date, whichever of its entities is asked. The store's sweep is tried
// first and the walk over the entities is the fallback. Returns 0 when the world's updates are
// locked or this entity is deleted.
uint32_t Entity::Update() {
  if ((world_ != nullptr && world_->IsUpdateLocked()) || IsDeleted()) return 0;
  Entity* root = GetRootParent();
  TransformStore& store = Transforms();
  // Between passes only: the store refuses while one runs.
  store.ReorderIfWorthIt();
  // The root's position is read only after the reorder, which may have moved it.
  const bool swept = store.SweepAt(root->flags_.Position(), [&store](TransformStore::Slot slot) {
    if (Entity* entity = store.GetOwner(slot)) entity->RenewLink();
  });
  return swept ? kUpdated : WalkTree(root);
}

uint32_t Entity::WalkTree(Entity* root) {
  // Transform handlers in the pass may delete any entity of the tree, create
  // entities or update other trees: nothing in the store moves meanwhile.
  Hold hold(root);
  TransformStore::PassScope pass(Transforms());
  EntityTransform parent_transform = root->GetWorldTransform();
  const Vector3 parent_origin = parent_transform.matrix.position;
  // The root's position travels separately and is added only when a child's world position is
  // formed. With the root at x 10000 and a child at local x 0.1, the products work on 0.1, which
  // keeps float precision far from the origin.
  parent_transform.matrix.position = {0.0f, 0.0f, 0.0f};
  return root->UpdateChildTransforms(parent_transform, parent_origin, false);
}

// Updates the visual, then the children depth first, then this entity's bounds and link. The
// bounds come last because they may take in those of proxy children. With `inner` set, physics,
// bounds, links and the final flag clearing are left out.
uint32_t Entity::UpdateChildTransforms(const EntityTransform& parent_transform,
                                       const Vector3& parent_origin, bool inner) {
  if (visual_ != nullptr) {
    if (EntityVisual* visual = GetVisualComponent()) {
      Matrix34 origin;
      origin.SetIdentity();
      origin.position = parent_origin;
      visual->Update(this, &origin, inner);
    }
  }
  // Newest child first, the order of the sibling chain.
  for (uint32_t i = children_.Count(); i-- > 0;) {
    // A handler called below may detach children while the pass runs.
    if (i >= children_.Count()) {
      // The loop condition lowers i before use, so this resumes at the last remaining child: with
      // i at 4 and two children left, i becomes 2 and the next index is 1. With none left the loop
      // ends.
      i = children_.Count();
      continue;
    }
    Entity* child = children_[i].entity;
    if ((child->flags_ & TRANSFORM_DIRTY) == 0) continue;
    // The child's handlers may delete it or detach it: it stays in memory
    // until its pass is over, and a child that left gets no more of it.
    Hold child_hold(child);
    EntityHierarchyComponent* hierarchy = child->hierarchy_;
    if (hierarchy->auto_transform) {
      EntityTransform rel;
      if (hierarchy->pivot == EntityHierarchyComponent::kNoPivot) {
        rel = EntityTransform::Multiply(parent_transform, hierarchy->LocalTransform());
      } else {
        rel = EntityTransform::Multiply(parent_transform,
                                        hierarchy->GetResolvedLocalTransform(child));
      }
      EntityTransform candidate = rel;
      // Only the candidate gets the origin; `rel` stays without it, as the recursion expects.
      candidate.matrix.position = rel.matrix.position + parent_origin;
      if (!EntityTransform::AssignIfChanged(child->WorldRef(), candidate)) {
        child->UpdateScaledFlag();
        child->flags_ |= TRANSFORM_CHANGED;
        child->OnTransformChanged(candidate);
        if (child->parent_ != this || child->IsDeleted()) continue;
        // The world transform is read again instead of using `candidate`, since the handler may
        // have changed it.
        if (!inner && child->physics_ != nullptr) {
          child->physics_->SetTransform(child->GetWorldTransform());
        }
      }
      // Goes on even if this child did not move, because it may be dirty only on account of
      // something below it.
      child->UpdateChildTransforms(rel, parent_origin, inner);
    } else {
      // This child does not follow its parent, so its own world transform and origin become the
      // new frame for everything below.
      EntityTransform own = child->GetWorldTransform();
      const Vector3 own_origin = own.matrix.position;
      own.matrix.position = {0.0f, 0.0f, 0.0f};
      child->UpdateChildTransforms(own, own_origin, inner);
    }
  }
  if (inner) return kUpdated;
  const bool changed = UpdateBounds();
  if (changed || (flags_ & UPDATE_LINK)) RenewLink();
  // Cleared last, since the test above still needs UPDATE_LINK.
  flags_ &= kUpdatedMask;
  return kUpdated;
}

// --- Bounds ------------------------------------------------------------------------------

Aabb Entity::GetWorldBounds() const {
  // The visual's box comes first, then the physics box, then the bare position as a box of no
  // size. The margin gives a flat visual some thickness: z from 0 to 0 becomes -0.001 to 0.001.
  Aabb box;
  if (EntityVisual* visual = GetVisualComponent()) {
    box = visual->GetWorldBounds(this, GetWorldTransform().matrix, visual->GetFlags());
    const Vector3 margin{0.001f, 0.001f, 0.001f};
    box.min = box.min - margin;
    box.max = box.max + margin;
  } else if (physics_ != nullptr) {
    physics_->GetWorldBounds(box);
  } else {
    box.min = GetWorldTransform().matrix.position;
    box.max = GetWorldTransform().matrix.position;
  }
  if (flags_.Own() & HAS_PROXY_CHILDREN) {
    for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
      const uint32_t f = child->flags_.Own();
      // Left out are children neither visible nor traceable, those that are no proxies, and those
      // barred from linking. The rest count with their stored bounds, which is why the pass
      // updates children before their parent.
      if ((f & (VISIBLE | TRACEABLE)) == 0 || (f & PROXY) == 0 || (f & NO_LINK) != 0) continue;
      box.min = {std::min(box.min.x, child->GetBounds().min.x),
                 std::min(box.min.y, child->GetBounds().min.y),
                 std::min(box.min.z, child->GetBounds().min.z)};
      box.max = {std::max(box.max.x, child->GetBounds().max.x),
                 std::max(box.max.y, child->GetBounds().max.y),
                 std::max(box.max.z, child->GetBounds().max.z)};
    }
  }
  return box;
}

// The store's bits carry the entity's values, so its bounds rule reads the flags as they are.
static_assert(TransformStore::kBoundsReset == Entity::BOUNDS_RESET &&
              TransformStore::kStatic == Entity::STATIC &&
              TransformStore::kScaled == Entity::SCALED &&
              TransformStore::kTransformChanged == Entity::TRANSFORM_CHANGED &&
              TransformStore::kUpdateLink == Entity::UPDATE_LINK);

// The result tells the pass whether the world link has to be renewed even without a pending
// UPDATE_LINK.
bool Entity::UpdateBounds() {
  const Aabb box = GetWorldBounds();
  return StoreBounds(Transforms().Bounds(flags_.Slot()), box, flags_);
}

}  // namespace tsr
