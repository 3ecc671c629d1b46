/*
 * Keeps a world's records of its entities in step as they are created, renamed, registered for
 * events and destroyed. CreateEntities walks a source tree, asks the creator about each source it
 * reaches and collects the entities that want INIT in creator.init_entities; sending INIT is left
 * to a separate call of InitEntities. The name map and the ID lists share spin_, which the methods
 * that change them take themselves, while the event registry has a lock of its own.
 * OnEntityDestroyed clears an entity out of all three. WorldEntityIterator steps through the
 * registered roots and finds its place again by address, because handlers may change the registry
 * between two steps.
 */
#include "entity_runtime/world/world_bookkeeping.h"

#include <algorithm>
#include <cmath>

#include "entity/sources/entity_source.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/entity_class.h"
#include "reflection/containers/base_container.h"
#include "system/geometry/camera.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Ties the lock to a scope, so that an early return, such as the one for a duplicate ID in
// AddEntityID, still unlocks. Copying is deleted because a second guard would unlock the same lock
// twice.
class SpinGuard {
 public:
  explicit SpinGuard(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
  ~SpinGuard() { lock_.Unlock(); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  SpinLock& lock_;
};

// Accepts null, so that the results of FindOwningResource and FindInstanceRoot can be passed
// straight in.
bool IsEntitySource(const BaseContainer* container) {
  return container != nullptr && container->IsA(EntitySource::kClassHash);
}

// Null path text becomes the empty string because the result is printed through %s.
const char* PathText(const BaseContainer* container) {
  const char* path = ResourceName::GetPath(container->GetName()).data();
  return path != nullptr ? path : "";
}

}  // namespace

// A null text and an empty one compare as equal. The overload for two keys ends here too, once it
// has matched the entities.
bool EntityNameKeyTraits::Equal(const EntityNameKey& key, const char* text) {
  const char* name = key.name.data();
  return StrCmp(name != nullptr ? name : "", text != nullptr ? text : "") == 0;
}

WorldBookkeeping::WorldBookkeeping(const char* name) : name_(name) {
  // Each list's counter starts at the list's first ID, so that fresh IDs of
  // the current counter land in its list.
  for (uint32_t i = 0; i < kIdListCount; ++i) {
    // Counter 1, for example, starts at 0x2000000000000000. TakeFreshID increments first, so the
    // first ID drawn from it is 0x2000000000000001, and shifting that right by 61 gives list 1
    // again.
    id_counters[i] = static_cast<uint64_t>(i) << kIdListShift;
  }
}

WorldBookkeeping::~WorldBookkeeping() {
  // Others may still hold the handle after the world is gone; clearing its pointer is how they
  // learn of it.
  if (weak_ref_ != nullptr) weak_ref_->world_ = nullptr;
}

// The world keeps its own reference and hands out a bare pointer: a caller that needs the handle
// beyond the world's life must take a reference itself.
WorldWeakRef* WorldBookkeeping::GetWeakRef() {
  if (weak_ref_ == nullptr) weak_ref_ = RefPtr<WorldWeakRef>(new WorldWeakRef(this));
  return weak_ref_.Get();
}

// --- Event registry -----------------------------------------------------------

void WorldBookkeeping::RegisterEntityEvents(Entity* entity) {
  if (IsHierarchyLocked() || entity->IsDying()) return;
  Entity* current = entity;
  // Climbs until there is no parent, so that current ends as the root, the only entity of the
  // hierarchy that enters the registry. An entity without a parent is its own root and skips the
  // loop.
  for (Entity* parent = current->GetParent(); parent != nullptr; parent = current->GetParent()) {
    parent->SetChildrenMask(parent->GetChildrenMask() | current->GetComponentMask() |
                            current->GetOwnEventMask());
    current = parent;
  }
  // The flag mirrors the root's presence in the registry. UnregisterEntityEvents and
  // ReevaluateEntityEvents test it before they take the root out, so flag and entry have to change
  // together.
  if ((current->GetFlags() & Entity::EVENTS_REGISTERED) == 0) {
    current->SetFlags(Entity::EVENTS_REGISTERED, false);
    registry_.Register(current);
  }
}

void WorldBookkeeping::UnregisterEntityEvents(Entity* entity, bool force) {
  if (IsHierarchyLocked()) return;
  Entity* root = entity->GetRootParent();
  // Anything else in the hierarchy that needs frame events keeps the root registered, even with
  // force. Force only overrides the needs of the entity's own subtree, tested next.
  if (root->SubtreeNeedsFrameEventsExcept(entity)) return;
  if (!force && entity->SubtreeNeedsFrameEvents()) return;
  if ((root->GetFlags() & Entity::EVENTS_REGISTERED) != 0) {
    root->ClearFlags(Entity::EVENTS_REGISTERED, false);
    registry_.Unregister(root);
  }
}

void WorldBookkeeping::UpdateEntityEventMask(Entity* root) {
  registry_.UpdateMask(root);
}

// Meant for the root that stays behind after a subtree has left it, so the needs are asked afresh
// instead of being taken from the stored mask.
void WorldBookkeeping::ReevaluateEntityEvents(Entity* former_root) {
  if (IsHierarchyLocked() || former_root == nullptr) return;
  if ((former_root->GetFlags() & Entity::EVENTS_REGISTERED) == 0) return;
  if (former_root->NeedsFrameEvents() || former_root->SubtreeNeedsFrameEvents()) {
    registry_.UpdateMask(former_root);
    return;
  }
  former_root->ClearFlags(Entity::EVENTS_REGISTERED, false);
  registry_.Unregister(former_root);
}

// --- Names and IDs ------------------------------------------------------------

void WorldBookkeeping::RenameEntity(Entity* entity, const char* new_name) {
  // One lock spans the removal, the stored name and the new entry, so a lookup by name cannot run
  // between them and miss the entity.
  SpinGuard guard(spin_);
  const DynStringBase old_name = entity->GetName();
  if (old_name.data() != nullptr && old_name.data()[0] != '\0') {
    const uint32_t slot = names_.Find(EntityNameKey{old_name, entity});
    // Find answers Capacity() for a key that is not in the map, which is no slot to erase.
    if (slot != names_.Capacity()) names_.EraseAt(slot);
  }
  entity->StoreName(new_name);
  // The key is built from the entity's name after StoreName, so that the next rename, which
  // searches by GetName, finds this entry.
  names_.Insert(EntityNameKey{entity->GetName(), entity}, entity);
}

// RemoveEntityID takes spin_ itself, so the guard for the name map begins only after it has
// returned.
void WorldBookkeeping::OnEntityDestroyed(Entity* entity) {
  registry_.Unregister(entity);
  RemoveEntityID(entity);
  SpinGuard guard(spin_);
  // The entry under the current name, and those under the empty name: a
  // rename from the empty name leaves its entry behind.
  for (const DynStringBase& name : {entity->GetName(), DynStringBase()}) {
    // Repeats until nothing is found, because the map accepts equal keys: two renames from the
    // empty name to the empty name leave two entries for one entity.
    for (uint32_t slot = names_.Find(EntityNameKey{name, entity}); slot != names_.Capacity();
         slot = names_.Find(EntityNameKey{name, entity})) {
      names_.EraseAt(slot);
    }
  }
}

// Searches by text alone, without an entity, so with several bearers of the name the map's layout
// decides which one is returned.
Entity* WorldBookkeeping::FindEntityByName(const char* name) {
  SpinGuard guard(spin_);
  Entity** entity = names_.Get(name);
  return entity != nullptr ? *entity : nullptr;
}

uint32_t WorldBookkeeping::CountEntitiesNamed(const char* name) {
  SpinGuard guard(spin_);
  uint32_t count = 0;
  // Goes through the whole map, so the cost grows with the number of entries and not with the
  // number of matches.
  for (const auto& entry : names_) {
    if (EntityNameKeyTraits::Equal(entry.key, name)) ++count;
  }
  return count;
}

// Binary search by ID; the caller must hold spin_. It answers the entity's place, or the place
// where it has to be inserted to keep the order. It reads the IDs from the entities themselves, so
// an ID must not change while its entity is in a list.
uint32_t WorldBookkeeping::FindInList(const IdList& list, uint64_t id, bool* found) {
  const auto place =
      std::lower_bound(list.entities.begin(), list.entities.end(), id,
                       [](const Entity* entity, uint64_t key) { return entity->GetID() < key; });
  *found = place != list.entities.end() && (*place)->GetID() == id;
  return static_cast<uint32_t>(place - list.entities.begin());
}

bool WorldBookkeeping::AddEntityID(Entity* entity) {
  const uint64_t id = entity->GetID();
  SpinGuard guard(spin_);
  // The shift leaves three bits, 0 to 7, so the index always fits the eight lists.
  IdList& list = id_lists_[id >> kIdListShift];
  bool found = false;
  const uint32_t place = FindInList(list, id, &found);
  if (found) return false;
  list.entities.InsertPtrAt(place, entity);
  // last_issued only grows. Removing the entity later does not lower it, so its ID still counts as
  // issued.
  if (id > list.last_issued) list.last_issued = id;
  return true;
}

void WorldBookkeeping::RemoveEntityID(Entity* entity) {
  const uint64_t id = entity->GetID();
  SpinGuard guard(spin_);
  IdList& list = id_lists_[id >> kIdListShift];
  bool found = false;
  const uint32_t place = FindInList(list, id, &found);
  // The pointer is compared as well: an entity that AddEntityID refused for a duplicate ID must
  // not remove the entity that holds the ID.
  if (found && list.entities[place] == entity) list.entities.RemoveAt(place);
}

Entity* WorldBookkeeping::FindEntityByID(uint64_t id) {
  SpinGuard guard(spin_);
  const IdList& list = id_lists_[id >> kIdListShift];
  bool found = false;
  const uint32_t place = FindInList(list, id, &found);
  return found ? list.entities[place] : nullptr;
}

bool WorldBookkeeping::IsEntityIDIssued(uint64_t id) const {
  // The comparison stays within one list, since the top bits choose it. With 5 as the last ID of
  // list 0, ID 3 counts as issued even if no entity ever had it.
  return id <= id_lists_[id >> kIdListShift].last_issued;
}

uint64_t WorldBookkeeping::TakeFreshID() {
  // The modulo keeps the index inside the array: a current_id_counter of 9 uses counter 1.
  return ++id_counters[current_id_counter % kIdListCount];
}

// --- Making and initialising entities -------------------------------------------

void WorldBookkeeping::InitEntities(const GenericArray<Entity*>& entities,
                                    EntityInitProgress* progress) {
  LogScope* world_scope = LogScope::PushRefString(WORLD, "InitEntities", name_, 0);
  const uint32_t count = entities.Count();
  // Progress is reported on every (step + 1)th entity. For 250 entities step is 2, so entities 3,
  // 6, 9 and so on report, 83 times in all; below 100 entities step is 0 and each one reports.
  const uint32_t step = static_cast<uint32_t>(std::floor(static_cast<double>(count) * 0.01));
  uint32_t running = 0;
  // INIT handlers may change the list (the creator's own) and delete any
  // entity of it: the walk goes over the entities as they were handed over,
  // each held until the end (a deleted one then gets no INIT).
  GenericArray<Entity*> held(entities);
  // All holds are taken before the first INIT goes out, since a handler may delete an entity whose
  // turn is still to come.
  for (Entity* entity : held) entity->AddHold();
  for (uint32_t i = 0; i < count; ++i) {
    Entity* entity = held[i];
    if (progress != nullptr && ++running > step) {
      running = 0;
      progress->SetProgress(static_cast<float>(i + 1) / static_cast<float>(count));
      progress->Refresh();
    }
    LogScope* scope = LogScope::PushEntity(ENTITY, "Init", entity, 0);
    entity->SendEvent(EntityEvents::INIT);
    // Cleared after the event, so that a move made by an INIT handler does not stay marked as a
    // change.
    entity->ClearFlags(Entity::TRANSFORM_CHANGED, false);
    // Pops only what was pushed: a null scope means there is nothing of this call to take off.
    if (scope != nullptr) LogScope::Pop();
  }
  for (Entity* entity : held) entity->EndHold();
  if (world_scope != nullptr) LogScope::Pop();
}

uint32_t WorldBookkeeping::CreateEntities(EntitySpawnHandler& creator, BaseContainer* source,
                                          const EntityTransform& world_transform,
                                          const EntityTransform& local_transform,
                                          BaseContainer* owning_source, Entity* parent) {
  // A creator or factory may call CreateEntities again while a tree is being expanded. The outer
  // path stays in expanding_ during that call, so the check for self-containing sources covers it
  // too.
  const uint32_t depth = expanding_.Count();
  const uint32_t made =
      CreateEntitiesBelow(creator, source, world_transform, local_transform, owning_source, parent);
  // A call that began inside another one leaves that one's path as it was.
  while (expanding_.Count() > depth) expanding_.PopBack();
  return made;
}

uint32_t WorldBookkeeping::CreateEntitiesBelow(EntitySpawnHandler& creator, BaseContainer* source,
                                               const EntityTransform& world_transform,
                                               const EntityTransform& local_transform,
                                               BaseContainer* owning_source, Entity* parent) {
  // 1. Classify the source for the creator.
  BaseContainer* owner = source->FindOwningResource();
  const bool owned = IsEntitySource(owner);
  bool found = owned;
  if (!owned) found = IsEntitySource(source->FindInstanceRoot());
  auto* entity_source = ItemCast<EntitySource>(source);
  const bool is_instance_root =
      !owned && entity_source != nullptr && source->FindInstanceRoot() == source;
  // Has to be worked out before the self-link is cleared below. The link works once: when an
  // unowned source is used again without a new link, not_own_instance is true.
  const bool not_own_instance =
      !owned && (entity_source == nullptr || entity_source->instanceLink != entity_source);
  if (entity_source != nullptr && entity_source->instanceLink == entity_source) {
    entity_source->instanceLink = nullptr;
  }

  // 2. Ask the creator.
  EntitySpawnDecision decision;
  // Preset to the source itself; the creator may put another one in its place, and null falls back
  // to the source.
  decision.source = source;
  creator.Decide(decision, source, owning_source, found, is_instance_root, not_own_instance);
  // With descend alone the walk goes on without an entity, and the children are attached to the
  // parent passed in.
  if (!decision.create && !decision.descend) return 0;
  BaseContainer* decided = decision.source != nullptr ? decision.source : source;

  // 3. The ID.
  uint64_t id = decided->GetDataWord();
  // A source keeps its data word as ID unless the creator wants fresh ones. Even then, a source
  // the creator substituted, or an unowned one without the self-link, keeps its own.
  if (creator.fresh_ids && !not_own_instance && decided == source) id = TakeFreshID();

  // 4. The entity.
  uint32_t made = 0;
  Entity* entity = nullptr;
  EntityTransform running = world_transform;
  if (decision.create && creator.factory != nullptr) {
    const EntitySpawnParams params{
        this, ItemCast<EntitySource>(decided), parent, id, &world_transform, &local_transform};
    entity = creator.factory->CreateEntity(params);
  }
  // The creator's handler and the children's creation may delete the entity.
  Entity::Hold entity_hold(entity);
  if (entity != nullptr) {
    ++made;
    // With a deferred handler the entity is handed over without an update here; otherwise only a
    // dirty transform of a living entity is brought up to date.
    if (deferred_init != 0 && deferred_init_handler != nullptr) {
      deferred_init_handler->Add(entity);
    } else if (!entity->IsDying() && (entity->GetFlags() & Entity::TRANSFORM_DIRTY) != 0) {
      entity->Update();
    }
    entity->ClearFlags(Entity::TRANSFORM_CHANGED, false);
    if (((entity->GetComponentMask() | entity->GetOwnEventMask()) & EntityEvents::INIT) != 0) {
      // Pushed before the children are made, so the list runs from parent to child and
      // InitEntities reaches a parent first.
      creator.init_entities.Push(entity);
    }
    creator.OnEntityCreated(decided, entity);
    // Read after OnEntityCreated, so that a move made there carries over to the children. Without
    // an entity the children are placed from world_transform.
    running = entity->GetWorldTransform();
  }

  // 5. The children of the nearest source in the ancestor chain that has any.
  if (!decision.descend) return made;
  BaseContainer* holder = EntitySource::FindChildrenHolder(decided);
  if (holder == nullptr) return made;
  // Compares with the open path only, not with everything expanded so far. With A open and B open
  // inside it, a child whose holder is A stops here, while two siblings that share a holder both
  // expand, because the first is popped before the second starts.
  for (BaseContainer* open : expanding_) {
    if (open == holder) {
      LogPrintf(ERROR, ENTITY,
                "Entity source '%s' contains an instance of itself: its children are skipped",
                PathText(holder));
      return made;
    }
  }
  expanding_.Push(holder);
  // Keeps the holder, and with it the children list referenced below, alive while creator code
  // runs.
  RefPtr<BaseContainer> hold(holder);
  Entity* child_parent = entity != nullptr ? entity : parent;
  const GenericArray<BaseContainer*>& children = *holder->GetChildren();
  // Count() is read anew each round because the list may change during the creation of a child.
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // Held: what the creation below runs may drop the source from its holder.
    RefPtr<BaseContainer> child(children[i]);
    // A child whose class is no EntityClass keeps the identity and so lands exactly on its
    // parent's transform.
    EntityTransform local = EntityTransform::Identity();
    if (auto* child_class = ItemCast<EntityClass>(child->GetClass())) {
      child_class->GetChildTransform(this, child.Get(), true, local);
    }
    const EntityTransform world = EntityTransform::Multiply(running, local);
    made += CreateEntitiesBelow(creator, child.Get(), world, local, decided, child_parent);
  }
  expanding_.PopBack();
  return made;
}

// --- Cameras ----------------------------------------------------------------------

WorldCamera* WorldBookkeeping::GetCamera(int32_t slot) {
  // A slot outside 0 to 7 reads as an empty one, which also covers a current_camera that is out of
  // range.
  if (slot < 0 || static_cast<uint32_t>(slot) >= kCameraSlotCount) return nullptr;
  const CameraSlot& camera = cameras_[slot];
  return camera.in_use ? camera.camera : nullptr;
}

void WorldBookkeeping::SetCamera(int32_t slot, WorldCamera* camera) {
  if (slot < 0 || static_cast<uint32_t>(slot) >= kCameraSlotCount) return;
  // Stores the bare pointer; nothing here deletes the camera that was in the slot.
  cameras_[slot].camera = camera;
  cameras_[slot].in_use = camera != nullptr;
}

Vector3 WorldBookkeeping::ProjectWorldToScreen(const Vector3& position, float width, float height,
                                               int32_t camera) {
  const WorldCamera* view = GetCamera(camera == -1 ? current_camera : camera);
  // The height is tested because the aspect ratio divides by it: 1920 by 1080 gives about 1.78.
  if (view == nullptr || !view->HasView() || height == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  Matrix44 view_projection;
  Camera::GetViewProjection(view->projection, view_projection, width / height, false);
  Vector3 out;
  Camera::WorldToScreen(out, view->transform, view_projection, 0.0f, 0.0f, width, height, position);
  return out;
}

Vector3 WorldBookkeeping::ProjectScreenToWorld(float x, float y, float width, float height,
                                               Vector3& direction, int32_t camera) {
  const WorldCamera* view = GetCamera(camera == -1 ? current_camera : camera);
  // Zeroed before the early return, so that the caller never reads an old direction.
  direction = Vector3{0.0f, 0.0f, 0.0f};
  if (view == nullptr || !view->HasView() || height == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  Matrix44 projection;
  Camera::GetViewProjection(view->projection, projection, width / height, false);
  Vector3 origin;
  Camera::ScreenToWorld(view->transform, projection, view->projection.projectionKind,
                        view->projection.tanUp, view->projection.tanDown, width, height, x, y,
                        origin, direction);
  return origin;
}

// --- Iteration ----------------------------------------------------------------------

void WorldEntityIterator::Begin(WorldBookkeeping& world) {
  world_ = &world;
  stack_.Clear();
  last_root_ = nullptr;
  // One past the last root: the walk counts down, and the call of Next below makes the first step.
  root_index_ = world.GetEventRegistry().GetCount();
  Next();
}

// Drops the current entity, then those on top of the stack that are dying. The stack holds bare
// pointers and IsDying reads through them, so an entity on it must not be freed before the walk
// has passed it.
void WorldEntityIterator::Next() {
  if (!stack_.IsEmpty()) stack_.PopBack();
  while (!stack_.IsEmpty() && stack_.Back()->IsDying()) stack_.PopBack();
  if (!stack_.IsEmpty()) return;
  // A registered root whose subtree needs nothing any more yields nothing:
  // go on with the next root rather than end the walk there.
  WorldEntityRegistry& registry = world_->GetEventRegistry();
  while (stack_.IsEmpty()) {
    // The index may be stale after a handler ran, so it is derived again from the address. With
    // roots A, B and C in address order and C just visited, it becomes 2 and B is next; had B been
    // dropped meanwhile, it becomes 1 and A is next. Each root lies below the last one, so the
    // walk ends.
    if (last_root_ != nullptr) root_index_ = registry.CountBelow(last_root_);
    if (root_index_ == 0) return;
    --root_index_;
    // If the registry shrank since the index was taken, the entry has a null root, which
    // PushSubtree ignores.
    const WorldEntityRegistry::Entry entry = registry.GetEntry(root_index_);
    last_root_ = entry.root;
    PushSubtree(entry.root);
  }
}

// Pushes an entity before its children, and the stack is read from its end, so E with the children
// X and Y is visited as Y, X, E. A dying entity leaves out its whole subtree.
void WorldEntityIterator::PushSubtree(Entity* entity) {
  if (entity == nullptr || entity->IsDying()) return;
  if (entity->NeedsFrameEvents()) stack_.Push(entity);
  for (Entity* child = entity->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    PushSubtree(child);
  }
}

}  // namespace tsr
