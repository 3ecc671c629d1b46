/*
 * Renders a row of particle effects to a PNG without a display. RenderParticleEffects loads each
 * effect, gives it an owner entity and a small world of wind and flat ground, and simulates it to
 * a fixed moment before anything is drawn. DrawParticles then turns live particles into
 * camera-facing quads, grouped by colour so that each colour is one draw call. Transparency is
 * imitated by mixing each particle's colour with the background. The first effect that does not
 * load ends the loop and skips the picture, but cleanup still runs.
 */
#include "host/render/particle_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "host/render/offscreen_picture.h"
#include "host/render/particle_prefab_cubes.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "system/io/stream.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/particles/particle_effect.h"
#include "visual/particles/particle_effect_component.h"
#include "visual/particles/scene/particle_world_query.h"
#include "visual/particles/scene/wind.h"
#include "visual/particles/scene/world_render_scene.h"

namespace tsr {
namespace {

constexpr uint32_t kBackground = 0xFF202428;
constexpr float kStep = 1.0f / 30.0f;
// 90 steps of 1/30 second show each effect as it stands after 3 seconds.
constexpr uint32_t kSteps = 90;
constexpr float kSpacing = 6.0f;

// Channel `shift` of a packed 0xAARRGGBB colour, 0 to 1.
float Channel(uint32_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

uint32_t Pack(const Vector3& rgb) {
  const auto byte = [](float v) {
    // Five bits a channel: particles of nearly the same colour share one batch.
    const auto b = static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    // Clearing the low three bits leaves 32 levels a channel, so full white packs as 0xFFF8F8F8.
    return b & 0xF8u;
  };
  return 0xFF000000u | byte(rgb.x) << 16 | byte(rgb.y) << 8 | byte(rgb.z);
}

// The ground particles bounce on: the plane y = 0.
class GroundQuery final : public ParticleWorldQuery {
 public:
  // The plane is the same everywhere, so the box makes no difference to the answer.
  uint32_t OpenRegionQuery(const Aabb& box) override { return 1; }
  // Reports only downward crossings: a start at exactly 0 counts, an end at exactly 0 does not.
  // From y = 2 with a delta of -8 the end is -6 and the fraction 2 / 8 = 0.25. The early return
  // also guarantees a divisor above zero.
  bool TraceSegment(ParticleSegmentTrace& trace) override {
    const float end = trace.start.y + trace.delta.y;
    if (trace.start.y < 0.0f || end >= 0.0f) return false;
    trace.fraction = trace.start.y / (trace.start.y - end);
    trace.hitPosition = trace.start + trace.delta * trace.fraction;
    trace.hitNormal = {0.0f, 1.0f, 0.0f};
    return true;
  }
};

bool ReadBytes(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  // Only a file that does not open fails here. An empty one gives no bytes and is left for the
  // effect loader to judge.
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

void DrawParticles(SceneRenderer& scene, const Matrix34& camera,
                   const ParticleEffectComponent& component, uint32_t background) {
  const ParticleEffect* effect = component.GetEffect();
  const Entity* owner = component.GetOwner();
  if (effect == nullptr || owner == nullptr) return;
  const Matrix34& place = owner->GetWorldTransform().matrix;
  const Vector3 back{Channel(background, 16), Channel(background, 8), Channel(background, 0)};
  // Batches are drawn in order of their colour value, not by distance from the camera.
  std::map<uint32_t, std::vector<Vector3>> batches;
  for (uint32_t e = 0; e < component.GetNumEmitters(); ++e) {
    const ParticleEmitter& emitter = component.GetEmitter(e);
    const ParticleEmitterDefinition& definition = effect->GetEmitterDefinition(e);
    // Emitters with prefab slots are drawn as cubes in one colour, taken from the start of both
    // colour curves instead of per particle.
    if (emitter.prefabSlots != nullptr) {
      const Vector3 c = SampleCurve(definition.Color, 0.0f);
      const Vector3 m = SampleCurve(definition.ColorMast, 0.0f);
      DrawPrefabCubes(scene, camera, emitter, Pack({c.x * m.x, c.y * m.y, c.z * m.z}));
      continue;
    }
    const bool local = (emitter.emitterFlags & kEmitterLocalTransform) != 0;
    for (uint32_t slot = 0; slot < emitter.capacity; ++slot) {
      const float age = emitter.ages[slot];
      // A negative age marks a slot without a live particle.
      if (age < 0.0f) continue;
      const Particle p = emitter.particles.Get(slot);
      Vector3 at = p.position;
      // Local emitters keep positions relative to the owner, so the emitter offset and the owner's
      // transform are applied here. Other positions are used as they are.
      if (local) {
        const Vector3 q = p.position + emitter.offset;
        at = place.axes.right * q.x + place.axes.up * q.y + place.axes.forward * q.z +
             place.position;
      }
      const float half = p.size * SampleCurve(definition.Size, age) *
                         SampleCurve(definition.SizeMast, p.birthFraction);
      // Written as a negated test so that a NaN size is skipped along with zero and negative ones.
      if (!(half > 0.0f)) continue;
      const Vector3 c = SampleCurve(definition.Color, age);
      const Vector3 m = SampleCurve(definition.ColorMast, p.birthFraction);
      const float alpha = std::clamp(
          SampleCurve(definition.Alpha, age) * SampleCurve(definition.AlphaMast, p.birthFraction),
          0.0f, 1.0f);
      const Vector3 tint{c.x * m.x, c.y * m.y, c.z * m.z};
      // The triangles get one flat colour, so fading is worked out here: an alpha of 0.25 gives a
      // quarter tint and three quarters background.
      const uint32_t color = Pack(tint * alpha + back * (1.0f - alpha));
      const Vector3 r = camera.axes.right * half;
      const Vector3 u = camera.axes.up * half;
      std::vector<Vector3>& points = batches[color];
      // a and b are the lower corners, d and f the upper ones. Both triangles, a-d-b and b-d-f,
      // wind the same way. The quad is 2 * half on each side.
      const Vector3 a = at - r - u, b = at + r - u, d = at - r + u, f = at + r + u;
      points.insert(points.end(), {a, d, b, b, d, f});
    }
  }
  for (const auto& [color, points] : batches) scene.DrawTriangles(points, color);
}

int RenderParticleEffects(const char* out, const char* const* effect_paths, int count) {
  // The scene, wind, ground and cubes are handed to every component, so they are declared first
  // and outlive them.
  WorldRenderScene world_scene;
  WorldWind wind;
  wind.globalDirX = 1.0f;
  wind.globalSpeed = 3.0f;
  GroundQuery ground;
  CubePrefabs cubes;
  std::vector<RefPtr<ParticleEffect>> effects;
  std::vector<Entity*> owners;
  std::vector<std::unique_ptr<ParticleEffectComponent>> components;
  int status = 0;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> bytes;
    RefPtr<ParticleEffect> effect(new ParticleEffect());
    if (!ReadBytes(effect_paths[i], bytes)) {
      std::fprintf(stderr, "tsr_render_model: cannot read %s\n", effect_paths[i]);
      status = 1;
      break;
    }
    CBufferInputStream file(bytes.data(), bytes.size());
    if (!effect->LoadFromStream(file, 0)) {
      std::fprintf(stderr, "tsr_render_model: %s is not a particle effect\n", effect_paths[i]);
      status = 1;
      break;
    }
    // The ground here stands for every collision preset.
    if ((effect->effectFlags & kEffectCollideWithPreset) != 0 && effect->collisionLayerMask == 0) {
      // Fills only an empty mask; one that came with the effect is kept.
      effect->collisionLayerMask = 0xFFFFFFFFu;
    }
    auto* owner = new Entity();
    // Centres the row on x = 0, half a unit above the ground: three effects stand at -6, 0 and 6,
    // two at -3 and 3.
    owner->SetOrigin(
        {(static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f) * kSpacing, 0.5f, 0.0f});
    owners.push_back(owner);
    auto component = std::make_unique<ParticleEffectComponent>(effect, nullptr, owner);
    component->SetWorld({&world_scene, &wind, &ground, cubes.GetSpawner()});
    component->SetFlags(component->GetFlags() | kComponentParticleWind);
    // The world and the wind flag have to be set before this call, as the whole simulation happens
    // here.
    component->Simulate(kSteps, kStep, kUpdateSynchronous);
    components.push_back(std::move(component));
    effects.push_back(effect);
  }

  if (status == 0) {
    OffscreenPicture picture(960, 540, kBackground);
    if (picture.IsReady()) {
      DynamicGeometryPool pool({kStructuredBufferKind, 4 * 1024 * 1024, 16, 16, 4, 0});
      SceneRenderer scene(picture.GetRenderer(), pool);
      SceneCamera camera;
      Vector3 forward{0.0f, -0.25f, 1.0f};
      forward.Normalize();
      camera.world.axes.FromDirectionAndUp(forward, {0, 1, 0});
      // The camera backs away 2 units per effect to fit a longer row: three effects put it at z =
      // -22.
      camera.world.position = Vector3{0.0f, 4.0f, -16.0f - 2.0f * static_cast<float>(count)};
      camera.vertical_fov = 0.9f;
      scene.SetCamera(camera);
      // The ground, a grey strip under the effects.
      const float reach = kSpacing * static_cast<float>(count);
      scene.DrawTriangles({{-reach, 0, -4},
                           {-reach, 0, 6},
                           {reach, 0, -4},
                           {reach, 0, -4},
                           {-reach, 0, 6},
                           {reach, 0, 6}},
                          0xFF505458);
      for (const auto& component : components) {
        DrawParticles(scene, camera.world, *component, kBackground);
      }
      std::string error;
      // A failed batch is tested first, and then no PNG is written at all.
      if (scene.GetFailedBatches() != 0 || !picture.WritePng(out, error)) {
        std::fprintf(stderr, "tsr_render_model: %s\n", error.c_str());
        status = 1;
      }
    } else {
      status = 1;
    }
  }
  // Components were built with a pointer to their owner, so they go before the entities are
  // deleted.
  components.clear();
  for (Entity* owner : owners) owner->Delete();
  return status;
}

}  // namespace tsr
