#pragma once
// Entity: the scene object of a world. It is a script-managed object, a typed
// item and the container of its ordinary components; besides them it has three
// fixed slots (visual, hierarchy, physics), a world transform with a uniform
// scale, a place in a parent-child tree, a name, an ID, the prefab data it was
// made from and the world that owns it.
//
// World transforms are recomputed lazily: every change marks the entity and
// its ancestors TRANSFORM_DIRTY, and Update recomputes the dirty subtrees of
// the root top-down. The transforms, bounds and the pass's flag bits sit in
// the entity's slot of the transform store, so that trees that need nothing
// but the arithmetic are swept over compact arrays instead of walked.

#include <cstdint>
#include <memory>

#include "entity_runtime/components/entity_component_container.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity_flag_word.h"
#include "entity_runtime/entities/entity_transform.h"
#include "entity_runtime/entities/transform_store.h"
#include "script/instances/instance.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"
#include "system/log/log_subject.h"
#include "system/math/math_types.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class BaseContainer;
class BaseTrace;
class EntityHierarchyComponent;
class EntityComponentPrefabData;
class EntityPhysics;
class EntityPrefabData;
class EntitySource;
class EntityVisual;
class EntityVisualData;
class EntityVisualObject;
class EntityWorld;
struct EntitySpawnParams;

// LogSubject comes after the script-managed part, which must stay the first base.
class Entity : public ManagedNativeInstance,
               public BaseItem,
               public EntityComponentContainer,
               public LogSubject,
               private CDisableCopy {
  TSR_TYPED_ITEM(Entity, BaseItem);

 public:
  // The public bits carry the names of the script enum "EntityFlags".
  static constexpr uint32_t VISIBLE = 0x1;
  static constexpr uint32_t TRACEABLE = 0x2;
  static constexpr uint32_t NO_LINK = 0x20;
  static constexpr uint32_t FEATURE = 0x40;
  static constexpr uint32_t SET_RENDERED = 0x80;
  static constexpr uint32_t ACTIVE = 0x200;
  static constexpr uint32_t STATIC = 0x400;
  static constexpr uint32_t USER1 = 0x2000;
  static constexpr uint32_t USER2 = 0x4000;
  static constexpr uint32_t USER3 = 0x8000;
  static constexpr uint32_t USER4 = 0x10000;
  static constexpr uint32_t USER5 = 0x20000;
  static constexpr uint32_t NO_TREE = 0x40000;
  static constexpr uint32_t RELATIVE_Y = 0x80000;
  static constexpr uint32_t EDITOR_ONLY = 0x100000;
  static constexpr uint32_t DISABLED = 0x200000;
  static constexpr uint32_t PROXY = 0x400000;
  static constexpr uint32_t UPDATE_LINK = 0x800000;
  // Internal bits.
  static constexpr uint32_t TRANSFORM_CHANGED = 0x800;
  static constexpr uint32_t EVENTS_REGISTERED = 0x2000000;
  static constexpr uint32_t HAS_PROXY_CHILDREN = 0x4000000;
  static constexpr uint32_t SCALED = 0x8000000;
  static constexpr uint32_t BOUNDS_RESET = 0x10000000;
  static constexpr uint32_t TRANSFORM_DIRTY = 0x20000000;
  static constexpr uint32_t DESTROYING = 0x40000000;  // set by the world
  static constexpr uint32_t DELETED = 0x80000000;     // Delete has run
  // Flags whose change moves the entity in the world's spatial index.
  static constexpr uint32_t kRelinkFlags = NO_LINK | FEATURE | STATIC;
  // What the update pass clears once the entity is up to date.
  static constexpr uint32_t kUpdatedMask = ~(TRANSFORM_DIRTY | BOUNDS_RESET | UPDATE_LINK);
  // The result of an update pass that ran.
  static constexpr uint32_t kUpdated = TRANSFORM_DIRTY;

  // A new entity's transform and world link are still to be computed. With a
  // source, its values go into the script members.
  explicit Entity(BaseContainer* source = nullptr);
  ~Entity() override;
  // Instance memory: the main script VM's allocator while one exists, else the engine heap;
  // each block goes back to where it came from.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  // --- Lifetime -------------------------------------------------------------
  // Keeps the entity in memory while a call that can run a handler or script
  // works on it: a Delete meanwhile only marks it, and the last hold to end
  // destroys it. Every path that calls out holds the entities it walks.
  class Hold {
   public:
    explicit Hold(Entity* entity) : entity_(entity) {
      if (entity_ != nullptr) entity_->AddHold();
    }
    ~Hold() {
      if (entity_ != nullptr) entity_->EndHold();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    Entity* entity_;
  };

  // The two halves of a Hold, for walks that hold a whole list at once.
  void AddHold() { ++holds_; }
  // May destroy the entity.
  void EndHold();

  // Deletes the entity: detaches it, unregisters it, then queues it in its
  // world or, without one, destroys it (once the last hold on it ends when a
  // handler deletes it). Also the last release of its count.
  void Delete() override;
  // Destroys the components, frees the children (they become roots), leaves
  // the parent and drops the physics, the visual, the flags and the prefab data.
  virtual void DestroyComponentsAndChildren();
  // The script instance's bytes and every component's estimate.
  virtual uint32_t GetMemorySize() const;
  // Tells every ordinary component it is detached.
  virtual void OnDelete();
  // Makes the components from the spawn record's source: the prefab's shared
  // data, or a private prefab base's (entity_from_source.cc).
  virtual void InitFromSource(const EntitySpawnParams& params);
  // One component per entry of the prefab data, then the masks.
  void CreateComponents(EntityPrefabData* prefab_data, const EntitySpawnParams& params);
  // The component data whose script class is `type` or derives from it.
  EntityComponentPrefabData* FindComponentData(const Class* type) const;

  uint32_t GetFlags() const { return flags_; }
  // The entity's slot in TransformStore::ForEntities(), kept for life.
  TransformStore::Slot GetTransformSlot() const { return flags_.Slot(); }
  bool IsDeleted() const { return (flags_.Own() & DELETED) != 0; }
  // A dying entity gets no events and sends no notifications.
  bool IsDying() const { return (flags_.Own() & (DESTROYING | DELETED)) != 0; }

  // --- Name, ID, world, prefab ----------------------------------------------
  DynStringBase GetName() const { return name_; }
  // Renames; with a world the world's name map follows.
  void SetName(const char* text);
  // Stores the name text alone; the world calls it inside RenameEntity.
  void StoreName(const char* text) { name_ = text; }
  uint64_t GetID() const { return id_; }
  void SetID(uint64_t id) { id_ = id; }
  // Log scopes describe the entity as DescribeEntity does.
  DynStringBase DescribeForLog() const override;
  EntityWorld* GetWorld() const { return world_; }
  void SetWorld(EntityWorld* world) { world_ = world; }
  // The world's spatial index entry; written by the world, only tested here.
  void* GetLink() const { return link_; }
  void SetLink(void* link) { link_ = link; }
  void SetPrefabData(EntityPrefabData* data);
  EntityPrefabData* GetPrefabData() const { return prefab_data_.Get(); }
  // The prefab data's entity source, or null.
  EntitySource* GetPrefabSource() const;

  // --- Fixed component slots ------------------------------------------------
  // The visual and physics libraries fill the visual and physics slots in
  // (components/entity_visual.h, components/entity_physics.h).
  //
  // Replaces the visual component; returns the new one (the old one when the
  // same object and data are asked for again).
  EntityVisual* SetVObject(EntityVisualObject* object, EntityVisualData* data, uint32_t extra);
  // The mesh the visual component shows; null for any other visual.
  EntityVisualObject* GetVObject() const;
  // The component in the visual slot, or null.
  EntityVisual* GetVisualComponent() const { return visual_; }
  // The colour visuals that follow their entity's tint take (packed 0xAARRGGBB); white for an
  // entity that keeps none.
  virtual uint32_t GetColor() const { return 0xFFFFFFFFu; }
  // Takes ownership of the component.
  void SetPhysics(EntityPhysics* component);
  // Empties the physics slot and hands its component to the caller (a ragdoll that stops
  // being the entity's physics stays on as an ordinary component).
  EntityPhysics* TakePhysics();
  EntityPhysics* GetPhysics() const { return physics_; }
  EntityHierarchyComponent* GetHierarchy() const { return hierarchy_; }

  // --- Container overrides ----------------------------------------------------
  // A hierarchy component goes to its slot instead of the array.
  void AddComponent(EntityComponent* component) override;
  void RemoveComponent(EntityComponent* component) override;
  EntityComponentIterator FindComponents(uint64_t type_key) override;
  BaseItem* FindComponent(uint64_t type_key) override;
  BaseItem* GetFixedSlot(uint32_t index) override;
  void OnSpecialComponentChanged(Entity* entity, BaseItem* old_component,
                                 BaseItem* new_component) override;
  void SetVisible(bool visible) override;
  void SetTraceable(bool traceable) override;
  void ClearLinkAndPhysicsEvents(uint32_t a, uint32_t b) override;
  bool IsVisible() const override;
  void GetLocalBounds(Aabb& box) const override;
  bool IsDynamic() const override;
  Matrix34 GetAttachTransform(const Matrix34& transform) const override;
  bool TraceVisualMesh(const Vector3& start, const Vector3& end, bool& tested, float& distance,
                       const SharedItem*& surface) override;

  // --- Events ----------------------------------------------------------------
  // Nothing (0) when the event shares no bit with the component or own mask.
  template <class Payload>
  int SendEvent(const Payload& payload) {
    // Most entities want few events: refuse here, before any call.
    if ((Payload::kEvent & (component_mask_ | own_event_mask_)) == 0) return 0;
    if constexpr (requires { payload.time_slice; }) {
      // The per-frame events carry one float: no argument record to fill.
      DispatchTimeSlice(Payload::kEvent, static_cast<float>(payload.time_slice));
      return 0;
    } else {
      return SendEventArgs(Payload::kEvent, payload.Args());
    }
  }
  // Events without values, and the free ones (USER3 to USER5 and others) with
  // an optional datum for their handlers.
  int SendEvent(uint32_t event, const void* data = nullptr);
  int SendEventArgs(uint32_t event, const EntityEventArgs& args);
  void DispatchEvent(uint32_t event, const EntityEventArgs& args);
  // DispatchEvent for the events whose one value is a time slice.
  void DispatchTimeSlice(uint32_t event, float time_slice);
  // The typed operation of a per-frame event; false for any other event.
  bool DeliverTimeSlice(uint32_t event, float time_slice);

  // Own mask |= bits; returns the new own mask.
  uint32_t SetEventMask(uint32_t bits);
  // Own mask &= ~bits; returns the bits that were set.
  uint32_t ClearEventMask(uint32_t bits);
  // Recomputes the children masks of the subtree; component | own | children.
  uint32_t ComputeEventMask();
  // Keeps the physics body and the world's event registry in step with a
  // change of the own mask (or of the components).
  void OnEventMaskChanged(uint32_t old_own_mask);
  uint32_t GetChildrenMask() const { return children_mask_; }
  void SetChildrenMask(uint32_t mask) { children_mask_ = mask; }
  // The entity itself needs per-frame work: ACTIVE or a per-frame event bit.
  bool NeedsFrameEvents() const;
  // A descendant (not the entity) needs per-frame work.
  bool SubtreeNeedsFrameEvents() const;
  // The entity or a descendant outside `except`'s subtree needs it; false for
  // `except` itself.
  bool SubtreeNeedsFrameEventsExcept(const Entity* except) const;

  // --- Hierarchy ---------------------------------------------------------------
  // Attaches `child` (refused when it is this entity or one of its ancestors).
  bool AddChild(Entity* child, int32_t pivot, bool auto_transform,
                const EntityTransform* local_transform, bool merge_physics);
  bool RemoveChild(Entity* child, bool keep_transform);
  Entity* GetParent() const { return parent_; }
  Entity* GetFirstChild() const { return first_child_; }
  Entity* GetNextSibling() const;
  Entity* GetRootParent();
  bool IsAttachedWithAutoTransform() const;

  uint32_t SetFlags(uint32_t bits, bool recursive);
  uint32_t ClearFlags(uint32_t bits, bool recursive);
  void SetClearFlagsRecursive(uint32_t set_bits, uint32_t clear_bits);
  // Inline: the world marks many entities a frame.
  void MarkTransformDirty(uint32_t extra_flags, bool with_descendants) {
    if (extra_flags != 0) flags_ |= extra_flags;
    Transforms().MarkDirtyAt(flags_.Position(), with_descendants);
  }
  void MarkDescendants(uint32_t bits);
  bool MarkChildrenAtPivotDirty(int32_t pivot);

  // The update pass from the root of this entity: 0 when refused, else kUpdated.
  uint32_t Update();
  uint32_t UpdateChildTransforms(const EntityTransform& parent_transform,
                                 const Vector3& parent_origin, bool inner);
  // Recomputes this entity's world transform from its auto-transform chain.
  void PropagateTransform(bool update_physics);
  bool AssignWorldTransform(const EntityTransform& transform, bool update_physics);
  // Stays valid across entity creation; an update pass may move it.
  const EntityTransform& GetWorldTransform() const {
    return Transforms().WorldAt(flags_.Position());
  }

  Aabb GetWorldBounds() const;
  bool UpdateBounds();
  const Aabb& GetBounds() const { return Transforms().BoundsAt(flags_.Position()); }

  // --- Transform setters (relative to the parent for attached children) --------
  void SetLocalTransform(const EntityTransform& transform);
  bool SetWorldTransform(const EntityTransform& transform, bool update_physics);
  bool SetWorldTransformFromMatrix(const Matrix34& matrix, bool update_physics);
  void SetWorldTransformScaled(const Matrix34& matrix, float scale);
  virtual bool SetOrigin(const Vector3& point, uint32_t a = 0, uint32_t b = 0);
  bool SetAngles(float yaw, float pitch, float roll);
  // Refuses scales that are not finite or not above 0.
  void SetScale(float scale);
  Vector3 GetAngles() const;
  float GetYaw() const;
  float GetPitch() const;
  float GetRoll() const;
  Vector3 GetLocalAngles() const;
  virtual const Vector3* GetOriginPtr() const { return &GetWorldTransform().matrix.position; }
  // Called after every change of the world transform.
  virtual void OnTransformChanged(const EntityTransform& world) {}

  // --- Physics merging and traces ------------------------------------------------
  void MergePhysics(Entity* child, const EntityTransform* transform);
  void SplitPhysics(Entity* child);
  virtual bool TraceAgainst(BaseTrace& trace, uint32_t extra);

 protected:
  EntityFlagWord flags_{TransformStore::ForEntities().Allocate(this),
                        TRANSFORM_DIRTY | UPDATE_LINK};

 private:
  friend class EntityHierarchyComponent;
  friend void EntityMoved(Entity* entity, uint32_t pos);

  static TransformStore& Transforms() { return TransformStore::ForEntities(); }
  EntityTransform& WorldRef() { return Transforms().WorldAt(flags_.Position()); }
  // Sets the parent link here and in the store.
  void LinkParent(Entity* parent);
  // Tells the store whether this entity needs the walk rather than the sweep.
  void RefreshWalkNeed();
  // The spatial index entry after the pass moved or rebounded the entity.
  void RenewLink();
  // Recomputes the tree of `root` entity by entity.
  uint32_t WalkTree(Entity* root);
  // Marks the parent and its ancestors dirty up to the first that is.
  void MarkAncestorsDirty();
  // The entity, its ancestors up to the first dirty one, and every descendant.
  void MarkDirtyAround();
  // SCALED from the world transform's record.
  void UpdateScaledFlag();
  bool HasChild(const Entity* child) const;
  // This entity is `entity` or one of its descendants.
  bool IsInSubtreeOf(const Entity* entity) const;
  // Unlinks from the parent's child list; false when not in it.
  bool UnlinkFromParent(Entity* parent);
  void DestroyHierarchyComponent();
  // Destroys the ordinary components, last first, and frees the children
  // (they become dirty roots).
  void DestroyComponentsFreeChildren();
  // Leaves the parent's child list, if any, and drops the hierarchy
  // component, without notifications.
  void LeaveParentSilently();
  // The destruction that Delete runs for an entity without a world.
  void DestroyNow();

  // Holds in progress (see Hold); it fills the room the flags leave before
  // the pointers.
  uint32_t holds_ = 0;
  // What a pass reads of a root (its flags and slot, parent and world) sits
  // in one line as a rule. The parent is the hierarchy component's, kept
  // here: walks up the tree then read one entity per ancestor.
  Entity* parent_ = nullptr;
  EntityWorld* world_ = nullptr;
  EntityHierarchyComponent* hierarchy_ = nullptr;
  struct ChildLink {
    Entity* entity;
  };
  // The children as a compact array, oldest first (the sibling chain runs
  // newest first): the update pass and dirty marking walk it instead of
  // chasing each child's hierarchy component for the next sibling.
  GenericArray<ChildLink> children_;
  Entity* first_child_ = nullptr;
  EntityVisual* visual_ = nullptr;
  EntityPhysics* physics_ = nullptr;
  void* link_ = nullptr;
  uint32_t children_mask_ = 0;
  DynStringBase name_;
  RefPtr<EntityPrefabData> prefab_data_;
  uint64_t id_ = 0;
  // A Delete that came while the entity was held: the last hold destroys it.
  bool destroy_pending_ = false;
};

// The text log lines give the entity: ID, name or class, origin and prefab.
DynStringBase DescribeEntity(const Entity* entity);

// The event broadcast to engine handlers after a game break ends.
class AfterGameBreakEvent : public Event {
  TSR_TYPED_ITEM(AfterGameBreakEvent, Event);
};

// Run by the interpreter at each return (the VM's after-break hook): restarts the frame timers of
// a VM with a debugger attached and, when a game break has just ended on the thread it stopped,
// clears the pending break and broadcasts an AfterGameBreakEvent through the engine.
void DispatchAfterGameBreakEvent();

}  // namespace tsr
