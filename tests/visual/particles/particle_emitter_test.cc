/*
 * Steps particle emitters through short simulations and checks births, deaths, motion, bounds,
 * curves, light and collisions against values worked out by hand. Most tests alter the definition
 * from PointEmitter, hand it to a ParticleTestWorld to get a component, call Simulate with
 * kUpdateSynchronous so that the results can be read on return, and then inspect the emitter's
 * slots. A slot is live while its age is 0 or more, and liveCount and the ring from ringStart to
 * ringEnd have to agree with the ages. Tests that fill slots by hand therefore set particles,
 * ages, count and ring together before the next update.
 */
#include "visual/particles/particle_emitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/worlds/particle_test_world.h"
#include "visual/particles/emitter_param.h"

namespace tsr {
namespace {

using test::ParticleTestWorld;
using test::PointEmitter;

constexpr float kEmitterStep = 1.0f / 60.0f;

// Returns a copy of the particle at the start of the ring, which is the oldest one only while the
// emitter has live particles.
Particle Oldest(const ParticleEmitter& emitter) {
  return emitter.particles.Get(emitter.ringStart);
}

TEST(ParticleEmitterTest, PointEmitterFallsUnderGravity) {
  ParticleTestWorld world;
  ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()});
  EXPECT_FALSE(effect->Simulate(30, kEmitterStep, kUpdateSynchronous));
  const ParticleEmitter& emitter = effect->GetEmitter(0);
  EXPECT_EQ(emitter.liveCount, 48u);
  EXPECT_EQ(effect->GetNumParticles(), 48u);
  // Born in the first step, moved in the 29 after it: -g dt² (1 + 2 + ... + 29).
  const float expected = -9.81f * 29.0f * 30.0f / 2.0f / 3600.0f;
  // The sum 1 + ... + 29 is 435, so the fall is 9.81 * 435 / 3600, about 1.185 m, and the
  // tolerance about 12 mm.
  EXPECT_NEAR(Oldest(emitter).position.y, expected, std::fabs(expected) * 0.01f);
  EXPECT_EQ(Oldest(emitter).position.x, 0.0f);
  // The bounds hold every particle.
  EXPECT_LE(effect->GetWorldParticleBounds().min.y, expected);
  EXPECT_GE(effect->GetWorldParticleBounds().max.y, 0.0f);
}

TEST(ParticleEmitterTest, EdgeCasesOfEmissionAndMotion) {
  // The setup is a plain function pointer, so the lambdas in the table cannot capture anything.
  struct Case {
    const char* name;
    void (*setup)(ParticleEmitterDefinition&);
    uint32_t steps;
    uint32_t live;  // after the steps
    bool ended;     // what the last update reported
  };
  // The tiny emitting time is there for its period count: one step of 1/60 s spans about 1.7e28
  // periods of 1e-30 s, so counting them off one at a time would not finish. One birth per update
  // is still expected, hence 3 live after 3 steps.
  const Case cases[] = {
      {"capacity 1 never emits", [](ParticleEmitterDefinition& d) { d.MaxNum = 1; }, 5, 0, false},
      {"emitting time 0 ends at once",
       [](ParticleEmitterDefinition& d) {
         d.EmittingTime = 0.0f;
         // Clearing the flags stops the emitter from repeating. The next case has the same
         // emitting time but keeps the flags, and must not end.
         d.definitionFlags = 0;
       },
       1, 0, true},
      {"emitting time 0 repeating goes on",
       [](ParticleEmitterDefinition& d) { d.EmittingTime = 0.0f; }, 3, 0, false},
      {"lifetime 0 makes no particle", [](ParticleEmitterDefinition& d) { d.Lifetime = 0.0f; }, 3,
       0, false},
      // A particle with a lifetime of 0 or less would never age out of its slot.
      {"a negative lifetime makes no particle and the emitter ends",
       [](ParticleEmitterDefinition& d) {
         d.definitionFlags = 0;
         d.EmittingTime = 0.05f;
         d.Lifetime = -1.0f;
       },
       12, 0, true},
      {"a negative animation rate makes no particle and the emitter ends",
       [](ParticleEmitterDefinition& d) {
         // Assigning rather than adding the flag also drops the repeat, without which the emitter
         // could not report its end.
         d.definitionFlags = kEmitterLifetimeByAnim;
         d.EmittingTime = 0.05f;
         d.AnimFPS = -10.0f;
       },
       12, 0, true},
      {"a tiny repeating emitting time does not hang",
       [](ParticleEmitterDefinition& d) { d.EmittingTime = 1e-30f; }, 3, 3, false},
      {"non-repeating stops and ends when its particles die",
       [](ParticleEmitterDefinition& d) {
         // Emission stops after 0.05 s and the last particle lives 0.05 s more, so all is over by
         // about 0.1 s. The 12 updates cover 0.2 s.
         d.definitionFlags = 0;
         d.EmittingTime = 0.05f;
         d.Lifetime = 0.05f;
       },
       12, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleTestWorld world;
    ParticleEmitterDefinition definition = PointEmitter();
    c.setup(definition);
    ParticleEffectComponent* effect = world.MakeComponent({definition});
    // Counting from 1 leaves the last update for the line below, where its return value is
    // checked. At least one update runs in each case.
    for (uint32_t i = 1; i < c.steps; ++i) effect->Simulate(1, kEmitterStep, kUpdateSynchronous);
    EXPECT_EQ(effect->Simulate(1, kEmitterStep, kUpdateSynchronous), c.ended);
    EXPECT_EQ(effect->GetEmitter(0).liveCount, c.live);
  }
}

TEST(ParticleEmitterTest, AWrappingRingKeepsItsCount) {
  ParticleTestWorld world;
  ParticleEmitterDefinition definition = PointEmitter();
  definition.MaxNum = 10;
  definition.Lifetime = 0.07f;
  // 90 births a second are 1.5 per update, so 200 updates make about 300 particles and send the
  // ring round its 10 slots many times.
  definition.BirthRate = 90.0f;
  ParticleEffectComponent* effect = world.MakeComponent({definition});
  const ParticleEmitter& emitter = effect->GetEmitter(0);
  bool wrapped = false;
  for (int i = 0; i < 200; ++i) {
    effect->Simulate(1, kEmitterStep, kUpdateSynchronous);
    // An end below the start means that the live range runs past the last slot and goes on from
    // slot 0.
    wrapped = wrapped || emitter.ringEnd < emitter.ringStart;
    uint32_t live = 0;
    // Goes through the padding slots as well, so a stray live age beyond the real capacity would
    // upset the count.
    for (uint32_t slot = 0; slot < emitter.particles.PaddedCapacity(); ++slot) {
      live += emitter.ages[slot] >= 0.0f ? 1 : 0;
    }
    ASSERT_EQ(live, emitter.liveCount) << "update " << i;
    ASSERT_LE(emitter.liveCount, 9u);
    // The oldest live particle starts the ring.
    if (emitter.liveCount != 0) {
      ASSERT_GE(emitter.ages[emitter.ringStart], 0.0f);
    }
  }
  // Without this the loop could pass on a ring that never wrapped, and prove nothing about
  // wrapping.
  EXPECT_TRUE(wrapped);
}

TEST(ParticleEmitterTest, DistantAndFastParticles) {
  ParticleTestWorld world;
  ParticleEmitterDefinition definition = PointEmitter();
  definition.BirthRate = 1.0f;  // one particle, at the first update
  definition.GravityMultiply = 0.0f;
  ParticleEffectComponent* effect = world.MakeComponent({definition});
  effect->Simulate(1, kEmitterStep, kUpdateSynchronous);
  ParticleEmitter& emitter = effect->GetEmitter(0);
  ASSERT_EQ(emitter.liveCount, 1u);

  // 5000 m/s is limited to 2058 m/s within the step.
  Particle p = emitter.particles.Get(0);
  p.velocity = {5000.0f, 0.0f, 0.0f};
  emitter.particles.Set(0, p);
  effect->Simulate(1, 0.001f, kUpdateSynchronous);
  EXPECT_NEAR(emitter.particles.Velocity(0).x, kParticleMaxSpeed, 0.5f);
  // At the limit a step of 0.001 s covers about 2.06 m. Unlimited, the particle would have gone 5
  // m.
  EXPECT_NEAR(emitter.particles.Position(0).x, kParticleMaxSpeed * 0.001f, 0.01f);

  // 100.01 m from the owner it dies, with most of its life left.
  p.velocity = {};
  p.position = {100.01f, 0.0f, 0.0f};
  emitter.particles.Set(0, p);
  effect->Simulate(1, 0.001f, kUpdateSynchronous);
  EXPECT_EQ(emitter.liveCount, 0u);
}

TEST(ParticleEmitterTest, SphereUsesOnlyTheFirstSizeComponent) {
  ParticleTestWorld world;
  ParticleEmitterDefinition definition = PointEmitter();
  definition.ShapeType = kParticleShapeSphere;
  definition.ShapeSize = {0.5f, 100.0f, 100.0f};
  // Particles must stay where they were born. Under gravity the first would drop 9.81 * 45 / 3600,
  // about 0.12 m, in its nine moves and blur the radius being measured.
  definition.GravityMultiply = 0.0f;
  definition.BirthRate = 2000.0f;
  ParticleEffectComponent* effect = world.MakeComponent({definition});
  effect->Simulate(10, kEmitterStep, kUpdateSynchronous);
  const ParticleEmitter& emitter = effect->GetEmitter(0);
  ASSERT_GT(emitter.liveCount, 100u);
  float farthest = 0.0f;
  for (uint32_t i = 0; i < emitter.capacity; ++i) {
    if (emitter.ages[i] >= 0.0f) {
      farthest = std::max(farthest, std::sqrt(LengthSq(emitter.particles.Position(i))));
    }
  }
  // Within the radius (the reciprocal square root is a 12-bit estimate).
  EXPECT_LE(farthest, 0.5f * 1.001f);
  // The lower limit catches particles bunched near the centre, which would pass the check above.
  EXPECT_GT(farthest, 0.4f);
}

TEST(ParticleEmitterTest, ResetAtTheEndOfTheEmittingTime) {
  ParticleTestWorld world;
  ParticleEmitterDefinition definition = PointEmitter();
  definition.definitionFlags = 0;
  definition.EmittingTime = 0.1f;
  ParticleEffectComponent* effect = world.MakeComponent({definition});
  ParticleEmitter& emitter = effect->GetEmitter(0);
  // Puts the clock at the end of the only period. The reset does not rewind it, so the first
  // update below finds nothing left to emit and reports the end.
  emitter.currentTime = emitter.emittingTime;
  ResetEmitter(emitter);

  EmitterUpdateContext context;
  context.component = effect;
  context.definition = &effect->GetEffect()->GetEmitterDefinition(0);
  // The context keeps pointers to both boxes, so they have to outlive the update calls.
  Aabb world_bounds{};
  Aabb local_bounds{};
  context.worldBounds = &world_bounds;
  context.localBounds = &local_bounds;
  context.ownerMatrix.SetIdentity();
  EXPECT_TRUE(UpdateEmitter(emitter, context, kEmitterStep));
  EXPECT_EQ(emitter.liveCount, 0u);
  // With update-flags bit 0 the period starts again and the emitter emits.
  context.updateFlags = kUpdateRestartPeriod;
  EXPECT_FALSE(UpdateEmitter(emitter, context, kEmitterStep));
  EXPECT_EQ(emitter.liveCount, 1u);
}

TEST(ParticleEmitterTest, SampleCurveClampsItsArgument) {
  ParticleCurve curve;
  // Each sample equals its own index, so a result shows directly where the curve was read: 0.5 *
  // 127 = 63.5 lies midway between samples 63 and 64.
  for (uint32_t i = 0; i < kParticleCurveSampleCount; ++i) {
    curve.samples.push_back(static_cast<float>(i));
  }
  // NaN compares false with every number, and converting it to an integer index is undefined, so
  // it needs a defined result just as the out-of-range arguments do.
  const struct {
    float t;
    float value;
  } cases[] = {{0.0f, 0.0f},
               {0.5f, 63.5f},
               {1.0f, 127.0f},
               {-1.0f, 0.0f},
               {2.0f, 127.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {std::numeric_limits<float>::infinity(), 127.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(SampleCurve(curve, c.t), c.value) << c.t;
  }
  // A curve without samples gives its constant for any argument.
  ParticleCurve constant;
  constant.constant = 3.0f;
  EXPECT_EQ(SampleCurve(constant, 0.7f), 3.0f);
}

// Each lane reads the curves at its own particle's age and birth fraction: the update's angles
// and bounds match the one-point curve sampling exactly, across curve ends, sample boundaries
// and a free slot between live ones. Each live particle in turn lies outermost, so that its
// half-extent alone sets two faces of the bounds.
TEST(ParticleEmitterTest, BatchedUpdateSamplesEachParticlesCurves) {
  const auto curve = [](float (*f)(float)) {
    ParticleCurve c;
    for (uint32_t i = 0; i < kParticleCurveSampleCount; ++i) {
      c.samples.push_back(f(static_cast<float>(i) / 127.0f));
    }
    return c;
  };
  ParticleEmitterDefinition definition = PointEmitter();
  // No births, so the particles placed by hand below are the only ones.
  definition.BirthRate = 0.0f;
  definition.GravityMultiply = 0.0f;
  definition.Size = curve([](float t) { return 0.2f + t * t; });
  definition.SizeMast = curve([](float t) { return 2.0f - std::sqrt(t); });
  definition.RotationSpeed = curve([](float t) { return std::cos(5.0f * t); });
  // {age, birth fraction}; slot 5 stays free.
  const float dealt[][2] = {
      {0.0f, 1.0f},     {1.0f / 127.0f, 0.0f}, {0.5f, 0.25f},          {126.0f / 127.0f, 0.5f},
      {0.999f, 0.999f}, {-1.0f, 0.0f},         {0.3f, 64.0f / 127.0f}, {0.71f, 0.02f},
      {0.05f, 0.9f}};
  constexpr uint32_t kFree = 5;
  // Nine rows, which is no multiple of 4 or 8, so a batch of either width ends partly filled.
  const uint32_t count = std::size(dealt);

  for (uint32_t outer = 0; outer < count; ++outer) {
    if (outer == kFree) continue;
    SCOPED_TRACE(outer);
    ParticleTestWorld world;
    ParticleEffectComponent* effect = world.MakeComponent({definition});
    ParticleEmitter& emitter = effect->GetEmitter(0);
    std::vector<Particle> before;
    for (uint32_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      Particle p;
      p.position = i == outer ? Vector3{5.0f, -5.0f, 0.3f} : Vector3{0.1f * f, -0.2f * f, 0.3f};
      p.velocity = {1.0f, f - 4.0f, 0.5f};
      // Ages creep forward so slowly that nobody dies: slot 4 goes from 0.999 to 0.999 + 0.04 /
      // 60, about 0.9997. Slot 0 has a rate of 0 and stays exactly at the start of the curves.
      p.invLifetime = 0.01f * f;
      p.angle = f;
      p.rotationSpeed = 1.0f + 0.5f * f;
      p.birthFraction = dealt[i][1];
      p.size = 0.5f + 0.25f * f;
      emitter.particles.Set(i, p);
      emitter.ages[i] = dealt[i][0];
      before.push_back(p);
    }
    // The ring spans all nine slots, the free one included, while the count leaves that one out.
    emitter.liveCount = count - 1;
    emitter.ringStart = 0;
    emitter.ringEnd = count;

    effect->Simulate(1, kEmitterStep, kUpdateSynchronous);
    ASSERT_EQ(emitter.liveCount, count - 1);
    // Starts inside out, so the first live particle replaces all six faces.
    Aabb expected{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const Particle p = emitter.particles.Get(i);
      const float age = emitter.ages[i];
      if (i == kFree) {
        EXPECT_LT(age, 0.0f);
        // The free slot shares a batch with live ones, yet its angle must not be written.
        EXPECT_EQ(p.angle, before[i].angle);
        continue;
      }
      ASSERT_EQ(age, dealt[i][0] + before[i].invLifetime * kEmitterStep);
      // The curve is read at the age after the step, not before it. The comparison is exact, so
      // regrouping this product could change the rounding and fail the test.
      EXPECT_EQ(p.angle, before[i].angle + SampleCurve(definition.RotationSpeed, age) *
                                               before[i].rotationSpeed * kEmitterStep);
      // Size follows the advanced age, while SizeMast follows the birth fraction, which was dealt
      // once and does not advance. The box is then laid around the position after the move.
      const float half = p.size * SampleCurve(definition.Size, age) *
                         SampleCurve(definition.SizeMast, p.birthFraction);
      expected.min = {std::min(expected.min.x, p.position.x - half),
                      std::min(expected.min.y, p.position.y - half),
                      std::min(expected.min.z, p.position.z - half)};
      expected.max = {std::max(expected.max.x, p.position.x + half),
                      std::max(expected.max.y, p.position.y + half),
                      std::max(expected.max.z, p.position.z + half)};
    }
    const Aabb& bounds = emitter.emitterBounds;
    EXPECT_EQ(bounds.min.x, expected.min.x);
    EXPECT_EQ(bounds.min.y, expected.min.y);
    EXPECT_EQ(bounds.min.z, expected.min.z);
    EXPECT_EQ(bounds.max.x, expected.max.x);
    EXPECT_EQ(bounds.max.y, expected.max.y);
    EXPECT_EQ(bounds.max.z, expected.max.z);
  }
}

TEST(ParticleEmitterTest, LightColourOfAnEmitterWithoutEmittingTime) {
  ParticleEmitterDefinition definition = PointEmitter();
  definition.definitionFlags |= kEmitterEnableLight;
  definition.MaxLV = 2.0f;
  definition.LightIntensityResponse = 1.0f;
  // Only the first sample is lit, so the light must be read at the very start of the curve to give
  // the full value.
  for (uint32_t i = 0; i < kParticleCurveSampleCount; ++i) {
    definition.LightIntensityMast.samples.push_back(i == 0 ? 1.0f : 0.0f);
  }
  ParticleEmitter emitter;
  emitter.Init(definition);
  // Set after Init so that both times are 0, where dividing one by the other would give NaN.
  emitter.emittingTime = 0.0f;
  emitter.currentTime = 0.0f;
  // t = 0: intensity 1, so l = 2^maxLv and nothing is taken off.
  const Vector4 colour = EmitterLightColour(emitter, nullptr, definition);
  EXPECT_FLOAT_EQ(colour.x, 4.0f);
  EXPECT_FLOAT_EQ(colour.w, 1.0f);
  EXPECT_FLOAT_EQ(EmitterLightMaxIntensity(emitter, nullptr, definition), 4.0f);
  // The definition still has the light flag set, so this shows that the emitter's own flags
  // decide.
  emitter.emitterFlags &= ~kEmitterEnableLight;
  EXPECT_EQ(EmitterLightColour(emitter, nullptr, definition).x, 0.0f);
}

TEST(ParticleEmitterTest, CollisionsBounceOffPlanesWithUnitNormals) {
  struct Case {
    const char* name;
    Vector3 normal;
    bool bounces;
  };
  const Case cases[] = {
      {"unit normal", {0.0f, 1.0f, 0.0f}, true},
      {"normal of length 0.9", {0.0f, 0.9f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleTestWorld world;
    world.query.planes.push_back({c.normal, -0.05f});
    ParticleEmitterDefinition definition = PointEmitter();
    definition.BirthRate = 1.0f;
    // At 3 m/s the particle falls 0.05 m per step, so it meets the plane within its first moves. A
    // restitution of 0.5 turns -3 into +1.5.
    definition.Velocity = -3.0f;  // straight down (elevation pi/2, negative speed)
    definition.GravityMultiply = 0.0f;
    definition.NormalRestitution = 0.5f;
    definition.TagentialRestitution = 1.0f;
    definition.definitionFlags |= kEmitterCollisions;
    RefPtr<ParticleEffect> effect(new ParticleEffect());
    effect->emitterDefinitions = {definition};
    effect->MinFPS = 60;
    effect->effectFlags = kEffectCollideWithPreset;
    effect->collisionLayerMask = 1;
    ParticleEffectComponent* component = world.MakeComponent(effect);
    component->Simulate(10, kEmitterStep, kUpdateSynchronous);
    const Particle p = component->GetEmitter(0).particles.Get(0);
    if (c.bounces) {
      // Reflected at half speed and above the plane.
      EXPECT_NEAR(p.velocity.y, 1.5f, 0.01f);
      EXPECT_GT(p.position.y, -0.05f);
    } else {
      EXPECT_NEAR(p.velocity.y, -3.0f, 0.01f);
      // Unhindered, nine moves of 0.05 m take it to about -0.45, well beyond the plane.
      EXPECT_LT(p.position.y, -0.05f);
    }
    // Shows that the world was really queried in both cases, so the particle that fell through did
    // so because its plane was turned down, not for want of a trace.
    EXPECT_GT(world.query.traces, 0);
  }
}

}  // namespace
}  // namespace tsr
