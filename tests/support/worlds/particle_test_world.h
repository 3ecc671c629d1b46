#pragma once
// A small world for particle tests: effects built from definitions in code, an owner entity, a
// render scene, the wind and a query that traces against planes.
//
//   ParticleTestWorld world;
//   auto component = world.MakeComponent({PointEmitter()});
//   component->Simulate(30, 1.0f / 60.0f, kUpdateSynchronous);

#include <cmath>
#include <memory>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "visual/particles/particle_effect.h"
#include "visual/particles/particle_effect_component.h"
#include "visual/particles/particle_random.h"
#include "visual/particles/scene/particle_world_query.h"
#include "visual/particles/scene/wind.h"
#include "visual/particles/scene/world_render_scene.h"

namespace tsr::test {

// Every curve constant 1, so that only the values a test sets shape the particles.
inline void SetCurvesToOne(ParticleEmitterDefinition& d) {
  for (ParticleCurve* curve :
       {&d.Alpha, &d.Emissivity, &d.RotationSpeed, &d.Size, &d.AlphaMast, &d.RotationSpeedMast,
        &d.SizeMast, &d.BRateMast, &d.AirResistanceMast, &d.VelocityMast, &d.LightIntensityMast}) {
    curve->samples.clear();
    curve->constant = 1.0f;
  }
  for (ParticleColorCurve* curve : {&d.Color, &d.ColorMast, &d.LightColorMast}) {
    curve->samples.clear();
    curve->constant = {1.0f, 1.0f, 1.0f};
  }
}

// A repeating point emitter: 100 particles a second living 1 s, no randomness, velocity 0,
// gravity scale 1.
inline ParticleEmitterDefinition PointEmitter() {
  ParticleEmitterDefinition d;
  SetCurvesToOne(d);
  d.name = "point";
  d.ShapeType = kParticleShapePoint;
  d.MaxNum = 1000;
  d.BirthRate = 100.0f;
  d.Lifetime = 1.0f;
  d.GravityMultiply = 1.0f;
  d.EmittingTime = 1.0f;
  d.SizeMultiplier = 0.1f;
  d.definitionFlags = kEmitterRepeat;
  return d;
}

// Traces segments against infinite planes {normal, distance}: points p with dot(n, p) = d.
class PlaneQuery : public ParticleWorldQuery {
 public:
  struct Plane {
    Vector3 normal;
    float distance;
  };

  double GetWorldTime() const override { return time; }
  bool IsEditMode() const override { return edit_mode; }
  uint32_t OpenRegionQuery(const Aabb& box) override { return 1; }
  bool TraceSegment(ParticleSegmentTrace& trace) override {
    ++traces;
    bool hit = false;
    for (const Plane& plane : planes) {
      const Vector3 unit = plane.normal * (1.0f / std::sqrt(LengthSq(plane.normal)));
      const float start = Dot(unit, trace.start) - plane.distance;
      const float along = Dot(unit, trace.delta);
      if (start < 0.0f || along >= 0.0f) continue;
      const float fraction = -start / along;
      if (fraction > 1.0f || fraction >= trace.fraction) continue;
      trace.fraction = fraction;
      trace.hitPosition = trace.start + trace.delta * fraction;
      trace.hitNormal = plane.normal;  // as given: tests pass bad normals through
      hit = true;
    }
    return hit;
  }

  std::vector<Plane> planes;
  double time = 0.0;
  bool edit_mode = false;
  int traces = 0;
};

struct ParticleTestWorld {
  ParticleTestWorld() {
    SeedParticleRandom(1);
    owner = new Entity();
  }
  ~ParticleTestWorld() {
    components.clear();
    owner->Delete();
  }

  ParticleEffectComponent* MakeComponent(std::vector<ParticleEmitterDefinition> definitions,
                                         int32_t min_fps = 60) {
    RefPtr<ParticleEffect> effect(new ParticleEffect());
    effect->emitterDefinitions = std::move(definitions);
    effect->MinFPS = min_fps;
    return MakeComponent(effect);
  }
  ParticleEffectComponent* MakeComponent(const RefPtr<ParticleEffect>& effect) {
    components.push_back(std::make_unique<ParticleEffectComponent>(effect, nullptr, owner));
    components.back()->SetWorld({&scene, &wind, &query});
    return components.back().get();
  }

  WorldRenderScene scene;
  WorldWind wind;
  PlaneQuery query;
  Entity* owner;
  std::vector<std::unique_ptr<ParticleEffectComponent>> components;
};

}  // namespace tsr::test
