/*
 * Gives the live particles of an emitter entities of their own, and keeps them turned, scaled and
 * placed like the particles. SpawnPrefabParticle draws a slot's turning state once,
 * UpdatePrefabRotation advances it per step, and PrefabParticleTransform combines it with the
 * particle store into the matrix that UpdatePrefabEntities hands to the entity. Slots refer to
 * entities through weak trackers, because work on entities can run handlers that delete entities,
 * move the ring or end the whole effect. After such calls the walk therefore tests its life token
 * before it touches the emitter again.
 */
#include "visual/particles/prefab_particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/entity_transform.h"
#include "reflection/containers/base_container.h"
#include "script/instances/weak_ptr.h"
#include "visual/particles/internal/emitter_step.h"
#include "visual/particles/particle_random.h"
#include "visual/particles/scene/particle_prefab_spawner.h"

namespace tsr {
namespace {

constexpr Quaternion kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// Hamilton product a ⊗ b: b's rotation first, then a's.
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// This is the inverse rotation only for a unit quaternion, which is why SlotOrientation normalises
// first.
Quaternion Conjugate(const Quaternion& q) {
  return {-q.x, -q.y, -q.z, q.w};
}

// Unit length; a quaternion of no length stays the identity.
Quaternion Normalised(const Quaternion& q) {
  const float length_sq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Written as a negated test so that a NaN length also ends in the identity.
  if (!(length_sq > 0.0f)) return kIdentity;
  const float k = 1.0f / std::sqrt(length_sq);
  return {q.x * k, q.y * k, q.z * k, q.w * k};
}

Quaternion AboutAxis(const Vector3& unit_axis, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {unit_axis.x * s, unit_axis.y * s, unit_axis.z * s, std::cos(angle * 0.5f)};
}

Vector3 Apply(const Quaternion& q, const Vector3& v) {
  Vector3 out;
  q.RotateVector(v, out);
  return out;
}

bool IsZero(const Vector3& v) {
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Needs a vector of non-zero length; the callers rule out zero before they get here.
Vector3 Unit(const Vector3& v) {
  return v * (1.0f / std::sqrt(LengthSq(v)));
}

// An angle taken into [0, 2 pi) by whole turns.
float WrapTurn(float angle) {
  const float turns = angle / kTwoPi;
  const float wrapped = (turns - std::floor(turns)) * kTwoPi;
  // Rounding can lift the fraction to a full 1: a tiny negative angle such as -1e-9 gives 1 after
  // the floor is taken off, which would return 2 pi itself.
  return wrapped >= kTwoPi ? 0.0f : wrapped;
}

// The orientation that turns +y onto `v`; upright with a drawn yaw for a vertical or zero `v`.
Quaternion TowardVelocity(const Vector3& v) {
  if (std::fabs(v.x) >= 1e-5f || std::fabs(v.z) >= 1e-5f) {
    float hx = v.x, hz = v.z;
    const float h_sq = hx * hx + hz * hz;
    if (h_sq > 0.0f && h_sq != 1.0f) {
      const float k = 1.0f / std::sqrt(h_sq);
      hx *= k;
      hz *= k;
    }
    const float a = 1.0f - hz;
    const float n = FastInvSqrt(hx * hx + a * a);
    const float c = a * n;
    const float s = -hx * n;
    const Vector3 d = Unit(v);
    // The shortest turn from +y to d has the axis (d.z, 0, -d.x) and w = 1 + d.y before scaling; k
    // brings it to about unit length.
    const float e = 1.0f + d.y;
    const float k = FastInvSqrt(d.x * d.x + e * e + d.z * d.z);
    // The product of that tilt and the yaw (0, s, 0, c), yaw first. For v = (1, 0, 0), c is about
    // 0.707 and s about -0.707, so the result is about (-0.5, -0.5, -0.5, 0.5), which takes +y to
    // +x.
    return {c * d.z * k + s * d.x * k, s * e * k, s * d.z * k - c * d.x * k, c * e * k};
  }
  // Straight up or down: any yaw will do, so it is drawn.
  const float phi = static_cast<float>(ParticleRandom15()) * kTwoPi / 32767.0f;
  if (v.y >= 0.0f) return {0.0f, std::sin(phi), 0.0f, std::cos(phi)};
  // A half turn about a horizontal axis in the drawn direction, which takes +y to -y.
  return {-std::cos(phi), 0.0f, -std::sin(phi), 0.0f};
}

// The slot's orientation; false when it has none (no rotation at all).
bool SlotOrientation(const PrefabParticleSlot& slot, uint32_t flags, const Vector3& velocity,
                     Quaternion& out) {
  bool has = false;
  Quaternion q = kIdentity;
  // Puts a further rotation after those gathered so far. The first one is stored as it is, so
  // `has` stays false when nothing applies and the caller can skip the rotation altogether.
  const auto then = [&](const Quaternion& factor) {
    q = has ? Multiply(factor, q) : factor;
    has = true;
  };
  bool in_random_space = false;
  if (!IsZero(slot.rotationAngles)) {
    q.FromAngles(slot.rotationAngles);
    has = true;
    if ((flags & kEmitterRandomRotationSpace) != 0) {
      // The inverse of the random space goes in first and the space itself last, so the angles
      // turn about axes tilted by that space. Both are added only when the angles are not zero, as
      // one without the other would leave a stray rotation.
      q = Multiply(q, Conjugate(Normalised(slot.randomSpace)));
      in_random_space = true;
    }
  }
  if ((flags & kEmitterVelAngle) != 0 && !IsZero(velocity)) then(slot.velocityOrientation);
  if ((flags & kEmitterRandomAngle) != 0) then(slot.randomOrientation);
  if (in_random_space) then(Normalised(slot.randomSpace));
  out = q;
  return has;
}

// Null both for a slot that never had an entity and for one whose entity is gone, so callers need
// a single test.
Entity* TrackedEntity(const WeakPtrTracker* tracker) {
  WeakPtrBase* target = tracker != nullptr ? tracker->target : nullptr;
  return target != nullptr ? static_cast<Entity*>(ManagedInstance::FromWeakBase(target)) : nullptr;
}

// Makes the slot's entity; false when the effect went away while the world made it.
bool CreateSlotEntity(ParticleEmitter& emitter, uint32_t slot, const Matrix34& transform,
                      const PrefabWalk& walk) {
  PrefabEmitterCreateContext creator;
  walk.spawner->CreateEntities(creator, emitter.prefabSource.Get(),
                               EntityTransform::FromMatrixChecked(transform));
  // This has to come before any use of `emitter`, which may have gone with the effect.
  if (walk.life.expired()) return false;
  Entity* made = TrackedEntity(creator.firstEntity.Get());
  // Nothing was made, or a handler already deleted it. The effect is still there, so the walk may
  // go on.
  if (made == nullptr) return true;
  // A handler may have killed the particle or given the slot an entity of its own meanwhile.
  if (emitter.ages[slot] < 0.0f ||
      TrackedEntity(emitter.prefabSlots[slot].entity.Get()) != nullptr) {
    DeleteParticleEntity(made);
    // The deletion above can run handlers too, so the effect is tested once more.
    return !walk.life.expired();
  }
  emitter.prefabSlots[slot].entity = std::move(creator.firstEntity);
  return true;
}

}  // namespace

void DeleteParticleEntity(Entity* root) {
  if (root->IsDying()) return;
  // Depth first with a stack of its own (a prefab's depth is the file's to choose), children
  // before their parent. Entries are looked up afresh each time round: the handlers a deletion
  // runs may delete or move others.
  std::vector<RefPtr<WeakPtrTracker>> stack;
  // The stack holds weak references, so an entry deleted by a handler reads as null and is dropped
  // instead of being followed.
  stack.emplace_back(root->GetWeakRef());
  while (!stack.empty()) {
    Entity* top = TrackedEntity(stack.back().Get());
    if (top == nullptr || top->IsDying()) {
      stack.pop_back();
      continue;
    }
    // Dying children are passed over. Otherwise one still linked to its parent would be pushed,
    // popped as dying and found again without end.
    Entity* child = top->GetFirstChild();
    while (child != nullptr && child->IsDying()) child = child->GetNextSibling();
    if (child != nullptr) {
      stack.emplace_back(child->GetWeakRef());
      continue;
    }
    // Reached only when no living child is left. For a root with children A and B, the root stays
    // on the stack while A and then B are deleted, and goes last.
    stack.pop_back();
    top->Delete();
  }
}

void PrefabEmitterCreateContext::Decide(EntitySpawnDecision& out, BaseContainer* source,
                                        BaseContainer* owning_source, bool found_entity_source,
                                        bool is_instance_root, bool not_own_instance) {
  out.source = source;
  out.create = true;
  out.descend = true;
}

void PrefabEmitterCreateContext::OnEntityCreated(BaseContainer* source, Entity* entity) {
  // The test is on the tracker and not on its target, so if a handler deletes the root, a later
  // entity does not take its place.
  if (!firstEntity) firstEntity = RefPtr<WeakPtrTracker>(entity->GetWeakRef());
}

// The particle's velocity and birth fraction must already be in the store, since both are read
// here.
void SpawnPrefabParticle(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                         uint32_t slot) {
  PrefabParticleSlot& s = emitter.prefabSlots[slot];
  const uint32_t flags = emitter.emitterFlags;
  s.rotationAngles = {};
  Vector3 speed;
  for (int axis = 0; axis < 3; ++axis) {
    float& component = axis == 0 ? speed.x : axis == 1 ? speed.y : speed.z;
    const float base = axis == 0   ? definition.rotationSpeed3D.x
                       : axis == 1 ? definition.rotationSpeed3D.y
                                   : definition.rotationSpeed3D.z;
    const float spread = axis == 0   ? definition.rotationSpeedRnd3D.x
                         : axis == 1 ? definition.rotationSpeedRnd3D.y
                                     : definition.rotationSpeedRnd3D.z;
    component = ParticleRandom() * spread + base;
  }
  if ((flags & kEmitterRandomRotDir) != 0) {
    // Each axis draws for itself, so the signs of the three speeds flip independently.
    if (ParticleRandom15() >= 0x3FFF) speed.x = -speed.x;
    if (ParticleRandom15() >= 0x3FFF) speed.y = -speed.y;
    if (ParticleRandom15() >= 0x3FFF) speed.z = -speed.z;
  }
  const float birth = emitter.particles.Stream(ParticleStore::kBirthFraction)[slot];
  // This curve is sampled once, at birth, and fixed into the speed; the RotationSpeed curve is
  // sampled by age on each update.
  s.angularSpeed = speed * SampleCurve(definition.RotationSpeedMast, birth);
  s.randomSpace = kIdentity;
  if ((flags & kEmitterRandomRotationSpace) != 0) s.randomSpace.Random();
  // A particle born at rest counts as rising: it takes the upright orientation.
  if ((flags & kEmitterVelAngle) != 0) {
    s.velocityOrientation = TowardVelocity(emitter.particles.Velocity(slot));
  }
  if ((flags & kEmitterRandomAngle) != 0) s.randomOrientation.Random();
}

void UpdatePrefabRotation(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                          float step, uint32_t slot) {
  PrefabParticleSlot& s = emitter.prefabSlots[slot];
  // One factor serves all three axes: the curve at the particle's present age times the step.
  const float k = SampleCurve(definition.RotationSpeed, emitter.ages[slot]) * step;
  s.rotationAngles = {WrapTurn(s.rotationAngles.x + s.angularSpeed.x * k),
                      WrapTurn(s.rotationAngles.y + s.angularSpeed.y * k),
                      WrapTurn(s.rotationAngles.z + s.angularSpeed.z * k)};

  const Vector3 velocity = emitter.particles.Velocity(slot);
  if ((emitter.emitterFlags & kEmitterVelAngle) == 0 || IsZero(velocity)) return;
  // A catch-up outside [0, 1] (files are outside input) would give NaN or overshoot.
  const float catch_up = std::clamp(definition.VelAngleCatchUp, 0.0f, 1.0f);
  // The share of the remaining angle to close in this step. With a catch-up of 0.5, a step of 0.5
  // closes half; a step of 0.25 closes about 0.293, and two of those leave 0.707 * 0.707 = 0.5, so
  // the result does not depend on how time is cut up.
  const float c = 1.0f - std::pow(1.0f - catch_up, step / 0.5f);
  // A zero catch-up or a zero step leaves the orientation alone, and so does NaN.
  if (!(c > 0.0f)) return;
  const Vector3 a = Apply(s.velocityOrientation, {0.0f, 1.0f, 0.0f});
  const Vector3 d = Unit(velocity);
  const float x = Dot(a, d);
  // Close to aligned, the cross product is too short to give an axis, and rounding could push x
  // past 1, where acos is NaN.
  if (x >= 0.99999f) return;
  Quaternion turn;
  if (x < -0.99999f) {
    // Facing the opposite way, the cross product vanishes as well. The slot's own x axis is
    // perpendicular to its y axis, so it serves for a turn of c times pi.
    turn = AboutAxis(Unit(Apply(s.velocityOrientation, {1.0f, 0.0f, 0.0f})),
                     c * std::numbers::pi_v<float>);
  } else {
    turn = AboutAxis(Unit(Cross(a, d)), c * std::acos(x));
  }
  // The turn goes on the left because it is applied after the present orientation. Normalising
  // keeps rounding errors from building up over many steps.
  s.velocityOrientation = Normalised(Multiply(turn, s.velocityOrientation));
}

Matrix34 PrefabParticleTransform(const ParticleEmitter& emitter,
                                 const ParticleEmitterDefinition& definition, uint32_t slot) {
  const ParticleStore& store = emitter.particles;
  const Vector3 velocity = store.Velocity(slot);
  Quaternion q;
  const bool rotated =
      SlotOrientation(emitter.prefabSlots[slot], emitter.emitterFlags, velocity, q);
  // A drawn size of 0.5 with both curves at 1 gives a scale of 1.
  const float s =
      2.0f * store.Stream(ParticleStore::kSize)[slot] *
      SampleCurve(definition.Size, emitter.ages[slot]) *
      SampleCurve(definition.SizeMast, store.Stream(ParticleStore::kBirthFraction)[slot]);
  Matrix34 out;
  if (rotated) {
    q.ToMatrix33(out.axes);
    if (s != 1.0f) out.axes.Scale(s);
  } else {
    out.axes.SetDiagonal(s, s, s);
  }
  Vector3 centre{emitter.centerX, emitter.centerY, definition.CenterZ};
  // The centre offset turns and scales with the entity, so it stays fixed relative to the prefab's
  // own axes.
  if (rotated && !IsZero(centre)) centre = Apply(q, centre);
  out.position = store.Position(slot) + centre * s;
  return out;
}

bool UpdatePrefabEntities(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                          const PrefabWalk& walk) {
  // Equal ends mean an empty ring.
  if (emitter.prefabSlots == nullptr || emitter.ringStart == emitter.ringEnd) return true;
  if (!emitter.prefabLoaded && walk.spawner != nullptr) {
    // Set before the load, so a prefab that fails to load is not tried again on each update.
    // Without a spawner the flag stays clear and a later one still gets its chance.
    emitter.prefabLoaded = true;
    emitter.prefabSource = walk.spawner->LoadPrefab(definition.Prefab);
  }
  const bool local = (emitter.emitterFlags & kEmitterLocalTransform) != 0;
  // The ring is read afresh each time round: handlers may move it.
  uint32_t slot = emitter.ringStart;
  // With capacity 8, start 6 and end 2, this visits 6, 7, 0 and 1. The count of visits bounds the
  // walk even if a handler moves the end past the current slot.
  for (uint32_t visited = 0; visited < emitter.capacity && slot != emitter.ringEnd;
       ++visited, slot = slot + 1 == emitter.capacity ? 0 : slot + 1) {
    // A negative age marks a dead particle whose slot still lies inside the ring.
    if (emitter.ages[slot] < 0.0f) continue;
    Matrix34 transform = PrefabParticleTransform(emitter, definition, slot);
    if (local) {
      // The offset is in the emitter's frame, so it is added before the owner's matrix is applied.
      if ((emitter.emitterFlags & kEmitterHasOffset) != 0) {
        transform.position = transform.position + emitter.offset;
      }
      Matrix34::Multiply(transform, walk.ownerMatrix, transform);
    }
    Entity* entity = TrackedEntity(emitter.prefabSlots[slot].entity.Get());
    if (entity == nullptr) {
      if (!emitter.prefabSource || walk.spawner == nullptr) continue;
      if (!CreateSlotEntity(emitter, slot, transform, walk)) return false;
      // Looked up again, because handlers may have killed the particle or deleted its entity
      // during creation.
      entity = TrackedEntity(emitter.prefabSlots[slot].entity.Get());
      if (entity == nullptr) continue;
    } else {
      // The body in the entity's physics slot is moved with it.
      Entity::Hold hold(entity);
      entity->SetWorldTransformFromMatrix(transform, true);
      if (walk.life.expired()) return false;
    }
    if (!entity->IsDying() && (entity->GetFlags() & Entity::TRANSFORM_DIRTY) != 0) {
      Entity::Hold hold(entity);
      entity->Update();
      if (walk.life.expired()) return false;
    }
    // Handlers may have emptied the ring. The loop's own test compares only the next slot with the
    // end, so it could walk on through slots no longer in use.
    if (emitter.ringStart == emitter.ringEnd) break;
  }
  return true;
}

}  // namespace tsr
