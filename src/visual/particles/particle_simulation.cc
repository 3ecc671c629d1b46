// The particle walk: the slots of the ring are taken four at a time, each field of the four
// straight from its stream into vector lanes; free slots ride along masked out. Collisions,
// which trace segments against the world, are handled lane by lane.

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "script/instances/weak_ptr.h"
#include "visual/particles/internal/emitter_step.h"
#include "visual/particles/particle_emitter.h"
#include "visual/particles/prefab_particles.h"
#include "visual/particles/scene/particle_world_query.h"
#include "visual/particles/scene/world_render_scene.h"

namespace tsr::particles_internal {
namespace {

// Segment traces are no longer than this.
constexpr float kMaxTraceLength = 70.0f;
constexpr float kTraceExtension = 0.01f;
constexpr float kContactOffset = 0.001f;

// What stays the same for every batch of one emitter update.
struct BatchConstants {
  float step = 0.0f;
  float spring = 0.0f;  // 0: no spring
  float slidingDamping = 1.0f;
  bool collisions = false;
  float normalRestitution = 0.0f;
  float tangentialRestitution = 0.0f;
  float friction = 1.0f;
  Vector3 emitterOrigin{};
  float suppressDistanceSq = 0.0f;
  float lifetimeShortening = 0.0f;
  bool wind = false;
  bool rotate = false;
  bool prefab = false;
  bool perspective = false;
  // Distances are measured from here: the owner, or the emitter frame's origin (0) for
  // local-transform particles.
  Vector3 owner{};
};

__m128 Rcp(__m128 x) {
  return _mm_rcp_ps(x);
}

// v' = (v + dt (a + (0, g, 0))) / (1 + air dt), at most kParticleMaxSpeed long.
void Integrate4(__m128& vx, __m128& vy, __m128& vz, __m128 ax, __m128 ay, __m128 az, __m128 g,
                __m128 air, __m128 dt) {
  const __m128 damping = Rcp(_mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(air, dt)));
  vx = _mm_mul_ps(_mm_add_ps(vx, _mm_mul_ps(dt, ax)), damping);
  vy = _mm_mul_ps(_mm_add_ps(vy, _mm_mul_ps(dt, _mm_add_ps(ay, g))), damping);
  vz = _mm_mul_ps(_mm_add_ps(vz, _mm_mul_ps(dt, az)), damping);
  const __m128 speed_sq =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
  const __m128 limit_sq = _mm_set1_ps(kParticleMaxSpeed * kParticleMaxSpeed);
  const __m128 over = _mm_cmpgt_ps(speed_sq, limit_sq);
  if (_mm_movemask_ps(over) != 0) {
    const __m128 scale = _mm_div_ps(_mm_set1_ps(kParticleMaxSpeed), _mm_sqrt_ps(speed_sq));
    const __m128 factor = _mm_or_ps(_mm_and_ps(over, scale), _mm_andnot_ps(over, _mm_set1_ps(1)));
    vx = _mm_mul_ps(vx, factor);
    vy = _mm_mul_ps(vy, factor);
    vz = _mm_mul_ps(vz, factor);
  }
}

// The same for one particle (collision sub-steps).
Vector3 Integrate1(const Vector3& v, const Vector3& acceleration, float gravity, float air,
                   float dt) {
  __m128 vx = _mm_set1_ps(v.x), vy = _mm_set1_ps(v.y), vz = _mm_set1_ps(v.z);
  Integrate4(vx, vy, vz, _mm_set1_ps(acceleration.x), _mm_set1_ps(acceleration.y),
             _mm_set1_ps(acceleration.z), _mm_set1_ps(gravity), _mm_set1_ps(air), _mm_set1_ps(dt));
  return {_mm_cvtss_f32(vx), _mm_cvtss_f32(vy), _mm_cvtss_f32(vz)};
}

bool IsUnitNormal(const Vector3& n) {
  const float length_sq = LengthSq(n);
  return std::isfinite(length_sq) && length_sq >= 0.998001f && length_sq <= 1.002001f;
}

// Traces `delta` from `start` against what the effect gathered.
bool Trace(EmitterUpdateContext& context, const Vector3& start, const Vector3& delta,
           ParticleSegmentTrace& trace) {
  if (context.query == nullptr) return false;
  trace = ParticleSegmentTrace{};
  trace.start = start;
  trace.delta = delta;
  trace.queryHandle = context.queryHandle;
  trace.objects = context.collision.objects;
  trace.objectCount = context.collision.count;
  trace.layerMask = context.collision.layerMask;
  trace.queryFlags = context.collision.queryFlags;
  return context.query->TraceSegment(trace);
}

// Queues a contact when the particle is a prefab whose entity listens for CONTACT.
void QueueContact(ParticleEmitter& emitter, EmitterUpdateContext& context, uint32_t slot,
                  const ParticleSegmentTrace& trace, const Vector3& position, const Vector3& normal,
                  const Vector3& velocity) {
  if (emitter.prefabSlots == nullptr || context.scene == nullptr) return;
  WeakPtrTracker* tracker = emitter.prefabSlots[slot].entity.Get();
  WeakPtrBase* target = tracker != nullptr ? tracker->target : nullptr;
  if (target == nullptr) return;
  auto* entity = static_cast<Entity*>(ManagedInstance::FromWeakBase(target));
  if (((entity->GetComponentMask() | entity->GetOwnEventMask()) & EntityEvents::CONTACT) == 0)
    return;
  ParticleContact contact;
  contact.component = context.component;
  contact.emitter = &emitter;
  contact.particleEntity = RefPtr<WeakPtrTracker>(tracker);
  if (trace.hitEntity != nullptr) {
    contact.hitEntity = RefPtr<WeakPtrTracker>(trace.hitEntity->GetWeakRef());
  }
  contact.hitObject = trace.hitObject;
  contact.particleIndex = slot;
  contact.position = position;
  contact.normal = normal;
  contact.velocity = velocity;
  context.scene->QueueContact(std::move(contact));
}

// One particle's collision step; false when nothing was hit (the particle then moves freely).
// `v` is the freely integrated velocity, `acceleration` the lane's wind.
bool CollideParticle(ParticleEmitter& emitter, EmitterUpdateContext& context,
                     const BatchConstants& k, uint32_t slot, float& age, Vector3& position,
                     Vector3& velocity, const Vector3& v, const Vector3& acceleration) {
  ParticleStore& store = emitter.particles;
  uint8_t& suppressed = store.CollisionSuppressed(slot);
  if (suppressed != 0) {
    if (LengthSq(position - k.emitterOrigin) < k.suppressDistanceSq) return false;
    suppressed = 0;
  }
  const float gravity = store.Field(ParticleStore::kGravity, slot);
  const float air = store.Field(ParticleStore::kAirResistance, slot);
  const float dt = k.step;
  const Vector3 d = v * dt;
  const float length = std::sqrt(LengthSq(d));
  if (length == 0.0f) return false;
  const Vector3 u = d * (1.0f / length);
  const float l = std::min(length, kMaxTraceLength);
  ParticleSegmentTrace trace;
  if (!Trace(context, position, u * (l + kTraceExtension), trace)) return false;
  const Vector3 n = trace.hitNormal;
  if (!IsUnitNormal(n)) return false;
  const float c = -Dot(n, u);
  const float numerator = trace.fraction * (l + kTraceExtension) * c - kContactOffset;
  if (!(numerator < c * l)) return false;

  const bool grazing = c < 0.01f;
  float f =
      grazing ? trace.fraction * (l + kTraceExtension) / l : std::max(0.0f, numerator / (c * l));
  if (numerator < 0.0f || grazing) position = position + n * kContactOffset;
  position = position + u * (l * f);

  const Vector3 w = Integrate1(velocity, acceleration, gravity, air, f * dt);
  const float wn = Dot(n, w);
  const bool sliding = -wn < 0.1f;
  const Vector3 wt = w - n * wn;
  const Vector3 response =
      sliding ? wt * k.friction : wt * k.tangentialRestitution + n * (wn * -k.normalRestitution);
  if (k.prefab) QueueContact(emitter, context, slot, trace, position, n, response);

  Vector3 after = response;
  if (!sliding) {
    const Vector3 rest = Integrate1(response, acceleration, gravity, air, (1.0f - f) * dt);
    const auto between = [](float value, float bound) {
      return std::clamp(value, std::min(0.0f, bound), std::max(0.0f, bound));
    };
    after = {between(rest.x, response.x), between(rest.y, response.y), between(rest.z, response.z)};
  }
  velocity = after;

  const Vector3 r = after * ((1.0f - f) * dt);
  if (f < 0.95f && LengthSq(r) > 1e-8f) {
    const Vector3 direction = r * (1.0f / std::sqrt(LengthSq(r)));
    const Vector3 extended = r + direction * kTraceExtension;
    ParticleSegmentTrace second;
    const float f2 = Trace(context, position, extended, second) ? second.fraction : 1.0f;
    position = position + extended * f2 - direction * kTraceExtension;
  }
  if (k.lifetimeShortening != 0.0f && !sliding) age += (1.0f - age) * k.lifetimeShortening;
  if (k.slidingDamping < 1.0f && sliding) {
    store.Field(ParticleStore::kRotationSpeed, slot) *= k.slidingDamping;
    if (emitter.prefabSlots != nullptr) {
      emitter.prefabSlots[slot].angularSpeed =
          emitter.prefabSlots[slot].angularSpeed * k.slidingDamping;
    }
  }
  return true;
}

float Lane(__m128 v, uint32_t i) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[i];
}

__m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Where four points fall on a 128-sample curve: the first sample of each lane's pair and the
// fraction between the pair.
struct CurveLanes {
  alignas(16) int32_t index[4];
  __m128 fraction;
};

inline __attribute__((always_inline)) CurveLanes CurvePositions(__m128 t) {
  // max(NaN, 0) gives 0, as the one-point form does.
  t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128 x = _mm_mul_ps(t, _mm_set1_ps(static_cast<float>(kParticleCurveSampleCount - 1)));
  // The last pair is taken at its end (fraction 1) rather than past it; x is never negative, so
  // truncation is the floor.
  const __m128i index = _mm_cvttps_epi32(
      _mm_min_ps(x, _mm_set1_ps(static_cast<float>(kParticleCurveSampleCount - 2))));
  CurveLanes lanes;
  lanes.fraction = _mm_sub_ps(x, _mm_cvtepi32_ps(index));
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes.index), index);
  return lanes;
}

// Samples s[i] and s[i + 1] of one lane, side by side in the low half.
inline __m128 LoadSamplePair(const float* s) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
}

// A curve's samples (null when it has none) and constant, read once per update: vector stores
// may alias anything, so what is read through the definition would be read again after each.
struct CurveSamples {
  explicit CurveSamples(const ParticleCurve& curve)
      : samples(curve.samples.size() == kParticleCurveSampleCount ? curve.samples.data() : nullptr),
        constant(curve.constant) {}
  const float* samples;
  float constant;
};

inline __attribute__((always_inline)) __m128 SampleCurve4(const CurveSamples& curve,
                                                          const CurveLanes& at) {
  if (curve.samples == nullptr) return _mm_set1_ps(curve.constant);
  // Each lane's pair of samples comes in one load rather than two scalar ones.
  const float* s = curve.samples;
  const int32_t* i = at.index;
  const __m128 pairs01 = _mm_movelh_ps(LoadSamplePair(s + i[0]), LoadSamplePair(s + i[1]));
  const __m128 pairs23 = _mm_movelh_ps(LoadSamplePair(s + i[2]), LoadSamplePair(s + i[3]));
  const __m128 a = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 b = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), at.fraction));
}

// The two curves read at a particle's age, built once per update and laid out so that one
// load per lane fetches both: entry i holds Size's s[i] and s[i + 1] - s[i], then the same of
// RotationSpeed. A curve without samples is read as its constant.
class AgeCurves {
 public:
  explicit AgeCurves(const ParticleEmitterDefinition& definition)
      : size_(definition.Size), rotation_(definition.RotationSpeed) {
    const float* size = size_.samples;
    const float* rotation = rotation_.samples;
    for (uint32_t i = 0; i + 1 < kParticleCurveSampleCount; ++i) {
      float* entry = entries_[i];
      entry[0] = size != nullptr ? size[i] : 0.0f;
      entry[1] = size != nullptr ? size[i + 1] - size[i] : 0.0f;
      entry[2] = rotation != nullptr ? rotation[i] : 0.0f;
      entry[3] = rotation != nullptr ? rotation[i + 1] - rotation[i] : 0.0f;
    }
  }

  // Size and RotationSpeed at four curve positions.
  inline __attribute__((always_inline)) void Sample(const CurveLanes& at, __m128& size,
                                                    __m128& rotation) const {
    __m128 size_value = _mm_load_ps(entries_[at.index[0]]);
    __m128 size_slope = _mm_load_ps(entries_[at.index[1]]);
    __m128 rotation_value = _mm_load_ps(entries_[at.index[2]]);
    __m128 rotation_slope = _mm_load_ps(entries_[at.index[3]]);
    _MM_TRANSPOSE4_PS(size_value, size_slope, rotation_value, rotation_slope);
    size = size_.samples != nullptr ? _mm_add_ps(size_value, _mm_mul_ps(size_slope, at.fraction))
                                    : _mm_set1_ps(size_.constant);
    rotation = rotation_.samples != nullptr
                   ? _mm_add_ps(rotation_value, _mm_mul_ps(rotation_slope, at.fraction))
                   : _mm_set1_ps(rotation_.constant);
  }

 private:
  const CurveSamples size_;
  const CurveSamples rotation_;
  alignas(16) float entries_[kParticleCurveSampleCount - 1][4];
};

// The running bounds of an emitter's particles, one lane per particle slot of a batch; folded
// into one box at the end.
struct LaneBounds {
  __m128 min[3];
  __m128 max[3];
};

// The emitter's streams and ages, and the size curve over the emitting time, looked up once per
// update (see CurveSamples).
struct UpdateStreams {
  UpdateStreams(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition)
      : ages(emitter.ages.get()), sizeMast(definition.SizeMast) {
    for (uint32_t i = 0; i < ParticleStore::kStreamCount; ++i) {
      streams[i] = emitter.particles.Stream(static_cast<ParticleStore::StreamIndex>(i));
    }
  }
  float* Stream(ParticleStore::StreamIndex index) const { return streams[index]; }

  float* streams[ParticleStore::kStreamCount];
  float* ages;
  CurveSamples sizeMast;
};

// One chunk moved: its positions, velocities and angles before and after, its new ages and the
// half-extents of its particles.
struct ChunkMotion {
  __m128 position[3];
  __m128 newPosition[3];
  __m128 velocity[3];
  __m128 newVelocity[3];
  __m128 age;
  __m128 half;
  __m128 angle;
  __m128 newAngle;
};

// `value` in the live lanes, `old` in the others.
template <bool kAllLive>
inline __attribute__((always_inline)) __m128 LiveLanes(__m128 live, __m128 value, __m128 old) {
  if constexpr (kAllLive) {
    return value;
  } else {
    return Select(live, value, old);
  }
}

// Widens the bounds by the live lanes and writes them back: free and killed slots keep what they
// hold.
template <bool kAllLive>
inline __attribute__((always_inline)) void WriteBack(const UpdateStreams& streams, float* ages,
                                                     uint32_t base, bool rotate, __m128 live,
                                                     const ChunkMotion& m, LaneBounds& bounds) {
  const __m128 far = _mm_set1_ps(3.402823466e+38f);
  const __m128 near = _mm_set1_ps(-3.402823466e+38f);
  for (int c = 0; c < 3; ++c) {
    bounds.min[c] = _mm_min_ps(
        bounds.min[c], LiveLanes<kAllLive>(live, _mm_sub_ps(m.newPosition[c], m.half), far));
    bounds.max[c] = _mm_max_ps(
        bounds.max[c], LiveLanes<kAllLive>(live, _mm_add_ps(m.newPosition[c], m.half), near));
  }
  const auto store_lanes = [&](ParticleStore::StreamIndex index, __m128 value, __m128 old) {
    _mm_store_ps(streams.Stream(index) + base, LiveLanes<kAllLive>(live, value, old));
  };
  if (rotate) store_lanes(ParticleStore::kAngle, m.newAngle, m.angle);
  constexpr ParticleStore::StreamIndex kPositions[3] = {
      ParticleStore::kPositionX, ParticleStore::kPositionY, ParticleStore::kPositionZ};
  constexpr ParticleStore::StreamIndex kVelocities[3] = {
      ParticleStore::kVelocityX, ParticleStore::kVelocityY, ParticleStore::kVelocityZ};
  for (int c = 0; c < 3; ++c) {
    store_lanes(kPositions[c], m.newPosition[c], m.position[c]);
    store_lanes(kVelocities[c], m.newVelocity[c], m.velocity[c]);
  }
  _mm_storeu_ps(ages, LiveLanes<kAllLive>(live, m.age, _mm_set1_ps(-1.0f)));
}

// Slots base ... base + 3. The plain form leaves out collisions, springs, perspective and
// prefabs, which most emitters do without.
template <bool kPlain>
inline __attribute__((always_inline)) void UpdateChunk(
    ParticleEmitter& emitter, EmitterUpdateContext& context, const EmitterStep& step,
    const BatchConstants& k, const UpdateStreams& streams, const AgeCurves& curves, uint32_t base,
    LaneBounds& bounds) {
  float* ages = streams.ages + base;
  const __m128 zero = _mm_setzero_ps();
  const __m128 old_age = _mm_loadu_ps(ages);
  __m128 live = _mm_cmpge_ps(old_age, zero);
  if (_mm_movemask_ps(live) == 0) return;

  const ParticleEmitterDefinition& definition = *context.definition;
  ParticleStore& store = emitter.particles;
  const auto load = [&](ParticleStore::StreamIndex index) {
    return _mm_load_ps(streams.Stream(index) + base);
  };
  const __m128 px = load(ParticleStore::kPositionX);
  const __m128 py = load(ParticleStore::kPositionY);
  const __m128 pz = load(ParticleStore::kPositionZ);
  const __m128 vx = load(ParticleStore::kVelocityX);
  const __m128 vy = load(ParticleStore::kVelocityY);
  const __m128 vz = load(ParticleStore::kVelocityZ);
  const __m128 air = load(ParticleStore::kAirResistance);
  const __m128 dt = _mm_set1_ps(k.step);

  // Ages, and death by age or distance from the owner.
  __m128 age = _mm_add_ps(old_age, _mm_mul_ps(load(ParticleStore::kInvLifetime), dt));
  {
    const __m128 dx = _mm_sub_ps(px, _mm_set1_ps(k.owner.x));
    const __m128 dy = _mm_sub_ps(py, _mm_set1_ps(k.owner.y));
    const __m128 dz = _mm_sub_ps(pz, _mm_set1_ps(k.owner.z));
    const __m128 distance_sq =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 dead =
        _mm_and_ps(live, _mm_or_ps(_mm_cmpge_ps(age, _mm_set1_ps(1.0f)),
                                   _mm_cmpgt_ps(distance_sq, _mm_set1_ps(kParticleMaxDistanceSq))));
    const int dead_lanes = _mm_movemask_ps(dead);
    if (dead_lanes != 0) {
      for (uint32_t i = 0; i < 4; ++i) {
        if ((dead_lanes >> i) & 1) KillParticle(emitter, context, base + i);
      }
      live = _mm_andnot_ps(dead, live);
      if (_mm_movemask_ps(live) == 0) return;
    }
  }

  // Half-extents from the size curves.
  __m128 size_at_age;
  __m128 rotation_at_age;
  curves.Sample(CurvePositions(age), size_at_age, rotation_at_age);
  __m128 half = _mm_mul_ps(
      _mm_mul_ps(load(ParticleStore::kSize), size_at_age),
      SampleCurve4(streams.sizeMast, CurvePositions(load(ParticleStore::kBirthFraction))));
  if (!kPlain && k.perspective) {
    alignas(16) float factor[4];
    for (uint32_t i = 0; i < 4; ++i) {
      factor[i] = PerspectiveFactor(context, store.Position(base + i));
    }
    half = _mm_mul_ps(half, _mm_load_ps(factor));
  }

  // Wind.
  __m128 ax = zero, ay = zero, az = zero;
  if (k.wind) {
    __m128 speed;
    __m128 direction[3];
    if (context.windMask != 0 && context.wind != nullptr) {
      SampleWind4(*context.wind, speed, context.windMask, px, py, pz, context.globalWind, 0.0f,
                  direction, kParticleWindFlags);
    } else {
      speed = _mm_set1_ps(context.globalWind.speed);
      direction[0] = _mm_set1_ps(context.globalWind.dirX);
      direction[1] = zero;
      direction[2] = _mm_set1_ps(context.globalWind.dirY);
    }
    const __m128 strength = _mm_mul_ps(_mm_mul_ps(air, _mm_set1_ps(definition.WindInfluence)),
                                       _mm_min_ps(speed, _mm_set1_ps(20.0f)));
    ax = _mm_mul_ps(strength, direction[0]);
    ay = _mm_mul_ps(strength, direction[1]);
    az = _mm_mul_ps(strength, direction[2]);
  }

  __m128 nvx = vx, nvy = vy, nvz = vz;
  Integrate4(nvx, nvy, nvz, ax, ay, az, load(ParticleStore::kGravity), air, dt);
  // Free motion for every lane; colliding lanes replace theirs below.
  __m128 qx = _mm_add_ps(px, _mm_mul_ps(nvx, dt));
  __m128 qy = _mm_add_ps(py, _mm_mul_ps(nvy, dt));
  __m128 qz = _mm_add_ps(pz, _mm_mul_ps(nvz, dt));
  if (!kPlain && k.collisions) {
    alignas(16) float out[7][4];
    _mm_store_ps(out[0], qx);
    _mm_store_ps(out[1], qy);
    _mm_store_ps(out[2], qz);
    _mm_store_ps(out[3], nvx);
    _mm_store_ps(out[4], nvy);
    _mm_store_ps(out[5], nvz);
    _mm_store_ps(out[6], age);
    const int live_lanes = _mm_movemask_ps(live);
    for (uint32_t i = 0; i < 4; ++i) {
      if (((live_lanes >> i) & 1) == 0) continue;
      Vector3 position = store.Position(base + i);
      Vector3 velocity = store.Velocity(base + i);
      const Vector3 free{out[3][i], out[4][i], out[5][i]};
      const Vector3 wind{Lane(ax, i), Lane(ay, i), Lane(az, i)};
      if (CollideParticle(emitter, context, k, base + i, out[6][i], position, velocity, free,
                          wind)) {
        out[0][i] = position.x;
        out[1][i] = position.y;
        out[2][i] = position.z;
        out[3][i] = velocity.x;
        out[4][i] = velocity.y;
        out[5][i] = velocity.z;
      }
    }
    qx = _mm_load_ps(out[0]);
    qy = _mm_load_ps(out[1]);
    qz = _mm_load_ps(out[2]);
    nvx = _mm_load_ps(out[3]);
    nvy = _mm_load_ps(out[4]);
    nvz = _mm_load_ps(out[5]);
    age = _mm_load_ps(out[6]);
  }

  if (!kPlain && k.spring != 0.0f) {
    // Pulled toward the line through the emitter origin along the frame's third axis.
    const Vector3& n = step.worldRotation.forward;
    const Vector3& o = step.origin;
    const __m128 nx = _mm_set1_ps(n.x), ny = _mm_set1_ps(n.y), nz = _mm_set1_ps(n.z);
    const __m128 along = _mm_sub_ps(
        _mm_set1_ps(Dot(n, o)),
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, qx), _mm_mul_ps(ny, qy)), _mm_mul_ps(nz, qz)));
    const __m128 a = _mm_set1_ps(k.spring);
    const auto pull = [&](__m128 q, float origin, __m128 axis) {
      const __m128 target = _mm_add_ps(_mm_set1_ps(origin), _mm_mul_ps(axis, along));
      return _mm_add_ps(q, _mm_mul_ps(a, _mm_sub_ps(target, q)));
    };
    qx = pull(qx, o.x, nx);
    qy = pull(qy, o.y, ny);
    qz = pull(qz, o.z, nz);
  }

  __m128 new_angle = zero;
  __m128 old_angle = zero;
  if (k.rotate) {
    // Collisions may have moved the age on; the curve is read where it now stands.
    __m128 rotation = rotation_at_age;
    if (!kPlain && k.collisions) {
      __m128 unused_size;
      curves.Sample(CurvePositions(age), unused_size, rotation);
    }
    old_angle = load(ParticleStore::kAngle);
    new_angle = _mm_add_ps(
        old_angle, _mm_mul_ps(_mm_mul_ps(rotation, load(ParticleStore::kRotationSpeed)), dt));
  }
  const ChunkMotion motion{{px, py, pz}, {qx, qy, qz}, {vx, vy, vz}, {nvx, nvy, nvz},
                           age,          half,         old_angle,    new_angle};
  // Most chunks are wholly live and need no masking.
  if (_mm_movemask_ps(live) == 0xF) {
    WriteBack<true>(streams, ages, base, k.rotate, live, motion, bounds);
  } else {
    WriteBack<false>(streams, ages, base, k.rotate, live, motion, bounds);
  }
  if (!kPlain && k.prefab) {
    const int live_lanes = _mm_movemask_ps(live);
    for (uint32_t i = 0; i < 4; ++i) {
      if ((live_lanes >> i) & 1) UpdatePrefabRotation(emitter, definition, k.step, base + i);
    }
  }
  if (!kPlain && k.prefab && context.async == 0 && context.scene != nullptr) {
    context.scene->DispatchParticleContacts();
  }
}

// Chunk ranges [first, last) of one update.
using ChunkRuns = std::array<std::array<uint32_t, 2>, 2>;

// Every chunk of the runs; the bounds of their live particles. The constants and streams come by
// value: copies no other code can reach stay in registers across the vector stores.
template <bool kPlain>
LaneBounds UpdateChunks(ParticleEmitter& emitter, EmitterUpdateContext& context,
                        const EmitterStep& step, const BatchConstants k,
                        const UpdateStreams streams, const AgeCurves& curves,
                        const ChunkRuns& runs) {
  LaneBounds bounds;
  for (int c = 0; c < 3; ++c) {
    bounds.min[c] = _mm_set1_ps(3.402823466e+38f);
    bounds.max[c] = _mm_set1_ps(-3.402823466e+38f);
  }
  for (const auto& run : runs) {
    for (uint32_t c = run[0]; c < run[1]; ++c) {
      UpdateChunk<kPlain>(emitter, context, step, k, streams, curves, 4 * c, bounds);
    }
  }
  return bounds;
}

using ChunkLoop = LaneBounds (*)(ParticleEmitter&, EmitterUpdateContext&, const EmitterStep&,
                                 BatchConstants, UpdateStreams, const AgeCurves&, const ChunkRuns&);
// By plain.
constexpr ChunkLoop kChunkLoops[2] = {UpdateChunks<false>, UpdateChunks<true>};

}  // namespace

void KillParticle(ParticleEmitter& emitter, EmitterUpdateContext& context, uint32_t slot) {
  --emitter.liveCount;
  emitter.ages[slot] = -1.0f;
  if (emitter.prefabSlots != nullptr) {
    RefPtr<WeakPtrTracker> tracker = std::move(emitter.prefabSlots[slot].entity);
    WeakPtrBase* target = tracker ? tracker->target : nullptr;
    if (target != nullptr) {
      auto* entity = static_cast<Entity*>(ManagedInstance::FromWeakBase(target));
      if (context.async != 0) {
        // Entities are not deleted on a worker: the world deletes them after the jobs.
        if (context.scene != nullptr) context.scene->QueueEntityDelete(entity);
      } else if (context.entitiesToDelete != nullptr) {
        context.entitiesToDelete->push_back(std::move(tracker));
      } else {
        DeleteParticleEntity(entity);
      }
    }
  }
  if (slot == emitter.ringStart) {
    uint32_t next = slot;
    while (next != emitter.ringEnd && emitter.ages[next] < 0.0f) {
      next = next + 1 == emitter.capacity ? 0 : next + 1;
    }
    emitter.ringStart = next;
  }
}

void UpdateParticles(ParticleEmitter& emitter, EmitterUpdateContext& context,
                     const EmitterStep& step) {
  if (emitter.ringStart == emitter.ringEnd) return;
  const ParticleEmitterDefinition& definition = *context.definition;
  const uint32_t flags = emitter.emitterFlags;
  BatchConstants k;
  k.step = step.step;
  if (emitter.spring != 0.0f) k.spring = std::min(1.0f, emitter.spring / (step.step + 1.0f));
  k.slidingDamping = std::pow(1.0f - definition.RotDampBySliding, step.step);
  k.collisions = (flags & kEmitterCollisions) != 0;
  if (k.collisions) {
    k.normalRestitution = definition.NormalRestitution;
    k.tangentialRestitution = definition.TagentialRestitution;
    k.friction = std::pow(1.0f - definition.Friction, step.step);
    k.emitterOrigin = step.origin;
    k.suppressDistanceSq = definition.CollisionDistThresh * definition.CollisionDistThresh;
    k.lifetimeShortening = definition.LifetimeShortening;
  }
  k.wind = (flags & kEmitterWind) != 0;
  k.rotate = (flags & kEmitterNoSpriteRotation) == 0;
  k.prefab = emitter.prefabSlots != nullptr;
  k.perspective = definition.PerspCompFactor != 0.0f && context.scene != nullptr;
  const bool local = (flags & kEmitterLocalTransform) != 0;
  k.owner = local ? Vector3{} : context.ownerMatrix.position;

  const AgeCurves curves(definition);
  // The chunks of four slots that the ring [ringStart, ringEnd) covers: one run, or two when
  // the ring wraps (the chunk of ringStart is not taken twice when the ring ends in it too).
  const uint32_t first = emitter.ringStart / 4;
  const uint32_t last = (emitter.ringEnd + 3) / 4;  // one past
  const bool wraps = emitter.ringStart >= emitter.ringEnd;
  const ChunkRuns runs = {{{first, wraps ? emitter.particles.PaddedCapacity() / 4 : last},
                           {0, wraps ? std::min(last, first) : 0}}};
  const bool plain = !k.collisions && !k.perspective && k.spring == 0.0f && !k.prefab;
  const LaneBounds bounds = kChunkLoops[plain ? 1 : 0](
      emitter, context, step, k, UpdateStreams(emitter, definition), curves, runs);

  if (emitter.liveCount == 0) {
    emitter.ringStart = 0;
    emitter.ringEnd = 0;
    return;
  }
  const auto fold_min = [](__m128 v) {
    v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_min_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
  };
  const auto fold_max = [](__m128 v) {
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_max_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
  };
  Aabb box{{fold_min(bounds.min[0]), fold_min(bounds.min[1]), fold_min(bounds.min[2])},
           {fold_max(bounds.max[0]), fold_max(bounds.max[1]), fold_max(bounds.max[2])}};
  if (local) {
    if ((flags & kEmitterHasOffset) != 0) {
      box.min = box.min + emitter.offset;
      box.max = box.max + emitter.offset;
    }
    GrowBox(*context.localBounds, box.min, box.max);
  } else {
    GrowBox(*context.worldBounds, box.min, box.max);
  }
  emitter.emitterBounds = box;
}

}  // namespace tsr::particles_internal
