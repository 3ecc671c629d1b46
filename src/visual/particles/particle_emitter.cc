/*
 * Simulates one emitter: seeds its parameters from a definition, advances its particles, emits new
 * ones and works out its light and wind. Init must run first, since it allocates the ring and the
 * ages that everything else indexes. Each UpdateEmitter call then builds an EmitterStep with the
 * origin, rotations and time span, moves the existing particles, turns banked time into a particle
 * count and spawns that many into the ring. An age of 0 or more marks a live slot and a negative
 * one a free slot. Curves are sampled either over the emitting period or over a particle's own
 * life.
 */
#include "visual/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "script/instances/weak_ptr.h"
#include "visual/particles/internal/emitter_step.h"
#include "visual/particles/particle_random.h"
#include "visual/particles/prefab_particles.h"
#include "visual/particles/scene/world_render_scene.h"

namespace tsr {

using particles_internal::EmitterStep;
using particles_internal::GrowBox;
using particles_internal::Rotate;
using particles_internal::TransformPoint;

namespace {

constexpr float kEmitterDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kGravity = -9.81f;

// Sample index and fraction of t over a 128-sample curve.
void CurvePosition(float t, uint32_t& index, float& fraction) {
  // NaN fails both tests and lands on 0.
  t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
  // 128 samples make 127 intervals: t = 0.5 gives x = 63.5, so index 63 and fraction 0.5.
  const float x = t * static_cast<float>(kParticleCurveSampleCount - 1);
  index = static_cast<uint32_t>(x);
  fraction = x - static_cast<float>(index);
  // At t = 1 the index would be 127 and the caller's read of index + 1 would pass the end. Index
  // 126 with fraction 1 gives the same last sample.
  if (index >= kParticleCurveSampleCount - 1) {
    index = kParticleCurveSampleCount - 2;
    fraction = 1.0f;
  }
}

// Vectors are fast only when the samples are the fixed size the index math assumes.
template <class T>
T SampleCurveOf(const ParticleCurveOf<T>& curve, float t) {
  // A sample count other than the expected one falls back to the constant, as the index math would
  // otherwise read outside the vector.
  if (curve.samples.size() != kParticleCurveSampleCount) return curve.constant;
  uint32_t i;
  float f;
  CurvePosition(t, i, f);
  const T& a = curve.samples[i];
  const T& b = curve.samples[i + 1];
  return a + (b - a) * f;
}

void SpawnPosition(const ParticleEmitter& emitter, const EmitterUpdateContext& context,
                   const EmitterStep& step, uint8_t shape, float fraction, Vector3& out) {
  const bool local = (emitter.emitterFlags & kEmitterLocalTransform) != 0;
  // Spreads the particles of one step along the path the emitter travelled, instead of bunching
  // them at its end: four particles start at 0, 0.25, 0.5 and 0.75 of the way.
  const Vector3 origin = step.prevOrigin + (step.origin - step.prevOrigin) * fraction;
  if (shape == kParticleShapePoint) {
    out = local ? Vector3{} : origin;
    return;
  }
  alignas(16) float w[4];
  _mm_store_ps(w, ParticleRandom4());
  // Maps random numbers from 0..1 to -1..1 on each axis; the fourth becomes a signed distance
  // along the direction.
  const Vector3 d{2.0f * w[0] - 1.0f, 2.0f * w[1] - 1.0f, 2.0f * w[2] - 1.0f};
  const float radial = 2.0f * w[3] - 1.0f;
  Vector3 p;
  switch (shape) {
    case kParticleShapeBox:
      p = Rotate({d.x * emitter.shapeSize.x, d.y * emitter.shapeSize.y, d.z * emitter.shapeSize.z},
                 step.anglesRotation);
      break;
    case kParticleShapeSphere:
      // The direction is normalised and then scaled by a random share of the radius. That share is
      // even in distance, not in volume, so particles are denser near the centre. A sphere looks
      // the same however it is turned, so the emitter's angles are left out.
      p = d * (FastInvSqrt(LengthSq(d)) * radial * emitter.shapeSize.x);
      break;
    case kParticleShapeEllipse: {
      const Vector3 unit = d * (FastInvSqrt(LengthSq(d)) * radial);
      p = Rotate({unit.x * emitter.shapeSize.x, unit.y * emitter.shapeSize.y,
                  unit.z * emitter.shapeSize.z},
                 step.anglesRotation);
      break;
    }
    default:
      out = {};
      return;
  }
  // Local particles stay in the owner's space. World ones are turned by the owner's axes and moved
  // to the interpolated origin here, once and for all, so they don't follow the owner later.
  out = local ? p : Rotate(p, context.ownerMatrix.axes) + origin;
}

// Writes one particle at ringEnd; false when its lifetime comes out 0.
bool SpawnParticle(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                   EmitterUpdateContext& context, const EmitterStep& step, uint32_t i,
                   float fraction) {
  const uint32_t flags = emitter.emitterFlags;
  Particle p;
  SpawnPosition(emitter, context, step, definition.ShapeType, fraction, p.position);

  if ((flags & kEmitterLifetimeByAnim) != 0) {
    // Makes the particle live for one run of its animation: 60 frames at 30 per second give 0.5, a
    // life of 2 seconds. lifetimeRnd is added to the frame rate here, not to seconds.
    p.invLifetime = (definition.AnimFPS + ParticleRandom() * emitter.lifetimeRnd) /
                    static_cast<float>(std::max<uint16_t>(definition.frameCount, 1));
  } else {
    float lifetime = emitter.lifetime + ParticleRandom() * emitter.lifetimeRnd;
    // Faster emitters give shorter lives: a factor of 0.5 at a smoothed speed of 2 halves the
    // lifetime.
    if (definition.LifetimeVelFactor != 0.0f) {
      lifetime /= definition.LifetimeVelFactor * emitter.smoothedSpeed + 1.0f;
    }
    p.invLifetime = 1.0f / lifetime;
  }
  // A lifetime of 0 or less (or none at all) would never age its particle out: the slot would
  // read as free while still counted, and the emitter would never end.
  if (!(p.invLifetime > 0.0f) || !std::isfinite(p.invLifetime)) return false;

  // The particle's own moment within the emitting period, used for the curves below. With t0 =
  // 0.2, t1 = 0.4 and four particles, i = 2 gives 0.3.
  p.birthFraction =
      static_cast<float>(i) / static_cast<float>(step.count) * (step.t1 - step.t0) + step.t0;
  if ((flags & kEmitterRandomUFlip) != 0) p.uFlip = ParticleRandom15() < 0x3FFF ? 1 : 0;
  const float bf = p.birthFraction;

  // Starts from the azimuth the previous particle left behind, plus a random part, then wraps it
  // into the full circle and into the cone's width, coneAngle.x. The small tolerance keeps a value
  // lying exactly on the edge from wrapping to 0.
  float az = ParticleRandom() * definition.ConeAngleRndRange + emitter.azimuth;
  if (az >= kTwoPi) az -= kTwoPi;
  if (az > emitter.coneAngle.x + 1e-6f) az -= emitter.coneAngle.x;
  // The elevation lies between coneAngle.z and coneAngle.y, both counted from straight up: when
  // both are 0, each particle leaves along +y.
  const float el = ParticleRandom() * (emitter.coneAngle.y - emitter.coneAngle.z) +
                   std::numbers::pi_v<float> / 2.0f + emitter.coneAngle.z;
  const float speed = ParticleRandom() * emitter.velocityRnd + emitter.velocity;
  const float cos_el = std::cos(el);
  const Vector3 d{std::cos(az) * cos_el * speed, std::sin(el) * speed,
                  std::sin(az) * cos_el * speed};
  // Local velocities get the emitter's own angles alone; world ones need the owner's axes as well.
  const Matrix33& rotation =
      (flags & kEmitterLocalTransform) != 0 ? step.anglesRotation : step.worldRotation;
  p.velocity =
      (Rotate(d, rotation) + step.inheritedVelocity) * SampleCurve(definition.VelocityMast, bf);

  // Moves the next particle on by at least ConeAngleMinDist, so directions fan out rather than
  // cluster. With no random range, a width of 3 and a distance of 1, the azimuths run 0, 1, 2, 3
  // and then start again at 0.
  float next_azimuth = az + definition.ConeAngleMinDist;
  if (next_azimuth >= kTwoPi) next_azimuth -= kTwoPi;
  emitter.azimuth = next_azimuth > emitter.coneAngle.x ? 0.0f : next_azimuth;

  if ((flags & kEmitterRandomFrame) != 0) {
    // Scales a 15-bit random number to a frame without reaching frameCount: with 8 frames the
    // largest input, 32767, gives 7.
    p.frame = static_cast<uint16_t>((ParticleRandom15() * definition.frameCount) >> 15);
  }
  p.size = ParticleRandom() * emitter.sizeRnd + emitter.size;
  p.angle = (flags & kEmitterRandomAngle) != 0
                ? static_cast<float>(ParticleRandom15()) * kTwoPi / 32767.0f
                : 0.0f;
  p.gravity = (ParticleRandom() * emitter.gravityScaleRnd + emitter.gravityScale) * kGravity;
  p.airResistance = (ParticleRandom() * emitter.airResistanceRnd + emitter.airResistance) *
                    SampleCurve(definition.AirResistanceMast, bf);
  p.collisionSuppressed =
      (flags & kEmitterCollisions) != 0 && definition.CollisionDistThresh > 0.0f ? 1 : 0;
  p.rotationSpeed = (ParticleRandom() * definition.rotationSpeedRnd3D.x + emitter.rotationSpeed) *
                    SampleCurve(definition.RotationSpeedMast, bf);
  // 8192 of the 32768 possible values pass, so about a quarter of the particles turn the other
  // way.
  if ((flags & kEmitterRandomRotDir) != 0 && ParticleRandom15() >= 24576) {
    p.rotationSpeed = -p.rotationSpeed;
  }

  // The size at birth, with the size curve read at age 0. It serves as a half extent, so the box
  // grows by q on each side of the particle.
  const float q = p.size * SampleCurve(definition.Size, 0.0f) *
                  SampleCurve(definition.SizeMast, bf) *
                  particles_internal::PerspectiveFactor(context, p.position);
  const Vector3 half{q, q, q};
  if ((flags & kEmitterLocalTransform) != 0) {
    // A local position is stored without the emitter's offset, so the offset has to be added for
    // the bounds.
    const Vector3 centre = p.position + emitter.offset;
    GrowBox(*context.localBounds, centre - half, centre + half);
  } else {
    GrowBox(*context.worldBounds, p.position - half, p.position + half);
  }

  const uint32_t slot = emitter.ringEnd;
  emitter.particles.Set(slot, p);
  // An age of 0 turns the slot from free to live.
  emitter.ages[slot] = 0.0f;
  if (emitter.prefabSlots != nullptr) SpawnPrefabParticle(emitter, definition, slot);
  uint32_t next = slot + 1 == emitter.capacity ? 0 : slot + 1;
  if (next == emitter.ringStart) {
    // The ring has come round to its oldest particle: the new one takes its place, so the
    // count stays and the oldest leaves the ring instead of lingering outside it.
    if (emitter.ages[next] >= 0.0f) {
      particles_internal::KillParticle(emitter, context, next);
    }
    // Steps past the slot just freed, so the slot at ringEnd stays empty. With capacity 4, start 0
    // and end 3, writing slot 3 kills slot 0 and leaves start 1 and end 0.
    emitter.ringStart = next + 1 == emitter.capacity ? 0 : next + 1;
  }
  ++emitter.liveCount;
  emitter.ringEnd = next;
  return true;
}

}  // namespace

namespace particles_internal {

// Enlarges distant particles to offset their shrinking on screen. The factor is 1 up to
// PerspCompStart and then grows linearly with depth: with a start of 10 and a factor of 0.5, a
// depth of 20 gives 1.5.
float PerspectiveFactor(const EmitterUpdateContext& context, const Vector3& position) {
  const ParticleEmitterDefinition& definition = *context.definition;
  if (definition.PerspCompFactor == 0.0f || context.scene == nullptr) return 1.0f;
  const float depth = context.scene->CameraDepth(position);
  // Written as a negated test so that a NaN depth also gives 1.
  if (!(depth > definition.PerspCompStart)) return 1.0f;
  return definition.PerspCompFactor / definition.PerspCompStart * depth -
         definition.PerspCompFactor + 1.0f;
}

}  // namespace particles_internal

// Defined here rather than in the header, where the types held by the RefPtr members are only
// declared, not complete.
ParticleEmitter::ParticleEmitter() = default;
ParticleEmitter::~ParticleEmitter() = default;
ParticleEmitter::ParticleEmitter(ParticleEmitter&&) noexcept = default;
ParticleEmitter& ParticleEmitter::operator=(ParticleEmitter&&) noexcept = default;

void ParticleEmitter::Init(const ParticleEmitterDefinition& definition) {
  // At least one slot, so that ring indices such as 0 are valid.
  capacity = std::clamp<uint32_t>(definition.MaxNum, 1, kParticleMaxNumLimit);
  particles.Allocate(capacity);
  // Padded like the particle store because particles are advanced four at a time; the surplus
  // entries keep a negative age and so read as free.
  ages = std::make_unique<float[]>(particles.PaddedCapacity());
  if ((definition.definitionFlags & kEmitterPrefab) != 0) {
    prefabSlots = std::make_unique<PrefabParticleSlot[]>(capacity);
  }
  shapeSize = definition.ShapeSize;
  velocity = definition.Velocity;
  velocityRnd = definition.VelocityRND;
  velocityAffect = definition.VelAffect;
  offset = definition.Offset;
  angles = definition.Angles;
  coneAngle = definition.ConeAngle;
  gravityScale = definition.GravityMultiply;
  gravityScaleRnd = definition.GravityMultiplyRND;
  size = definition.SizeMultiplier;
  sizeRnd = definition.SizeRND;
  stretch = definition.StretchMultiplier;
  lifetime = definition.Lifetime;
  lifetimeRnd = definition.LifetimeRND;
  birthRate = definition.BirthRate;
  birthRateRnd = definition.BirthRateRND;
  birthRateVel = definition.BirthRateVel;
  rotationSpeed = definition.rotationSpeed3D.x;
  airResistance = definition.AirResistance;
  airResistanceRnd = definition.AirResistanceRND;
  emittingTime = std::max(0.0f, definition.EmittingTime);
  spring = definition.Spring;
  scaleX = definition.ScaleX;
  scaleY = definition.ScaleY;
  centerX = definition.CenterX;
  centerY = definition.CenterY;
  maxLv = definition.MaxLV;
  // These two bits are worked out from the vectors themselves, whatever the definition's flags
  // say.
  emitterFlags = definition.definitionFlags & ~(kEmitterHasOffset | kEmitterHasAngles);
  if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) emitterFlags |= kEmitterHasOffset;
  if (angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f) emitterFlags |= kEmitterHasAngles;
  emitterBounds = particles_internal::EmptyBox();
  currentTime = 0.0f;
  ringStart = 0;
  // Has to come after the allocations, since it fills the ages over the store's padded capacity.
  // ringStart is set just above because ResetEmitter leaves it alone.
  ResetEmitter(*this);
}

float SampleCurve(const ParticleCurve& curve, float t) {
  return SampleCurveOf(curve, t);
}
Vector3 SampleCurve(const ParticleColorCurve& curve, float t) {
  return SampleCurveOf(curve, t);
}

void ResetEmitter(ParticleEmitter& emitter) {
  // Infinity is a marker, not a time: UpdateEmitter recognises it and emits one particle without
  // waiting for time to build up.
  emitter.emitRemainder = std::numeric_limits<float>::infinity();
  emitter.ringEnd = 0;
  emitter.liveCount = 0;
  std::fill_n(emitter.ages.get(), emitter.particles.PaddedCapacity(), -1.0f);
}

bool UpdateEmitter(ParticleEmitter& emitter, EmitterUpdateContext& context, float dt) {
  const ParticleEmitterDefinition& definition = *context.definition;
  const uint32_t flags = emitter.emitterFlags;
  float step = dt * emitter.timeScale;
  // Caps the step after a long frame: with minFps 20, a dt of 0.2 advances the emitter by 0.05,
  // and the rest is dropped.
  if (context.minFps > 0) step = std::min(step, 1.0f / static_cast<float>(context.minFps));
  emitter.emitterBounds = particles_internal::EmptyBox();

  EmitterStep s;
  s.step = step;
  const Matrix34& owner = context.ownerMatrix;
  s.origin =
      (flags & kEmitterHasOffset) != 0 ? TransformPoint(owner, emitter.offset) : owner.position;
  s.anglesRotation.SetIdentity();
  s.worldRotation = owner.axes;
  if ((flags & kEmitterHasAngles) != 0) {
    s.anglesRotation.FromAngles(emitter.angles.y * kEmitterDegToRad,
                                emitter.angles.x * kEmitterDegToRad,
                                emitter.angles.z * kEmitterDegToRad);
    // The emitter's angles are applied in the owner's space, so a turning owner carries the
    // emission direction with it.
    Matrix33::Multiply(s.worldRotation, owner.axes, s.anglesRotation);
  }
  // Runs before emission, so particles born in this step keep age 0 and are first moved in the
  // next one.
  particles_internal::UpdateParticles(emitter, context, s);

  const bool repeat = (flags & kEmitterRepeat) != 0;
  // Without an emitting time nothing is emitted and the divisions by it below must not be reached.
  // Such an emitter ends once its remaining particles are gone, unless it repeats.
  if (emitter.emittingTime == 0.0f) {
    emitter.currentTime = 0.0f;
    return !repeat && emitter.liveCount == 0;
  }
  const float g = emitter.currentTime;
  float h = g + step;
  if (h >= emitter.emittingTime) {
    if (repeat) {
      // fmod, not repeated subtraction: a tiny emitting time would take forever.
      h = std::fmod(h, emitter.emittingTime);
    } else if ((context.updateFlags & kUpdateRestartPeriod) != 0) {
      h = 0.0f;
    } else {
      // The period is over: time is held at its end, nothing more is emitted, and the emitter ends
      // when its last particle dies.
      emitter.currentTime = emitter.emittingTime;
      return emitter.liveCount == 0;
    }
  }
  emitter.currentTime = h;
  if (emitter.lifetime + emitter.lifetimeRnd == 0.0f) return false;
  s.t1 = h / emitter.emittingTime;
  // After a wrap h is smaller than g, and the span then begins at 0. With an emitting time of 2, g
  // = 1.9 and a step of 0.2, h is about 0.1, so t0 = 0 and t1 = 0.05.
  s.t0 = (g > h ? 0.0f : g) / emitter.emittingTime;

  if ((flags & kEmitterVelocityDependent) != 0) {
    Vector3 v = context.parentVelocity;
    if (definition.ParentVelRelToAir != 0.0f && (flags & kEmitterWind) != 0) {
      // Takes away a share of the wind, so the speed is measured against the air rather than the
      // ground.
      v = v - EmitterWindVelocity(context, s.origin) * definition.ParentVelRelToAir;
    }
    s.emitterSpeed = std::sqrt(LengthSq(v));
    if (definition.LifetimeVelFactor > 0.0f) {
      // Closes the share step / LifetimeVelSmoothing of the gap: going from 2 towards 6 with a
      // step of 0.1 and a smoothing of 0.4 gives 3. A step longer than the smoothing time jumps
      // straight to the new speed, which avoids overshooting.
      emitter.smoothedSpeed =
          step <= definition.LifetimeVelSmoothing
              ? (s.emitterSpeed - emitter.smoothedSpeed) * step / definition.LifetimeVelSmoothing +
                    emitter.smoothedSpeed
              : s.emitterSpeed;
    }
  }

  float rate = emitter.birthRate + ParticleRandom() * emitter.birthRateRnd;
  if (emitter.birthRateVel != 0.0f && definition.BirthRate != 0.0f && context.prevPositionValid) {
    // The extra rate scales with how far the live birth rate has moved from the definition's: 5
    // against 10, with a birthRateVel of 2 and a speed of 3, adds 3 per second.
    rate += emitter.birthRate / definition.BirthRate * emitter.birthRateVel * s.emitterSpeed;
  }
  rate *= SampleCurve(definition.BRateMast, s.t1);
  // Also catches NaN, and protects the division by rate below.
  if (!(rate > 0.0f)) return false;

  float count;
  float remainder;
  if (std::isinf(emitter.emitRemainder)) {
    count = 1.0f;
    remainder = 0.0f;
  } else {
    // Counts whole particles from the time banked before this step; the step itself is added
    // afterwards.
    count = std::floor(emitter.emitRemainder * rate);
    remainder = emitter.emitRemainder;
  }
  // Keeps the time not spent on particles. At rate 10 with 0.25 banked and a step of 0.1, two
  // particles cost 0.2 and 0.15 remains. The first particle after a reset can cost more than the
  // step, hence the floor of 0.
  emitter.emitRemainder = std::max(0.0f, remainder + step - count / rate);
  const int32_t lod = static_cast<int32_t>(context.lodLevel);
  // Tested after the remainder is settled, so an emitter outside its detail range doesn't save up
  // time and burst when it comes back into range.
  if (lod < definition.LodMin || lod > definition.LodMax) return false;
  // At most capacity particles can come out of one step; NaN gives none.
  s.count = std::min(SaturatingCast<uint32_t>(count), emitter.capacity);
  if (s.count == 0) return false;

  s.inheritedVelocity =
      definition.VelAffect > 0.0f ? context.parentVelocity * definition.VelAffect : Vector3{};
  // Without a valid previous position both ends of the path coincide, and no trail is drawn from a
  // stale place.
  s.prevOrigin = s.origin;
  if (context.prevPositionValid) {
    s.prevOrigin = context.prevPosition;
    if ((flags & kEmitterHasOffset) != 0) {
      // Only the owner's previous position is known, so its current axes turn the offset for both
      // ends of the path.
      s.prevOrigin = s.prevOrigin + Rotate(emitter.offset, owner.axes);
    }
  }
  float fraction = 0.0f;
  const float fraction_step = 1.0f / static_cast<float>(s.count);
  // The live count is read again on each pass because SpawnParticle changes it; the loop stops
  // while one slot is still free.
  for (uint32_t i = 0; i < s.count && emitter.liveCount + 1 < emitter.capacity; ++i) {
    SpawnParticle(emitter, definition, context, s, i, fraction);
    // Advances even if the particle was refused, so the others keep their even spacing.
    fraction += fraction_step;
  }
  return false;
}

Vector4 EmitterLightColour(const ParticleEmitter& emitter, const WorldRenderScene* scene,
                           const ParticleEmitterDefinition& definition) {
  if ((emitter.emitterFlags & kEmitterEnableLight) == 0) return {};
  // An emitter without an emitting time stands at the start of its curves.
  const float t = emitter.emittingTime > 0.0f ? emitter.currentTime / emitter.emittingTime : 0.0f;
  const Vector3 c = SampleCurve(definition.LightColorMast, t);
  const float k = SampleCurve(definition.LightIntensityMast, t);
  const float x = std::min(emitter.maxLv + 20.999f, definition.LightIntensityResponse);
  // At intensity k = 1 this is 2^maxLv and the base below is 0, so the colour comes out at full
  // strength. At k = 0 both are 2^(maxLv - x), so white cancels to 0 and darker channels fall
  // below it, to be clamped later.
  const float l = std::exp2(k * x + (emitter.maxLv - x));
  const float base = std::exp2(emitter.maxLv - x) * (1.0f - k);
  Vector3 rgb = c * l - Vector3{base, base, base};
  if (definition.RelativeLV != 0 && scene != nullptr) {
    rgb = rgb * (1.0f / scene->GetCameraLodFactor(scene->lastActiveCamera));
  }
  const auto clamp = [](float v) {
    // Negative values and NaN become 0, and infinity becomes the largest float.
    return v > 0.0f ? std::min(v, std::numeric_limits<float>::max()) : 0.0f;
  };
  return {clamp(rgb.x), clamp(rgb.y), clamp(rgb.z), 1.0f};
}

float EmitterLightMaxIntensity(const ParticleEmitter& emitter, const WorldRenderScene* scene,
                               const ParticleEmitterDefinition& definition) {
  if ((emitter.emitterFlags & kEmitterEnableLight) == 0) return 0.0f;
  // The peak of EmitterLightColour for a white channel: its value at k = 1, with the same camera
  // scaling.
  float intensity = std::exp2(emitter.maxLv);
  if (definition.RelativeLV != 0 && scene != nullptr) {
    intensity /= scene->GetCameraLodFactor(scene->lastActiveCamera);
  }
  return intensity;
}

Vector3 EmitterWindVelocity(const EmitterUpdateContext& context, const Vector3& point) {
  // The global wind is horizontal: its second component goes to z and y stays 0.
  Vector3 direction{context.globalWind.dirX, 0.0f, context.globalWind.dirY};
  float speed = context.globalWind.speed;
  if (context.windMask != 0 && context.wind != nullptr) {
    speed = SampleWind(*context.wind, context.windMask, point, context.globalWind, 0.0f, direction,
                       kParticleWindFlags);
  }
  // The speed is capped at 20 before the emitter's influence is applied: a speed of 50 with an
  // influence of 0.5 multiplies the direction by 10.
  return direction * (std::min(speed, 20.0f) * context.definition->WindInfluence);
}

}  // namespace tsr
