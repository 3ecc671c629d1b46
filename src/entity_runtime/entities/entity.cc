/*
 * Carries an entity from construction to destruction and manages its three fixed component slots.
 * Deletion has two stages: Delete detaches and marks the entity, then either queues it in its
 * world or leaves it to the last Hold, whose end runs DestroyNow. Calls that reach handlers take a
 * Hold, because a handler may delete the very entity being worked on. Slot replacement empties or
 * refills the slot before it notifies and destroys the old component, so handlers find the new
 * state. Changes of the hierarchy slot are mirrored in the transform store, which keeps its own
 * parent link and auto-transform switch.
 */
#include "entity_runtime/entities/entity.h"

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "entity_runtime/world/entity_world.h"
#include "script/binder/base_source_script_binder.h"
#include "script/context/script_context.h"
#include "script/instances/managed_alloc.h"
#include "script/values/value_rules.h"

namespace tsr {

void* Entity::operator new(size_t size) {
  return ManagedAlloc(size);
}

void Entity::operator delete(void* block) {
  ManagedFree(block);
}

Entity::Entity(BaseContainer* source) {
  if (source != nullptr && GetClass() != nullptr) {
    BaseSourceScriptBinder::WriteToInstance(this, GetClass(), source);
  }
}

Entity::~Entity() {
  // The world's name map and ID lists must not name freed memory.
  if (world_ != nullptr) world_->OnEntityDestroyed(this);
  // The slot was allocated with flags_ and is kept for life, so it goes back here, after the world
  // has been told.
  Transforms().Free(flags_.Slot());
}

// --- Lifetime -----------------------------------------------------------------

void Entity::Delete() {
  if (IsDeleted()) return;
  // The handlers told below may delete the entity again or drop its last
  // reference: the hold keeps it, and a Delete that finished meanwhile has
  // done everything.
  Hold hold(this);
  // Delete also runs on the last release of the count. The extra reference keeps a handler that
  // takes and drops one from reaching zero again; each exit below gives it back.
  AddReference(static_cast<ManagedInstance*>(this));

  if (Entity* parent = GetParent()) {
    // A subtree that leaves takes its per-frame needs along: the former root
    // decides again whether it still needs the world's events.
    const bool took_frame_events = SubtreeNeedsFrameEventsExcept(nullptr);
    Entity* former_root = parent->GetRootParent();
    Hold parent_hold(parent);
    Hold root_hold(former_root);
    UnlinkFromParent(parent);
    // The split runs while the hierarchy component still names the parent; the fields are cleared
    // afterwards.
    if (hierarchy_->merge_physics) parent->SplitPhysics(this);
    hierarchy_->parent = nullptr;
    LinkParent(nullptr);
    hierarchy_->next_sibling = nullptr;
    parent->OnChildRemoved(parent, this);
    if (took_frame_events && world_ != nullptr) world_->ReevaluateEntityEvents(former_root);
  }
  // OnChildRemoved may have run a nested Delete to its end. Going on would unregister and queue
  // the entity a second time.
  if (IsDeleted()) {
    DropReference(static_cast<ManagedInstance*>(this));
    return;
  }

  const uint32_t old_own = own_event_mask_;
  // Keeps at most the DISABLED bit. OnEventMaskChanged gets the old mask so that the physics body
  // and the world's registry can follow the difference.
  own_event_mask_ &= EntityEvents::DISABLED;
  if (own_event_mask_ != old_own) OnEventMaskChanged(old_own);
  if (IsDeleted()) {
    DropReference(static_cast<ManagedInstance*>(this));
    return;
  }
  if (((component_mask_ | own_event_mask_) & EntityEvents::kPerFrame) != 0 && world_ != nullptr) {
    world_->UnregisterEntityEvents(this, true);
  }

  // Set before OnDelete, so that components being detached already see a dying entity.
  flags_ |= DELETED;
  OnDelete();
  DropReference(static_cast<ManagedInstance*>(this));

  // The world takes over unless it is itself destroying the entity. The weak tracker is cleared
  // first, so weak references stop resolving while the entity waits in the queue.
  if (world_ != nullptr && (flags_.Own() & DESTROYING) == 0) {
    if (WeakPtrTracker* tracker = GetTracker()) tracker->target = nullptr;
    world_->UnlinkEntity(this);
    world_->QueueEntityDelete(this);
    world_->OnEntityDeleted(this);
    return;
  }
  // Handlers up the stack may still be working on the entity (a broadcast
  // whose handler deleted it, this Delete's own): the last hold destroys it.
  destroy_pending_ = true;
}

void Entity::EndHold() {
  // With two holds and a pending destruction, the first end leaves holds_ at 1 and does nothing;
  // the second reaches 0 and destroys. The pending mark is cleared first because DestroyNow takes
  // holds of its own, and their end would otherwise start it again.
  if (--holds_ == 0 && destroy_pending_) {
    destroy_pending_ = false;
    DestroyNow();
  }
}

void Entity::DestroyNow() {
  Class* type = GetClass();
  if (type != nullptr && MainScriptVM.Get() != nullptr) {
    // The tracker points at the entity while the script destructors run, so weak references to it
    // resolve there, and is emptied before the member values are cleared.
    WeakPtrTracker* tracker = GetWeakRef();
    tracker->target = this;
    MainScriptVM->CallDestructors(type, this);
    tracker->target = nullptr;
    ClearMemberValues(MainScriptVM.Get(), type, this);
  }
  DestroyComponentsAndChildren();
  // Handlers run by the teardown above may have filled the visual or physics slot again. What they
  // left is dropped here without a change notification.
  if (visual_ != nullptr) {
    EntityVisual* visual = visual_;
    visual_ = nullptr;
    visual->OnDetach(this);
    visual->Destroy();
  }
  if (physics_ != nullptr) {
    delete physics_;
    physics_ = nullptr;
  }
  RefreshWalkNeed();
  if (type != nullptr && MainScriptVM.Get() != nullptr)
    MainScriptVM->ReleaseInstanceModuleRef(this);
  // The destructor takes the entity out of its world's books.
  delete this;
}

void Entity::DestroyComponentsAndChildren() {
  // Destructors and notifications below run handlers that may delete the
  // entity.
  Hold hold(this);
  // Components and children go first, while the parent link, the visual and the physics body are
  // still in place.
  DestroyComponentsFreeChildren();

  if (Entity* parent = GetParent()) parent->RemoveChild(this, false);
  // RemoveChild notifies; this clears what is left of the link, including a hierarchy component
  // whose parent Delete already reset to null.
  LeaveParentSilently();

  if (physics_ != nullptr) {
    EntityPhysics* old = physics_;
    // Emptied before the notification, so a handler that asks for the physics does not get the
    // body about to be deleted.
    physics_ = nullptr;
    if (!IsDying()) OnSpecialComponentChanged(this, old, nullptr);
    delete old;
  }
  SetVObject(nullptr, nullptr, 0);
  ClearFlags(0xFFFFFFFF, false);
  if (own_event_mask_ != 0) {
    const uint32_t old_own = own_event_mask_;
    own_event_mask_ = 0;
    OnEventMaskChanged(old_own);
  }
  if (prefab_data_) {
    // The user count is given up while the reference still keeps the prefab data alive.
    prefab_data_->ReleaseUser();
    prefab_data_.Release();
  }
  // The handlers above (the detach from the parent, the slot changes) may
  // have given the entity components, children or a parent again: nothing
  // may outlive it holding or naming it. These go without notifications.
  while (GetComponentCount() > 0 || first_child_ != nullptr || GetParent() != nullptr) {
    DestroyComponentsFreeChildren();
    LeaveParentSilently();
  }
}

void Entity::LeaveParentSilently() {
  if (Entity* parent = GetParent()) UnlinkFromParent(parent);
  DestroyHierarchyComponent();
}

void Entity::DestroyComponentsFreeChildren() {
  while (EntityComponent* component = TakeLastComponent()) component->Destroy();
  // The children become roots, without notifications or world registration.
  for (Entity* child = first_child_; child != nullptr;) {
    // The sibling link is stored in the child's hierarchy component, so it has to be read before
    // that component is destroyed.
    Entity* next = child->GetNextSibling();
    child->DestroyHierarchyComponent();
    // As a root the child no longer derives its transform from a parent, so it and its descendants
    // are marked for recomputation.
    Transforms().MarkDirty(child->GetTransformSlot(), true);
    child = next;
  }
  first_child_ = nullptr;
  children_.Clear();
}

void Entity::DestroyHierarchyComponent() {
  if (hierarchy_ == nullptr) return;
  EntityHierarchyComponent* hierarchy = hierarchy_;
  // The slot and the store's link are cleared before Destroy, so nothing reached from there finds
  // the dying component through the entity.
  hierarchy_ = nullptr;
  LinkParent(nullptr);
  Transforms().SetAutoTransform(flags_.Slot(), false);
  RefreshWalkNeed();
  hierarchy->Destroy();
}

uint32_t Entity::GetMemorySize() const {
  uint32_t size = GetMemoryUsage();
  if (visual_ != nullptr) size += visual_->GetMemorySize();
  if (hierarchy_ != nullptr) size += hierarchy_->GetMemorySize();
  if (physics_ != nullptr) size += physics_->GetSize();
  for (uint32_t i = 0; i < GetComponentCount(); ++i) {
    // Each ordinary component counts 8 bytes on top of its own estimate: two of 40 and 100 bytes
    // add 48 + 108 = 156.
    size += GetComponent(i)->GetMemorySize() + 8;
  }
  return size;
}

void Entity::OnDelete() {
  // Covers the component array; a visual gets its OnDetach when its slot is emptied.
  for (ComponentWalk walk(*this); EntityComponent* component = walk.Next();) {
    component->OnDetach(this);
  }
}

// --- Name and prefab -------------------------------------------------------------

void Entity::SetName(const char* text) {
  // Null counts as the empty name, so setting null on an unnamed entity changes nothing.
  const char* new_text = text != nullptr ? text : "";
  if (StringView(name_.c_str()) == StringView(new_text)) return;
  if (world_ == nullptr) {
    name_ = new_text;
    return;
  }
  // The world does the rename and calls StoreName from there, which keeps its name map and name_
  // in step.
  world_->RenameEntity(this, new_text);
}

void Entity::SetPrefabData(EntityPrefabData* data) {
  if (prefab_data_.Get() == data) return;
  prefab_data_ = RefPtr<EntityPrefabData>(data);
}

EntitySource* Entity::GetPrefabSource() const {
  return prefab_data_ ? prefab_data_->GetSource() : nullptr;
}

// --- Fixed slots ----------------------------------------------------------------

EntityVisualObject* Entity::GetVObject() const {
  return visual_ != nullptr ? visual_->GetShownMesh() : nullptr;
}

EntityVisual* Entity::SetVObject(EntityVisualObject* object, EntityVisualData* data,
                                 uint32_t extra) {
  // Asking again for the same object with the same data keeps the component and sends nothing. A
  // null object never matches, so clearing runs the full path.
  if (visual_ != nullptr && object != nullptr && visual_->GetObject() == object &&
      visual_->GetComponentData() == data) {
    return visual_;
  }
  // The notification and the old component's detach run handlers.
  Hold hold(this);
  EntityVisual* old = visual_;
  visual_ = nullptr;
  if (object != nullptr) {
    // The slot takes over ownership from the unique_ptr. A null result is allowed and leaves the
    // slot empty.
    visual_ = object->MakeEntityVisual(this, data, extra).release();
    if (visual_ != nullptr) visual_->Update(this, nullptr, false);
  }
  // The old component is still alive here, so handlers may compare or read it; it is detached and
  // destroyed just after.
  if (!IsDying()) OnSpecialComponentChanged(this, old, visual_);
  if (old != nullptr) {
    old->OnDetach(this);
    old->Destroy();
  }
  // A static entity that is already in the spatial index has its entry updated at once, unless the
  // world's hierarchy is locked.
  if (world_ != nullptr && link_ != nullptr && (flags_ & STATIC) && !world_->IsHierarchyLocked()) {
    world_->UpdateEntityLink(this);
  }
  // The new visual may have another box, so bounds and index entry are flagged for renewal along
  // with the transform.
  flags_ |= BOUNDS_RESET | UPDATE_LINK;
  RefreshWalkNeed();
  Transforms().MarkDirty(flags_.Slot(), true);
  UpdateBounds();
  // Deleted meanwhile, the entity goes with its visual when the hold ends.
  return destroy_pending_ ? nullptr : visual_;
}

void Entity::SetPhysics(EntityPhysics* component) {
  // Without this test, setting the current component again would delete it while it stays in the
  // slot.
  if (component == physics_) return;
  Hold hold(this);
  EntityPhysics* old = physics_;
  physics_ = component;
  RefreshWalkNeed();
  // Filling an empty slot sends no notification; replacing or clearing a component does.
  if (old == nullptr) return;
  if (!IsDying()) OnSpecialComponentChanged(this, old, component);
  delete old;
}

EntityPhysics* Entity::TakePhysics() {
  EntityPhysics* old = physics_;
  if (old == nullptr) return nullptr;
  Hold hold(this);
  // Unlike SetPhysics(nullptr), the component survives: after the notification the caller owns it.
  physics_ = nullptr;
  RefreshWalkNeed();
  if (!IsDying()) OnSpecialComponentChanged(this, old, nullptr);
  return old;
}

// --- Container overrides ------------------------------------------------------------

void Entity::AddComponent(EntityComponent* component) {
  if (component != nullptr && component->IsA(EntityHierarchyComponent::kClassHash)) {
    hierarchy_ = static_cast<EntityHierarchyComponent*>(component);
    // Binding comes first, since it moves the local transform into the slot where the update pass
    // reads it. This records the child's side alone; the parent's child list is not touched here.
    hierarchy_->BindSlot(flags_.Slot());
    LinkParent(hierarchy_->parent);
    Transforms().SetAutoTransform(flags_.Slot(), hierarchy_->auto_transform);
    RefreshWalkNeed();
    return;
  }
  EntityComponentContainer::AddComponent(component);
}

void Entity::RemoveComponent(EntityComponent* component) {
  if (component == nullptr) return;
  if (component == visual_) visual_ = nullptr;
  if (component == hierarchy_) {
    hierarchy_ = nullptr;
    LinkParent(nullptr);
    Transforms().SetAutoTransform(flags_.Slot(), false);
  }
  RefreshWalkNeed();
  EntityComponentContainer::RemoveComponent(component);
}

BaseItem* Entity::GetFixedSlot(uint32_t index) {
  // The numbering is shared with EntityComponentIterator and sets the search order: visual,
  // hierarchy, physics.
  switch (index) {
    case 0:
      return visual_;
    case 1:
      return hierarchy_;
    case 2:
      return physics_;
    default:
      return nullptr;
  }
}

EntityComponentIterator Entity::FindComponents(uint64_t type_key) {
  EntityComponentIterator it(this, type_key, 0);
  const uint32_t slot = it.FindFixedMatch(0);
  // Fixed slots come before the array. The kFixedSlot bit tells the two kinds of position apart: a
  // match in the hierarchy slot gives 1 | kFixedSlot, a match in the array its plain position.
  it.position_ = slot < EntityComponentIterator::kFixedSlotCount
                     ? (slot | EntityComponentIterator::kFixedSlot)
                     : it.FindArrayMatch(0);
  return it;
}

BaseItem* Entity::FindComponent(uint64_t type_key) {
  for (uint32_t i = 0; i < EntityComponentIterator::kFixedSlotCount; ++i) {
    BaseItem* item = GetFixedSlot(i);
    if (item != nullptr && item->IsA(type_key)) return item;
  }
  return EntityComponentContainer::FindComponent(type_key);
}

void Entity::OnSpecialComponentChanged(Entity* entity, BaseItem* old_component,
                                       BaseItem* new_component) {
  // The fixed slots that are components (visual, hierarchy), then the array.
  // A component that deletes the entity ends the notification: a dying
  // entity sends none.
  Hold hold(this);
  if (visual_ != nullptr) visual_->OnSpecialComponentChanged(entity, old_component, new_component);
  if (IsDying()) return;
  // Read again after the visual's handler, which may have removed the hierarchy component.
  if (hierarchy_ != nullptr) {
    hierarchy_->OnSpecialComponentChanged(entity, old_component, new_component);
  }
  for (ComponentWalk walk(*this); EntityComponent* component = walk.Next();) {
    if (IsDying()) return;
    static_cast<EntityEventHandler*>(component)->OnSpecialComponentChanged(entity, old_component,
                                                                           new_component);
  }
}

void Entity::SetVisible(bool visible) {
  // True passes (VISIBLE, 0) and false (0, VISIBLE), so one call sets or clears the bit through
  // the whole subtree.
  SetClearFlagsRecursive(visible ? VISIBLE : 0, visible ? 0 : VISIBLE);
}

void Entity::SetTraceable(bool traceable) {
  SetClearFlagsRecursive(traceable ? TRACEABLE : 0, traceable ? 0 : TRACEABLE);
}

void Entity::ClearLinkAndPhysicsEvents(uint32_t a, uint32_t b) {
  // NO_LINK is one of the kRelinkFlags, so clearing it also concerns the entity's place in the
  // spatial index.
  ClearFlags(NO_LINK, false);
  ClearEventMask(EntityEvents::CONTACT | EntityEvents::SIMULATE);
  OnLinkAndPhysicsEventsCleared(this, a, b);
}

bool Entity::IsVisible() const {
  // A particle effect reports not visible even with the VISIBLE flag set, as does an entity
  // without a visual.
  if (visual_ == nullptr || visual_->IsA(EntityVisual::kParticleEffectComponentHash)) {
    return false;
  }
  return (flags_.Own() & VISIBLE) != 0;
}

void Entity::GetLocalBounds(Aabb& box) const {
  // Reset first, so that without a visual the caller gets a default box and not its old contents.
  box = Aabb{};
  if (visual_ != nullptr) visual_->GetLocalBounds(box);
}

bool Entity::IsDynamic() const {
  return physics_ != nullptr && physics_->IsDynamic();
}

Matrix34 Entity::GetAttachTransform(const Matrix34& transform) const {
  if (hierarchy_ == nullptr) return transform;
  Matrix34 out;
  // The pivot frame is identity when the parent lacks the pivot, and the result then equals
  // `transform`.
  Matrix34::Multiply(out, transform, hierarchy_->GetPivotTransform(this).matrix);
  return out;
}

}  // namespace tsr
