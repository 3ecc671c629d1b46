// Particle updates: 25 emitters of 4000 live particles (10^5), without and with wind, no
// collisions. Ours moves them four at a time in vector lanes through the effect component; the
// peer is the same update written as a plain scalar loop over the same records, which the
// compiler may auto-vectorise at -O3. Items per second are update steps per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "support/worlds/particle_test_world.h"
#include "visual/particles/particle_effect_component.h"
#include "visual/particles/scene/wind.h"

namespace {

using tsr::Aabb;
using tsr::Particle;
using tsr::ParticleCurve;
using tsr::ParticleEmitter;
using tsr::ParticleEmitterDefinition;
using tsr::Vector3;

// Both benchmarks build their emitters from SmokeEmitter and fill them through Deal with a
// generator seeded alike, so they start from the same particles. The component updates its own
// emitters in place, while the peer copies each dealt emitter into a ScalarEmitter and steps that
// with ScalarUpdate. Dealing happens before the first step and again every kRedealEvery steps,
// with the clock paused. Each timed iteration advances all emitters by one kStep.
constexpr uint32_t kEmitters = 25;
constexpr uint32_t kParticles = 4000;
constexpr float kStep = 1.0f / 60.0f;
// Positions are dealt again this often, so that no particle drifts out of range.
constexpr int64_t kRedealEvery = 20000;

ParticleCurve RampCurve(float from, float to) {
  ParticleCurve curve;
  for (uint32_t i = 0; i < tsr::kParticleCurveSampleCount; ++i) {
    // Dividing by 127 makes sample i stand for t = i / 127, the same scale SampleCurveScalar reads
    // back. For the ramp 0.2 to 1.0, sample 0 is 0.2 and sample 127 is 1.0.
    curve.samples.push_back(from + (to - from) * static_cast<float>(i) / 127.0f);
  }
  return curve;
}

ParticleEmitterDefinition SmokeEmitter(bool wind) {
  ParticleEmitterDefinition d = tsr::test::PointEmitter();
  d.MaxNum = kParticles + 1;  // the ring keeps one slot free
  d.BirthRate = 0.0f;         // the particles are dealt, not emitted
  d.GravityMultiply = 0.0f;
  // ScalarUpdate takes drag from the particle, where Deal writes the same 0.5, and not from this
  // field; change both together.
  d.AirResistance = 0.5f;
  d.WindInfluence = 0.05f;
  d.Size = RampCurve(0.2f, 1.0f);
  d.SizeMast = RampCurve(1.0f, 0.5f);
  d.RotationSpeed = RampCurve(1.0f, 0.0f);
  if (wind) d.definitionFlags |= tsr::kEmitterWind;
  return d;
}

// Live particles at random places within 10 m, moving slowly, living practically forever.
void Deal(ParticleEmitter& emitter, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (uint32_t i = 0; i < kParticles; ++i) {
    Particle p;
    p.position = {10.0f * unit(random), 10.0f * unit(random), 10.0f * unit(random)};
    p.velocity = {unit(random), unit(random), unit(random)};
    // A step adds 1e-7 / 60, about 1.7e-9, to the age, so 20,000 steps reach only about 3.3e-5. No
    // particle gets near the end of life at 1, and the curves read by age stay close to their
    // first sample.
    p.invLifetime = 1e-7f;
    p.airResistance = 0.5f;
    p.rotationSpeed = unit(random);
    p.birthFraction = 0.5f * (unit(random) + 1.0f);
    p.size = 0.3f;
    emitter.particles.Set(i, p);
    emitter.ages[i] = 0.0f;
  }
  // Slots were written directly, so the count and ring ends are set by hand to match: slots 0 to
  // 3999 are live and ringEnd is one past the last.
  emitter.liveCount = kParticles;
  emitter.ringStart = 0;
  emitter.ringEnd = kParticles;
}

void SetWind(tsr::WorldWind& wind) {
  wind.globalDirX = 0.6f;
  wind.globalDirY = 0.8f;
  wind.globalSpeed = 5.0f;
  tsr::WindSource& source = wind.sources[0];
  source.type = tsr::kWindDirectional;
  // The three radius values must agree, since each is stored separately; these are all for a
  // radius of 1000.
  source.radiusSq = 1e6f;
  source.invRadius = 1e-3f;
  source.invRadiusSq = 1e-6f;
  source.flags = 1;
  source.speed3D = 3.0f;
  source.direction = {0.0f, 0.0f, 1.0f};
  wind.sourceCount = 1;
}

void BM_ParticleUpdate_Ours(benchmark::State& state) {
  const bool wind = state.range(0) != 0;
  tsr::test::ParticleTestWorld world;
  SetWind(world.wind);
  tsr::RefPtr<tsr::ParticleEffect> effect(new tsr::ParticleEffect());
  effect->emitterDefinitions.assign(kEmitters, SmokeEmitter(wind));
  effect->MinFPS = 60;
  tsr::ParticleEffectComponent* component = world.MakeComponent(effect);
  // The world holds wind in both runs; this flag and kEmitterWind in the definition are what set
  // the windy run apart.
  if (wind) component->SetFlags(component->GetFlags() | tsr::kComponentParticleWind);
  std::mt19937 random(5);
  int64_t steps = 0;
  for (auto _ : state) {
    if (steps++ % kRedealEvery == 0) {
      state.PauseTiming();
      for (uint32_t e = 0; e < kEmitters; ++e) Deal(component->GetEmitter(e), random);
      state.ResumeTiming();
    }
    component->UpdateAllEmitters(world.owner, kStep, 0, false);
    benchmark::DoNotOptimize(component->GetWorldParticleBounds());
  }
  // An item is one step of all the emitters, so multiply by 100,000 for particle updates per
  // second.
  state.SetItemsProcessed(state.iterations());
  state.counters["particles"] = component->GetNumParticles();
}

// The peer: the same update, one particle at a time.
float SampleCurveScalar(const ParticleCurve& curve, float t) {
  if (curve.samples.empty()) return curve.constant;
  // Written so that a NaN fails the comparison and becomes 0, which keeps the conversion to an
  // index below defined.
  t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
  const float x = t * 127.0f;
  uint32_t i = static_cast<uint32_t>(x);
  float f = x - static_cast<float>(i);
  // At t = 1 the index would be 127 and i + 1 would pass the last sample, so the end is read as
  // sample 126 with a full step to 127. Inside the range, t = 0.5 gives x = 63.5, halfway between
  // samples 63 and 64.
  if (i >= 127) {
    i = 126;
    f = 1.0f;
  }
  return curve.samples[i] + (curve.samples[i + 1] - curve.samples[i]) * f;
}

struct ScalarEmitter {
  std::vector<Particle> particles;
  std::vector<float> ages;
  Aabb bounds;
};

// A negative age marks a dead slot, which is skipped and left in place, so ages and particles must
// keep matching indices. A null wind means no wind acceleration. With no live particle the bounds
// stay inverted, lo above hi.
void ScalarUpdate(ScalarEmitter& emitter, const ParticleEmitterDefinition& d,
                  const tsr::WorldWind* wind, const tsr::GlobalWind& global, uint32_t mask,
                  float dt) {
  Vector3 lo{3e38f, 3e38f, 3e38f};
  Vector3 hi{-3e38f, -3e38f, -3e38f};
  for (size_t i = 0; i < emitter.particles.size(); ++i) {
    float& age = emitter.ages[i];
    if (age < 0.0f) continue;
    Particle& p = emitter.particles[i];
    age += p.invLifetime * dt;
    // The distance is tested before the move, so a particle that leaves the range in this step
    // still counts in the bounds and dies in the next.
    if (age >= 1.0f || tsr::LengthSq(p.position) > tsr::kParticleMaxDistanceSq) {
      age = -1.0f;
      continue;
    }
    // Size follows age, but SizeMast follows birthFraction, fixed at dealing. Near age 0 the
    // result is 0.3 * 0.2 = 0.06 at fraction 0, and half that at fraction 1.
    const float half =
        p.size * SampleCurveScalar(d.Size, age) * SampleCurveScalar(d.SizeMast, p.birthFraction);
    Vector3 a{};
    if (wind != nullptr) {
      Vector3 direction;
      const float speed = tsr::SampleWind(*wind, mask, p.position, global, 0.0f, direction,
                                          tsr::kParticleWindFlags);
      a = direction * (p.airResistance * d.WindInfluence * std::min(speed, 20.0f));
    }
    // Dividing by 1 + drag * dt keeps the factor between 0 and 1 for any positive drag, so a long
    // step cannot reverse the velocity. Here it is 1 / (1 + 0.5 / 60), about 0.992.
    const float damping = 1.0f / (1.0f + p.airResistance * dt);
    Vector3 v{(p.velocity.x + dt * a.x) * damping,
              (p.velocity.y + dt * (a.y + p.gravity)) * damping,
              (p.velocity.z + dt * a.z) * damping};
    const float speed_sq = tsr::LengthSq(v);
    if (speed_sq > tsr::kParticleMaxSpeed * tsr::kParticleMaxSpeed) {
      v = v * (tsr::kParticleMaxSpeed / std::sqrt(speed_sq));
    }
    p.velocity = v;
    // The move uses the velocity just damped and capped, and the bounds below use the new
    // position.
    p.position = p.position + v * dt;
    lo = {std::min(lo.x, p.position.x - half), std::min(lo.y, p.position.y - half),
          std::min(lo.z, p.position.z - half)};
    hi = {std::max(hi.x, p.position.x + half), std::max(hi.y, p.position.y + half),
          std::max(hi.z, p.position.z + half)};
    p.angle += SampleCurveScalar(d.RotationSpeed, age) * p.rotationSpeed * dt;
  }
  emitter.bounds = {lo, hi};
}

void BM_ParticleUpdate_ScalarLoop(benchmark::State& state) {
  const bool with_wind = state.range(0) != 0;
  tsr::WorldWind wind;
  SetWind(wind);
  tsr::GlobalWind global;
  tsr::GetGlobalWind(wind, global);
  const ParticleEmitterDefinition d = SmokeEmitter(with_wind);
  std::vector<ScalarEmitter> emitters(kEmitters);
  ParticleEmitter dealer;
  // Deal writes into existing slots, so the dealer is initialised first; it only holds particles
  // on their way to the plain vectors.
  dealer.Init(d);
  std::mt19937 random(5);
  int64_t steps = 0;
  for (auto _ : state) {
    if (steps++ % kRedealEvery == 0) {
      state.PauseTiming();
      for (ScalarEmitter& e : emitters) {
        Deal(dealer, random);
        e.particles.clear();
        for (uint32_t i = 0; i < kParticles; ++i) e.particles.push_back(dealer.particles.Get(i));
        e.ages.assign(dealer.ages.get(), dealer.ages.get() + kParticles);
      }
      state.ResumeTiming();
    }
    for (ScalarEmitter& e : emitters) {
      ScalarUpdate(e, d, with_wind ? &wind : nullptr, global, 1, kStep);
      benchmark::DoNotOptimize(e.bounds);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ParticleUpdate_Ours)->ArgName("wind")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleUpdate_ScalarLoop)
    ->ArgName("wind")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
