/*
 * Runs the live particle emitters that show an effect on one entity and feeds their combined light
 * to the scene. Simulate is the main entry: it refreshes the parent velocity, then either steps
 * the emitters on the spot through UpdateAllEmitters and UpdatePrefabEntities, or queues a job for
 * the scene and refuses further calls while that job is pending. Every step shares the previous
 * owner position, the parent velocity and the particle bounds, which one update writes and the
 * next one reads. Prefab entities can run handlers that destroy the component mid-update, so the
 * order of the last steps and the life token matter.
 */
#include "visual/particles/particle_effect_component.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity.h"
#include "platform/numbers/saturating_cast.h"
#include "script/instances/weak_ptr.h"
#include "system/log/log.h"
#include "visual/particles/internal/emitter_step.h"
#include "visual/particles/particle_effect_update_job.h"
#include "visual/particles/prefab_particles.h"
#include "visual/particles/scene/particle_world_query.h"
#include "visual/particles/scene/particle_world_record.h"
#include "visual/particles/scene/wind.h"
#include "visual/particles/scene/world_render_scene.h"

namespace tsr {

using particles_internal::EmptyBox;
using particles_internal::GrowBox;
using particles_internal::IsEmptyBox;

namespace {

// Levels of detail by the largest weight / depth² over the cameras.
constexpr float kLod0Threshold = 2643.3303f;
constexpr float kLod1Threshold = 59.47493f;

// Gives null for a missing tracker and for one whose target has gone, so callers need a single
// null test before using the entity.
Entity* TrackedEntity(const WeakPtrTracker* tracker) {
  WeakPtrBase* target = tracker != nullptr ? tracker->target : nullptr;
  return target != nullptr ? static_cast<Entity*>(ManagedInstance::FromWeakBase(target)) : nullptr;
}

// Gathers the entities particles may hit: traceable bodies on the effect's layers, not the
// owner.
class MyQuery final : public QueryEntityIterator {
 public:
  MyQuery(const Entity* owner, uint32_t layer_mask, std::vector<Entity*>& objects)
      : owner_(owner), layer_mask_(layer_mask), objects_(objects) {}

  // Cheap tests come first; an entity without physics is refused before its layer is asked for.
  // One layer bit shared with the mask is enough to pass.
  bool Filter(Entity* entity) override {
    if (entity == owner_ || (entity->GetFlags() & Entity::TRACEABLE) == 0) return false;
    const EntityPhysics* physics = entity->GetPhysics();
    return physics != nullptr && (physics->GetInteractionLayer(-1) & layer_mask_) != 0;
  }
  void Accept(Entity* entity) override { objects_.push_back(entity); }

 private:
  const Entity* owner_;
  uint32_t layer_mask_;
  std::vector<Entity*>& objects_;
};

}  // namespace

// The component keeps a counted reference to the effect. An effect nobody holds is refused, since
// that reference would become its sole owner and dropping it would release the effect.
std::unique_ptr<VObjectComponent> ParticleEffect::CreateEntityComponent(
    Entity* entity, RefPtr<VObjectComponentData> data, uint32_t extra) {
  if (entity == nullptr || RefCount() <= 0) return nullptr;
  return std::make_unique<ParticleEffectComponent>(RefPtr<ParticleEffect>(this), std::move(data),
                                                   entity);
}

// The owner must not be null: its world is read at once. In a world without a particle record the
// links stay null, and the updates skip what depends on them.
ParticleEffectComponent::ParticleEffectComponent(RefPtr<ParticleEffect> effect,
                                                 RefPtr<VObjectComponentData> data, Entity* owner)
    : VObjectComponent(RefPtr<VObject>(effect.Get()), std::move(data)), owner_(owner) {
  // Empty boxes mark that no particle has been placed yet; GetLodLevel then measures from the
  // owner's origin.
  world_bounds_ = EmptyBox();
  local_bounds_ = EmptyBox();
  if (ParticleWorldRecord* record = GetParticleWorldRecord(owner->GetWorld())) {
    world_ = {&record->render_scene, &record->wind, record->particle_query.get(),
              record->prefab_spawner.get()};
  }
  if (effect) {
    min_fps_ = effect->MinFPS;
    // Emitter i belongs to definition i. The update, prefab and light loops look definitions up by
    // that index, so the two lists must keep the same length and order.
    emitters_.resize(effect->GetEmitterCount());
    for (uint32_t i = 0; i < emitters_.size(); ++i) {
      emitters_[i].Init(effect->GetEmitterDefinition(i));
    }
  }
}

ParticleEffectComponent::~ParticleEffectComponent() {
  if (world_.scene != nullptr) {
    // The scene refers to this component by raw address, for its jobs and as the key of its light,
    // so both entries must go before the memory does.
    world_.scene->ForgetComponent(this);
    world_.scene->effectLights.Unregister(this);
  }
}

ParticleEffect* ParticleEffectComponent::GetEffect() const {
  return static_cast<ParticleEffect*>(GetObject());
}

uint32_t ParticleEffectComponent::GetNumParticles() const {
  uint32_t count = 0;
  for (const ParticleEmitter& emitter : emitters_) count += emitter.liveCount;
  return count;
}

namespace {

bool IsFiniteMotion(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Hands over a velocity directly. With the previous position marked invalid, CheckParentVelocity
// keeps this value unless a dynamic velocity source overrides it; the next update records a
// position and measuring resumes from there.
void ParticleEffectComponent::InvalidatePrevPos(const Vector3& velocity) {
  // Every particle inherits the velocity: NaN would poison them all.
  if (!IsFiniteMotion(velocity)) return;
  parent_velocity_ = velocity;
  prev_position_valid_ = 0;
}

// The next velocity check measures the owner's movement from this point, which lets a caller hide
// or add a jump.
void ParticleEffectComponent::OverridePrevPos(const Vector3& position) {
  if (!IsFiniteMotion(position)) return;
  prev_position_ = position;
  prev_position_valid_ = 1;
}

void ParticleEffectComponent::SetVelocitySource(Entity* entity) {
  velocity_source_ =
      entity != nullptr ? RefPtr<WeakPtrTracker>(entity->GetWeakRef()) : RefPtr<WeakPtrTracker>();
}

// Clearing finished_ is what lets Simulate run again, as it returns early on a finished effect.
// Forgetting the previous position keeps a move made before the restart from being read as speed.
void ParticleEffectComponent::Restart(bool clear) {
  finished_ = 0;
  if (clear) {
    parent_velocity_ = {};
    prev_position_valid_ = 0;
  }
  for (ParticleEmitter& emitter : emitters_) {
    ResetEmitter(emitter);
  }
}

// Gives the owner's transform with unit-length axes, so entity scale does not reach the particles.
// An axis of (0, 2, 0) has squared length 4, is multiplied by 0.5 and becomes (0, 1, 0); a zero
// axis is left alone to avoid dividing by zero.
Matrix34 ParticleEffectComponent::OwnerMatrix(const Entity* owner) const {
  Matrix34 matrix = owner->GetWorldTransform().matrix;
  if ((owner->GetFlags() & Entity::SCALED) != 0) {
    for (int i = 0; i < 3; ++i) {
      Vector3& axis = matrix.axes.Row(i);
      const float length_sq = LengthSq(axis);
      if (length_sq > 0.0f) axis = axis * (1.0f / std::sqrt(length_sq));
    }
  }
  return matrix;
}

// Must run before the update, which overwrites the previous position and time. A dynamic source's
// physics velocity at the owner's origin wins; otherwise movement is divided by elapsed time, so 2
// m in 0.1 s gives 20 m/s. With neither available the old velocity stays.
void ParticleEffectComponent::CheckParentVelocity() {
  const double now = world_.query != nullptr ? world_.query->GetWorldTime() : 0.0;
  const float dt = static_cast<float>(now - last_update_time_);
  const Vector3 origin = owner_->GetWorldTransform().matrix.position;
  Entity* source = TrackedEntity(velocity_source_.Get());
  Vector3 v;
  if (source != nullptr && source->GetPhysics() != nullptr &&
      source->GetPhysics()->GetSimulationState() == SimulationState::kDynamic) {
    v = source->GetPhysics()->GetVelocityAt(origin);
  } else if (prev_position_valid_ != 0 && dt != 0.0f) {
    v = (origin - prev_position_) * (1.0f / dt);
  } else {
    return;
  }
  const float speed_sq = LengthSq(v);
  // Compares squares to save a root. A NaN speed fails this test too, so it is never stored, and
  // the last accepted velocity remains in use.
  if (speed_sq <= kMaxParentSpeed * kMaxParentSpeed) {
    parent_velocity_ = v;
    return;
  }
  // Large jumps are dropped silently in edit mode and logged elsewhere.
  if (world_.query != nullptr && world_.query->IsEditMode()) return;
  const ParticleEffect* effect = GetEffect();
  const char* path = "";
  if (effect != nullptr) {
    const DynStringBase& text = ResourceName::GetPath(effect->GetResourceName());
    if (text.data() != nullptr) path = text.data();
  }
  LogPrintf(ERROR, DEFAULT,
            "ParticleEffectComponent: Suspicious parent velocity (%.2f km/h) for particle effect "
            "'%s'.\n Vel. src.: %s, delta time: %.3f, prev. pos.: [%.2f, %.2f, %.2f], curr. "
            "pos.: [%.2f, %.2f, %.2f].",
            static_cast<double>(std::sqrt(speed_sq) * 3.6f), path, source != nullptr ? "yes" : "no",
            static_cast<double>(dt), static_cast<double>(prev_position_.x),
            static_cast<double>(prev_position_.y), static_cast<double>(prev_position_.z),
            static_cast<double>(origin.x), static_cast<double>(origin.y),
            static_cast<double>(origin.z));
}

// Returns 0 for the finest level up to 2 for the coarsest, decided by the camera that gives the
// largest weight over squared depth. No scene, or no camera with a positive weight, gives 0.
uint32_t ParticleEffectComponent::GetLodLevel(const Entity* owner) const {
  const WorldRenderScene* scene = world_.scene;
  if (scene == nullptr) return 0;
  // Joins the world-space bounds with the local ones placed by the owner's matrix, because an
  // effect can mix emitters of both kinds.
  Aabb box = world_bounds_;
  if (!IsEmptyBox(local_bounds_)) {
    Aabb placed;
    Aabb::Transform(OwnerMatrix(owner), local_bounds_, placed);
    GrowBox(box, placed.min, placed.max);
  }
  const bool empty = IsEmptyBox(box);
  const Vector3 origin = owner->GetWorldTransform().matrix.position;
  float a = 0.0f;
  for (uint32_t k = 0; k <= scene->lastActiveCamera && k < kSceneCameraSlots; ++k) {
    const CameraPlane& plane = scene->cameraPlanes[k];
    if (!(plane.lodWeight > 0.0f)) continue;
    const Vector3& forward = scene->cameras[k].forward;
    // The box corner nearest the camera plane.
    const Vector3 point = empty ? origin
                                : Vector3{forward.x >= 0.0f ? box.min.x : box.max.x,
                                          forward.y >= 0.0f ? box.min.y : box.max.y,
                                          forward.z >= 0.0f ? box.min.z : box.max.z};
    // Signed depth along the camera's view direction. Zero or less means the box reaches the
    // camera plane or lies behind it, which forces level 0. Depths up to about 0.03 also give 0
    // whatever the weight, and the division never sees a tiny divisor.
    const float u = Dot(forward, point) - plane.planeOffset;
    if (u <= 0.0f) {
      a = FLT_MAX;
    } else if (u * u <= 0.001f) {
      return 0;
    } else {
      a = std::max(a, plane.lodWeight / (u * u));
    }
  }
  // With a weight of 1000, depth 0.5 gives 4000 and level 0, depth 4 gives 62.5 and level 1, and
  // depth 5 gives 40 and level 2.
  if (a == 0.0f || a >= kLod0Threshold) return 0;
  return a >= kLod1Threshold ? 1 : 2;
}

// Makes one world query for all colliding emitters instead of one per particle. The context keeps
// a pointer into `objects`, so the caller's vector must outlive the emitter loop and must not grow
// after this call.
void ParticleEffectComponent::GatherCollisionObjects(Entity* owner, EmitterUpdateContext& context,
                                                     float step_duration,
                                                     std::vector<Entity*>& objects) {
  const ParticleEffect* effect = GetEffect();
  if (effect == nullptr || (effect->effectFlags & kEffectCollideWithPreset) == 0 ||
      effect->collisionLayerMask == 0 || world_.query == nullptr) {
    return;
  }
  Aabb box = EmptyBox();
  float fastest = 0.0f;
  for (const ParticleEmitter& emitter : emitters_) {
    if ((emitter.emitterFlags & kEmitterCollisions) == 0 || emitter.liveCount == 0 ||
        IsEmptyBox(emitter.emitterBounds)) {
      continue;
    }
    Aabb bounds = emitter.emitterBounds;
    // Local emitters keep their bounds in the owner's space; they are moved to world space before
    // joining the query box.
    if ((emitter.emitterFlags & kEmitterLocalTransform) != 0) {
      Aabb::Transform(context.ownerMatrix, emitter.emitterBounds, bounds);
    }
    GrowBox(box, bounds.min, bounds.max);
    fastest = std::max(fastest, emitter.velocity + emitter.velocityRnd);
  }
  if (IsEmptyBox(box)) return;
  // Widens the box by the farthest a particle can travel at its emission speed in this step, plus
  // one percent: 10 m/s over 0.1 s gives a margin of 1.01 m.
  const float margin = 1.01f * fastest * step_duration;
  box.min = box.min - Vector3{margin, margin, margin};
  box.max = box.max + Vector3{margin, margin, margin};
  context.queryHandle = world_.query->OpenRegionQuery(box);
  MyQuery iterator(owner, effect->collisionLayerMask, objects);
  world_.query->EnumerateEntities(context.queryHandle, box, iterator);
  context.collision.objects = objects.data();
  context.collision.count = static_cast<uint32_t>(objects.size());
  context.collision.layerMask = effect->collisionLayerMask;
  context.collision.queryFlags = effect->collisionQueryFlags | (objects.empty() ? 0u : 2u);
}

bool ParticleEffectComponent::UpdateAllEmitters(Entity* owner, float step_duration,
                                                uint32_t update_flags, bool async) {
  if (emitters_.empty()) return true;
  const ParticleEffect* effect = GetEffect();
  EmitterUpdateContext context;
  context.component = this;
  context.scene = world_.scene;
  context.wind = world_.wind;
  context.query = world_.query;
  context.ownerMatrix = OwnerMatrix(owner);
  context.updateFlags = update_flags;
  // Must come before the bounds are emptied below, since the level is chosen from the bounds the
  // previous update left.
  context.lodLevel = GetLodLevel(owner);
  context.async = async ? 1 : 0;
  context.minFps = min_fps_;
  context.parentVelocity = parent_velocity_;
  context.prevPosition = prev_position_;
  context.prevPositionValid = prev_position_valid_ != 0;
  context.worldBounds = &world_bounds_;
  context.localBounds = &local_bounds_;
  if ((GetFlags() & kComponentParticleWind) != 0 && world_.wind != nullptr) {
    context.windMask = CollectWindSources(*world_.wind, owner->GetWorldBounds());
    GetGlobalWind(*world_.wind, context.globalWind);
  }
  std::vector<Entity*> objects;
  GatherCollisionObjects(owner, context, step_duration, objects);
  std::vector<RefPtr<WeakPtrTracker>> entities_to_delete;
  // Deleting entities runs handlers, so emitters get a list to fill only on the synchronous path,
  // and it is worked off after the loop.
  if (!async) context.entitiesToDelete = &entities_to_delete;

  world_bounds_ = EmptyBox();
  local_bounds_ = EmptyBox();
  bool ended = true;
  for (uint32_t i = 0; i < emitters_.size(); ++i) {
    context.definition = &effect->GetEmitterDefinition(i);
    // The call stands left of && so that every emitter is updated even after one has reported that
    // it is still running.
    ended = UpdateEmitter(emitters_[i], context, step_duration) && ended;
  }
  prev_position_ = owner->GetWorldTransform().matrix.position;
  last_update_time_ = world_.query != nullptr ? world_.query->GetWorldTime() : 0.0;
  prev_position_valid_ = 1;
  // Last: the handlers these deletions run may destroy this component.
  for (const RefPtr<WeakPtrTracker>& tracker : entities_to_delete) {
    // The tracker is resolved again for each entry, because an earlier deletion may already have
    // taken this entity away.
    if (Entity* entity = TrackedEntity(tracker.Get())) DeleteParticleEntity(entity);
  }
  return ended;
}

bool ParticleEffectComponent::Simulate(uint32_t steps, float step_duration, uint32_t update_flags) {
  // A step that is not finite and positive would poison every particle it touched.
  if (!(step_duration > 0.0f) || !std::isfinite(step_duration)) return false;
  // A queued job still has to work on these emitters, so a second call is turned down until
  // OnUpdateJobReleased clears the flag.
  if (job_pending_.load() != 0) return false;
  if (finished_ != 0) return true;
  // The count comes from scripts: a frame's work stays bounded.
  steps = std::min(steps, kMaxSimulateSteps);

  if ((update_flags & kUpdateSynchronous) != 0) {
    // Deleting prefab entities runs handlers: the owner, and so this component, stays.
    Entity::Hold hold(owner_);
    // A local copy that stays readable after the component is destroyed. It is tested before
    // UpdatePrefabEntities is called, as that call already needs a living object.
    const std::weak_ptr<const int> life = life_;
    // GetLodLevel reads these planes in each step, so they are refreshed first.
    if (world_.scene != nullptr) world_.scene->RefreshCameraPlanes();
    CheckParentVelocity();
    for (uint32_t i = 0; i < steps && finished_ == 0; ++i) {
      const bool ended = UpdateAllEmitters(owner_, step_duration, update_flags, false);
      // The prefab deletions that ended the update may have taken this component along.
      if (life.expired() || !UpdatePrefabEntities()) return true;
      finished_ = ended ? 1 : 0;
    }
    // Repeats what the updates record, so that the position and time are also current when `steps`
    // is 0 or there are no emitters.
    prev_position_ = owner_->GetWorldTransform().matrix.position;
    last_update_time_ = world_.query != nullptr ? world_.query->GetWorldTime() : 0.0;
    prev_position_valid_ = 1;
    owner_->MarkTransformDirty(0, true);
  } else if (world_.scene != nullptr && steps != 0) {
    job_pending_.exchange(1);
    ParticleEffectUpdateJob* job =
        ParticleEffectUpdateJob::Create(owner_, this, steps, step_duration, update_flags);
    if (job == nullptr) {
      // Nothing queued: nothing may stay pending.
      job_pending_.store(0);
      return false;
    }
    world_.scene->QueueUpdateJob(job);
  }
  UpdateLight();
  return finished_ != 0;
}

// Spreads the duration evenly over whole steps: 0.5 s at 30 per second gives 15 steps of 1/30 s.
// At the cap the steps grow longer, so 120 s at 60 per second becomes 3600 steps of 1/30 s.
bool ParticleEffectComponent::SimulateMultiStep(float duration, float steps_per_second,
                                                uint32_t update_flags) {
  if (!(duration > 0.0f) || !std::isfinite(duration)) return false;
  const double rate =
      std::max(static_cast<double>(min_fps_), static_cast<double>(steps_per_second));
  const double wanted = std::ceil(rate * static_cast<double>(duration));
  // NaN and anything below one step give nothing to run.
  if (!(wanted >= 1.0)) return false;
  const uint32_t steps = std::min(SaturatingCast<uint32_t>(wanted), kMaxSimulateSteps);
  return Simulate(steps, duration / static_cast<float>(steps), update_flags);
}

bool ParticleEffectComponent::UpdatePrefabEntities() {
  // A handler may simulate this effect again while the walk is under way. The nested call does
  // nothing and reports the component as alive.
  if (updating_prefabs_) return true;
  const ParticleEffect* effect = GetEffect();
  if (effect == nullptr) return true;
  updating_prefabs_ = true;
  const PrefabWalk walk{world_.prefabs, OwnerMatrix(owner_), life_};
  for (uint32_t i = 0; i < emitters_.size(); ++i) {
    if (!tsr::UpdatePrefabEntities(emitters_[i], effect->GetEmitterDefinition(i), walk)) {
      // The component is gone here, so the flag is deliberately not reset: that would write to
      // freed memory.
      return false;
    }
  }
  updating_prefabs_ = false;
  return true;
}

// Adds up the light of all emitters into one light for the effect. When the sum is black the light
// is taken out of the registry, and a later update with colour registers it again.
void ParticleEffectComponent::UpdateLight() {
  const ParticleEffect* effect = GetEffect();
  WorldRenderScene* scene = world_.scene;
  if (effect == nullptr || scene == nullptr || (effect->effectFlags & kEffectHasLight) == 0) {
    return;
  }
  Vector4 colour{};
  float max_intensity = 0.0f;
  for (uint32_t i = 0; i < emitters_.size(); ++i) {
    const ParticleEmitterDefinition& definition = effect->GetEmitterDefinition(i);
    const Vector4 c = EmitterLightColour(emitters_[i], scene, definition);
    colour = {colour.x + c.x, colour.y + c.y, colour.z + c.z, colour.w + c.w};
    max_intensity += EmitterLightMaxIntensity(emitters_[i], scene, definition);
  }
  if (colour.x == 0.0f && colour.y == 0.0f && colour.z == 0.0f) {
    if (light_registered_ != 0) {
      scene->effectLights.Unregister(this);
      light_registered_ = 0;
    }
    return;
  }
  const Matrix34& owner = owner_->GetWorldTransform().matrix;
  const Vector3& offset = effect->LightOffset;
  Vector3 position;
  if ((effect->effectFlags & kEffectLightWorldRelativeY) != 0) {
    // Only x and z follow the owner's axes. An offset of (0, 2, 0) thus stays 2 above the owner
    // even when it lies on its side.
    position = owner.axes.right * offset.x + owner.axes.forward * offset.z + owner.position;
    position.y += offset.y;
  } else {
    position = particles_internal::TransformPoint(owner, offset);
  }
  const bool registered = scene->effectLights.Register(
      this, position, effect->LightRadius, max_intensity, {colour.x, colour.y, colour.z, 1.0f},
      effect->LightClipEV, (effect->effectFlags & kEffectLightCastsShadow) != 0,
      scene->GetCameraLodFactor(scene->lastActiveCamera));
  // Keeps the registry's answer, so a refused light is not unregistered later.
  light_registered_ = registered ? 1 : 0;
}

// Ignores a job other than the current one, so releasing an older job cannot clear the pending
// state of a newer one.
void ParticleEffectComponent::OnUpdateJobReleased(const ParticleEffectUpdateJob* job) {
  if (pending_job_ == job) {
    pending_job_ = nullptr;
    job_pending_.store(0);
  }
}

}  // namespace tsr
