// Placing an entity: world and local transforms, origin, angles and scale.
// Attached auto-transform children take the value into their local transform.
#include <cmath>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity.h"

namespace tsr {
namespace {

// Inline room for the chains of ordinary trees; deeper ones go to the heap.
constexpr uint32_t kInlineChain = 64;

// Entries 0 to 63 sit in the inline array and entry 64 is the heap's element 0. Inline slots are
// not initialized, so an index must stay below Count().
class EntityChain {
 public:
  void Push(Entity* entity) {
    if (count_ < kInlineChain) {
      inline_[count_] = entity;
    } else {
      heap_.Push(entity);
    }
    ++count_;
  }
  Entity* operator[](uint32_t i) const {
    return i < kInlineChain ? inline_[i] : heap_[i - kInlineChain];
  }
  uint32_t Count() const { return count_; }

 private:
  Entity* inline_[kInlineChain];
  GenericArray<Entity*> heap_;
  uint32_t count_ = 0;
};

// The parent's world transform composed with the child's pivot frame.
EntityTransform ParentFrame(const Entity* entity) {
  // The hierarchy and its parent are used unchecked; callers first make sure that
  // IsAttachedWithAutoTransform holds.
  const EntityHierarchyComponent* hierarchy = entity->GetHierarchy();
  return EntityTransform::Multiply(hierarchy->parent->GetWorldTransform(),
                                   hierarchy->GetPivotTransform(entity));
}

Matrix34 Inverse(const Matrix34& m) {
  Matrix34 out;
  Matrix34::Invert(m, out);
  return out;
}

}  // namespace

// False means the record already matched exactly, and then no flag, body or handler is touched. On
// true the dirty marking is still left to the caller.
bool Entity::AssignWorldTransform(const EntityTransform& transform, bool update_physics) {
  if (EntityTransform::AssignIfChanged(WorldRef(), transform)) return false;
  // Handlers get a copy: the one they are told about, whatever they create.
  const EntityTransform world = GetWorldTransform();
  UpdateScaledFlag();
  if (update_physics && physics_ != nullptr) physics_->SetTransform(world);
  flags_ |= TRANSFORM_CHANGED;
  OnTransformChanged(world);
  return true;
}

// Climbs to the first ancestor that does not follow a parent, then composes the local transforms
// back down to this entity. Only this entity's world transform is written, and the worlds of the
// entities in between are not read.
void Entity::PropagateTransform(bool update_physics) {
  EntityChain chain;
  Entity* current = this;
  chain.Push(current);
  while (current->IsAttachedWithAutoTransform()) {
    current = current->GetParent();
    chain.Push(current);
  }
  const uint32_t last = chain.Count() - 1;
  EntityTransform accumulator = chain[last]->GetWorldTransform();
  const Vector3 origin = accumulator.matrix.position;
  // The chain is composed around zero and the origin is added once at the end, which keeps small
  // offsets precise. Near 100000 a float moves in steps of about 0.008, so adding an offset of
  // 0.001 there at each level would lose it.
  accumulator.matrix.position = {0.0f, 0.0f, 0.0f};
  // Runs from last - 1 down to 0: with three entries it handles 1, then 0. An unattached entity
  // has last = 0, so the loop is skipped and its own world transform is used.
  for (uint32_t i = last; i-- > 0;) {
    Entity* entry = chain[i];
    accumulator =
        EntityTransform::Multiply(accumulator, entry->hierarchy_->GetResolvedLocalTransform(entry));
  }
  accumulator.matrix.position = accumulator.matrix.position + origin;
  if (AssignWorldTransform(accumulator, update_physics)) MarkDirtyAround();
}

void Entity::SetLocalTransform(const EntityTransform& transform) {
  // OnTransformChanged may delete the entity; the dirty marking follows it.
  Hold hold(this);
  if (IsAttachedWithAutoTransform()) {
    // An equal local transform ends the call without recomputing the world. For an entity that
    // does not follow a parent, the value is taken as its world transform below.
    if (!EntityTransform::AssignIfChanged(hierarchy_->LocalTransform(), transform)) {
      MarkTransformDirty(0, true);
      PropagateTransform(true);
    }
    return;
  }
  if (AssignWorldTransform(transform, true)) MarkDirtyAround();
}

// For an attached entity the requested world is turned into a local transform, and the world is
// then recomputed from it so that the two agree. The result is true even when nothing changed.
bool Entity::SetWorldTransform(const EntityTransform& transform, bool update_physics) {
  Hold hold(this);
  if (IsAttachedWithAutoTransform()) {
    Matrix34 local;
    // Undoes the parent frame from the left: with an unrotated, unscaled frame at x = 10, a world
    // x of 15 becomes a local x of 5.
    Matrix34::Multiply(local, Inverse(ParentFrame(this).matrix), transform.matrix);
    hierarchy_->LocalTransform() = EntityTransform::FromMatrixChecked(local);
    PropagateTransform(update_physics);
    return true;
  }
  if (AssignWorldTransform(transform, update_physics)) MarkDirtyAround();
  return true;
}

bool Entity::SetWorldTransformFromMatrix(const Matrix34& matrix, bool update_physics) {
  return SetWorldTransform(EntityTransform::FromMatrixChecked(matrix), update_physics);
}

// The matrix should come with unit axes, since the scale is multiplied into them: axes of length 2
// with scale 3 would end at length 6 while the record says 3. The local transform is not written,
// and the physics and dirty-marking calls of the other setters are not made here.
void Entity::SetWorldTransformScaled(const Matrix34& matrix, float scale) {
  EntityTransform record;
  record.matrix = matrix;
  if (scale != 1.0f) record.matrix.axes.Scale(scale);
  record.scale = scale;
  record.second_scale = -1.0f;
  if (EntityTransform::AssignIfChanged(WorldRef(), record)) return;
  flags_ &= ~SCALED;
  flags_ |= TRANSFORM_CHANGED | (scale != 1.0f ? SCALED : 0);
  OnTransformChanged(record);
}

bool Entity::SetOrigin(const Vector3& point, uint32_t a, uint32_t b) {
  const Vector3 current = GetWorldTransform().matrix.position;
  // False means the entity is already exactly at this point; the comparison has no tolerance.
  if (point.x == current.x && point.y == current.y && point.z == current.z) return false;
  Hold hold(this);
  if (IsAttachedWithAutoTransform()) {
    Matrix34 at_point;
    // Identity axes are enough, because only the position of the product is kept and the local
    // rotation and scale stay as they were.
    at_point.SetIdentity();
    at_point.position = point;
    Matrix34 local;
    Matrix34::Multiply(local, Inverse(ParentFrame(this).matrix), at_point);
    hierarchy_->LocalTransform().matrix.position = local.position;
    PropagateTransform(true);
    return true;
  }
  EntityTransform record = GetWorldTransform();
  record.matrix.position = point;
  if (!EntityTransform::AssignIfChanged(WorldRef(), record)) {
    UpdateScaledFlag();
    if (physics_ != nullptr) physics_->SetTransform(record);
    flags_ |= TRANSFORM_CHANGED;
    OnTransformChanged(record);
    MarkTransformDirty(0, true);
  }
  return true;
}

// False is returned only for a parented entity whose local axes already equal the new ones. With a
// parent but no auto_transform, the angles are stored locally and the world transform is not
// recomputed.
bool Entity::SetAngles(float yaw, float pitch, float roll) {
  Hold hold(this);
  if (hierarchy_ != nullptr && hierarchy_->parent != nullptr) {
    EntityTransform& local = hierarchy_->LocalTransform();
    Matrix33 axes;
    // The new axes are built with the stored scale, so a uniform scale survives the turn. Axes
    // that were not uniformly scaled become uniform, which is why the second scale is reset.
    axes.FromAnglesScaled(yaw, pitch, roll, local.scale);
    // This copy must be taken before the assignment below, because local refers to the stored
    // record itself.
    const Matrix33 old = local.matrix.axes;
    local.matrix.axes = axes;
    local.second_scale = -1.0f;
    const float* a = &axes.right.x;
    const float* o = &old.right.x;
    bool same = true;
    for (int i = 0; i < 9 && same; ++i) same = a[i] == o[i];
    if (same) return false;
    if (hierarchy_->auto_transform) PropagateTransform(true);
    return true;
  }
  EntityTransform record = GetWorldTransform();
  record.matrix.axes.FromAnglesScaled(yaw, pitch, roll, record.scale);
  record.second_scale = -1.0f;
  if (EntityTransform::AssignIfChanged(WorldRef(), record)) return true;
  UpdateScaledFlag();
  if (physics_ != nullptr) physics_->SetTransform(record);
  flags_ |= TRANSFORM_CHANGED;
  OnTransformChanged(record);
  MarkTransformDirty(0, true);
  return true;
}

void Entity::SetScale(float scale) {
  // A scale of 0 would zero the axes for good (the next change divides by
  // it); negative, infinite and NaN scales are no scales either.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  EntityTransform& world = WorldRef();
  const float old_scale = world.scale;
  if (scale == old_scale || !(old_scale > 0.0f)) return;
  if (world.second_scale >= 0.0f) {
    // The bound grows by the same ratio as the axes: going from scale 2 to 3 turns a bound of 2.5
    // into 3.75.
    world.second_scale = world.second_scale / old_scale * scale;
  }
  // The axes already carry the old scale, so they are multiplied by the ratio, here 3 / 2 = 1.5,
  // and not by the new scale.
  Matrix33::ScaledCopy(world.matrix.axes, scale / old_scale, world.matrix.axes);
  world.scale = scale;
  UpdateScaledFlag();
  const EntityTransform changed = world;
  if (physics_ != nullptr) physics_->SetTransform(changed);
  MarkDirtyAround();
}

Vector3 Entity::GetAngles() const {
  return GetWorldTransform().matrix.axes.ToYawPitchRoll();
}
float Entity::GetYaw() const {
  return GetWorldTransform().matrix.axes.GetYaw();
}
float Entity::GetPitch() const {
  return GetWorldTransform().matrix.axes.GetPitch();
}
float Entity::GetRoll() const {
  return GetWorldTransform().matrix.axes.GetRoll();
}

// As in SetAngles, having a parent is enough to use the local axes, whether or not auto_transform
// is set. Without a parent the world angles are the local ones.
Vector3 Entity::GetLocalAngles() const {
  if (hierarchy_ != nullptr && hierarchy_->parent != nullptr) {
    return hierarchy_->LocalTransform().matrix.axes.ToYawPitchRoll();
  }
  return GetAngles();
}

}  // namespace tsr
