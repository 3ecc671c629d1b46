/*
 * Moves a body's shapes into the compound shape of a body above it in the entity hierarchy, and
 * takes them out again. Each operation walks upwards for as long as the body just handled is
 * itself merged, so that every compound on the way holds a current entry for the body below it. An
 * entry is keyed by the lower body's collision object. The flags in a body's record carry both the
 * merged mark that steers the walk and the simulation state to restore at a split. With
 * shapes_only set, only the compounds change.
 */
#include "physics/bodies/merged_physics.h"

#include <btBulletDynamicsCommon.h>

#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/compound_shape.h"
#include "physics/world/physics_world.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// The two top bits of the 16-bit flags keep the simulation state of a merged body: state 2 is
// stored as 2 << 14 = 0x8000, and masking and shifting back gives 2.
constexpr uint16_t kStateBits = 0xC000;
constexpr int kStateShift = 14;

BulletDynamicComponent* DynamicBodyOf(const Entity* entity) {
  return entity != nullptr ? ItemCast<BulletDynamicComponent>(entity->GetPhysics()) : nullptr;
}

BulletComponent* BodyOf(const Entity* entity) {
  return entity != nullptr ? ItemCast<BulletComponent>(entity->GetPhysics()) : nullptr;
}

// The body's shape when it is an engine compound, else null.
btCollisionShape* CompoundOf(const BulletComponent* body) {
  btCollisionShape* shape = body->GetBody()->getCollisionShape();
  return IsCompoundShape(shape) ? shape : nullptr;
}

// The inverse of the ancestor's transform times the child's. With no rotation, an ancestor at x =
// 10 and a child at x = 12 give an offset of 2.
btTransform RelativeBodyTransform(const BulletComponent& ancestor, const BulletComponent& child) {
  return ancestor.GetBody()->getWorldTransform().inverseTimes(child.GetBody()->getWorldTransform());
}

// `top` must be the entity that owns `target`, since the entry's transform is taken relative to
// the body of `top`. False means that the target has no compound or `top` has no body, and nothing
// was added.
bool AddOrRefresh(BulletComponent& target, const Entity* top, const BulletComponent& key) {
  btCollisionShape* compound = CompoundOf(&target);
  const BulletComponent* top_body = BodyOf(top);
  if (compound == nullptr || top_body == nullptr) return false;
  return AddOrRefreshMergedBody(compound, key.GetBody(), RelativeBodyTransform(*top_body, key),
                                key.GetBody()->getCollisionShape(), key.GetBodyRecord().layer_mask);
}

// Returns a copy, so the text handed to the log stays valid until the whole log call has ended.
std::string NameOf(const Entity* entity) {
  const DynStringBase name = entity != nullptr ? entity->GetName() : DynStringBase();
  return name.c_str() != nullptr ? name.c_str() : "";
}

}  // namespace

// Looks one level up only: a parent without a dynamic body ends the chain, even if an entity
// higher up has one.
Entity* GetMergeParentEntity(const Entity* entity) {
  Entity* parent = entity != nullptr ? entity->GetParent() : nullptr;
  return DynamicBodyOf(parent) != nullptr ? parent : nullptr;
}

// Gives the identity when either entity has no body.
Matrix34 MergedChildTransform(const Entity* ancestor, const Entity* child) {
  Matrix34 out;
  out.SetIdentity();
  const BulletComponent* a = BodyOf(ancestor);
  const BulletComponent* c = BodyOf(child);
  if (a != nullptr && c != nullptr) FromBullet(RelativeBodyTransform(*a, *c), out);
  return out;
}

bool BulletDynamicComponent::IsMerged() const {
  return (record_.flags & PhysicsBodyRecord::kMerged) != 0;
}

bool BulletDynamicComponent::HasMergedChildren() const {
  return HasMergedBodies(CompoundOf(this));
}

bool BulletDynamicComponent::HasCompoundShape() const {
  return CompoundOf(this) != nullptr;
}

// A body without a compound keeps its own mask, and an unchanged mask returns early, which spares
// the broadphase work.
void BulletDynamicComponent::RefreshMergedLayers() {
  const btCollisionShape* compound = CompoundOf(this);
  if (compound == nullptr) return;
  const uint32_t mask = GetCombinedChildMask(compound);
  if (mask == record_.layer_mask) return;
  record_.layer_mask = mask;
  RefreshBroadphase();
}

Entity* BulletDynamicComponent::MergeChild(Entity* child, bool shapes_only) {
  BulletComponent* child_body = BodyOf(child);
  if (child_body == nullptr || child_body == this || CompoundOf(this) == nullptr) return nullptr;
  const bool merged = (child_body->GetBodyRecord().flags & PhysicsBodyRecord::kMerged) != 0;
  if (merged && !shapes_only) {
    LogPrintf(ERROR, PHYSICS,
              "Trying to merge physics to '%s' from '%s' which has already been merged to "
              "different entity!",
              NameOf(record_.owner).c_str(), NameOf(child).c_str());
    return nullptr;
  }
  // Up the chain: each ancestor's compound takes (or refreshes) the entry of the body below.
  const BulletComponent* key = child_body;
  // `top` and `target` move up together, so that `top` is the owner of `target` at each pass.
  Entity* top = record_.owner;
  BulletDynamicComponent* target = this;
  for (;;) {
    if (!AddOrRefresh(*target, top, *key)) return nullptr;
    target->SyncSolverShape(true);
    Entity* above = GetMergeParentEntity(top);
    // A dynamic parent is not enough to go on; the target must be merged into it. For C merged
    // into B, itself merged into A, the first pass puts C into B, the second refreshes B in A, and
    // A, merged into none, ends the loop.
    if (above == nullptr || !target->IsMerged()) break;
    key = target;
    target = DynamicBodyOf(above);
    top = above;
  }
  // An already merged child gets this far only with shapes_only, so its stored state is not
  // overwritten.
  if (shapes_only) return top;
  DynamicBodyOf(top)->RefreshMergedLayers();
  // Read before the child leaves the world and stops being dynamic, because this is the state the
  // split has to bring back.
  const SimulationState state = child_body->GetSimulationState();
  PhysicsWorld* world = GetWorld();
  if (world != nullptr && world->Contains(child_body->GetBody())) {
    PhysicsWorldLock::Scoped guard(world->GetLock());
    world->RemoveObject(child_body->GetBody());
  }
  if (auto* dynamic = ItemCast<BulletDynamicComponent>(child_body)) {
    if (dynamic->MakeDynamic(false)) dynamic->StopBody();
  }
  // The state is combined with OR, which needs both state bits clear beforehand; SplitBody clears
  // them after an earlier merge.
  child_body->SetBodyFlags(static_cast<uint16_t>(child_body->GetBodyRecord().flags |
                                                 PhysicsBodyRecord::kMerged |
                                                 (static_cast<uint16_t>(state) << kStateShift)));
  return top;
}

void BulletDynamicComponent::SplitChild(Entity* child, bool shapes_only) {
  if (BulletComponent* child_body = BodyOf(child)) SplitBody(child_body, shapes_only);
}

void BulletDynamicComponent::SplitBody(BulletComponent* child_body, bool shapes_only) {
  btCollisionShape* compound = CompoundOf(this);
  // When the compound held no entry for the child, nothing else is touched, the child's flags
  // included.
  if (compound == nullptr || !RemoveMergedBody(compound, child_body->GetBody())) return;
  SyncSolverShape(true);
  // The ancestors above hold this body's entry, which held the child's shapes: refresh it, or
  // they keep shapes that dangle once the child goes.
  BulletDynamicComponent* below = this;
  Entity* owner = record_.owner;
  BulletDynamicComponent* top = this;
  while (below->IsMerged()) {
    Entity* above = GetMergeParentEntity(owner);
    BulletDynamicComponent* target = DynamicBodyOf(above);
    if (target == nullptr) break;
    AddOrRefresh(*target, above, *below);
    target->SyncSolverShape(true);
    below = target;
    owner = above;
    top = target;
  }
  if (shapes_only) return;
  // Done once at the top, after the entries below are refreshed, because the combined mask is
  // computed from them.
  top->RefreshMergedLayers();
  const auto state =
      static_cast<SimulationState>((child_body->GetBodyRecord().flags & kStateBits) >> kStateShift);
  // Keeps the low thirteen bits, so the stored state is wiped here and has to be read first.
  child_body->SetBodyFlags(static_cast<uint16_t>(child_body->GetBodyRecord().flags & 0x1FFF));
  // The base's state change: the dynamic one would merge the child again.
  child_body->BulletComponent::ChangeSimulationState(state);
  if (auto* dynamic = ItemCast<BulletDynamicComponent>(child_body)) {
    // Only a body whose restored state is kDynamic joins the moving bodies again.
    if (dynamic->MakeDynamic(state == SimulationState::kDynamic)) dynamic->StopBody();
  }
}

void BulletDynamicComponent::UpdateMergedChildTransforms() {
  RefreshMergedEntries(*this);
}

BulletDynamicComponent* BulletDynamicComponent::RefreshMergedEntries(const BulletComponent& body) {
  // Every ancestor's entry for the body below is placed anew, up the chain.
  const BulletComponent* key = &body;
  Entity* owner = body.GetOwnerEntity();
  BulletDynamicComponent* top = nullptr;
  // Tests the body just placed, not the one above it, so a body that is not merged gives null at
  // once.
  while ((key->GetBodyRecord().flags & PhysicsBodyRecord::kMerged) != 0) {
    Entity* above = GetMergeParentEntity(owner);
    BulletDynamicComponent* target = DynamicBodyOf(above);
    if (target == nullptr) break;
    AddOrRefresh(*target, above, *key);
    target->SyncSolverShape(true);
    top = target;
    key = target;
    owner = above;
  }
  return top;
}

}  // namespace tsr
