// libFuzzer target: any bytes as a particle effect file ("TBIN" first: the binary reader, else
// the text reader). The container goes through the upgrade of old effects and the definition
// records, then a few simulation steps; an effect that reads is written back as TBIN and read
// again, which gives the binary reader well-formed effects too. A binary effect that loads must
// not load once cut short. Prefab emitters make entities that follow their particles. Bounded:
// the readers consume a token per step, an emitter's capacity is clamped to 4096 and its curves
// are resampled to a fixed number of samples.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entity/sources/entity_source.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/entity_class.h"
#include "entity_runtime/entities/entity_transform.h"
#include "entity_runtime/prefabs/entity_spawn.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/container_output_adapter.h"
#include "formats/containers/load_container.h"
#include "fuzz/truncation_check.h"
#include "reflection/containers/base_container.h"
#include "script/instances/weak_ptr.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "system/memory/memory_buffer.h"
#include "visual/particles/particle_definition_classes.h"
#include "visual/particles/particle_effect.h"
#include "visual/particles/particle_effect_component.h"
#include "visual/particles/scene/particle_prefab_spawner.h"
#include "visual/particles/scene/wind.h"
#include "visual/particles/scene/world_render_scene.h"

namespace {

tsr::RefPtr<tsr::BaseContainer> ReadContainer(const uint8_t* data, size_t size) {
  tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  tsr::CBufferInputStream stream(data, size);
  tsr::RefPtr<tsr::BaseContainer> root;
  tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream,
                     &tsr::GetParticleDefinitionClasses(), nullptr);
  return adapter.Succeeded() ? root : nullptr;
}

std::string WriteBinary(const tsr::BaseContainer& effect) {
  tsr::MemoryBuffer buffer;
  tsr::CMemoryOutputStream stream(buffer);
  {
    tsr::ContainerSerializeOutputAdapter adapter(&stream, tsr::ResourceName(), nullptr, true);
    adapter.WriteContainer(&effect);
  }
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// Everything a definition record holds must be usable as it is.
void CheckRecords(const tsr::ParticleEffect& effect) {
  for (const tsr::ParticleEmitterDefinition& def : effect.emitterDefinitions) {
    if (def.MaxNum < 1 || def.MaxNum > 4096 || def.LodMin < 0 || def.LodMax > 2) __builtin_trap();
    if (def.Size.HasSamples() && def.Size.samples.size() != tsr::kParticleCurveSampleCount) {
      __builtin_trap();
    }
  }
}

// Prefab particles get plain entities outside any world, deleted when the run ends.
class PlainPrefabs final : public tsr::ParticlePrefabSpawner {
 public:
  ~PlainPrefabs() override {
    for (const tsr::RefPtr<tsr::WeakPtrTracker>& tracker : made_) {
      if (tracker->target == nullptr) continue;
      auto* entity = static_cast<tsr::Entity*>(tsr::ManagedInstance::FromWeakBase(tracker->target));
      if (!entity->IsDying()) entity->Delete();
    }
  }
  tsr::RefPtr<tsr::BaseContainer> LoadPrefab(const tsr::ResourceName&) override {
    static tsr::EntityClass entity_class("FuzzPrefab", nullptr);
    static const tsr::RefPtr<tsr::BaseContainer> source(
        new tsr::EntitySource(&entity_class, tsr::ResourceName()));
    return source;
  }
  void CreateEntities(tsr::EntitySpawnHandler& creator, tsr::BaseContainer* prefab,
                      const tsr::EntityTransform& transform) override {
    auto* entity = new tsr::Entity();
    entity->AssignWorldTransform(transform, false);
    made_.emplace_back(entity->GetWeakRef());
    creator.OnEntityCreated(prefab, entity);
  }

 private:
  std::vector<tsr::RefPtr<tsr::WeakPtrTracker>> made_;
};

// A few synchronous steps of the effect on an entity, in wind, with a camera for the levels of
// detail; then the same through an update job run by the scene.
void Simulate(tsr::ParticleEffect& effect) {
  tsr::WorldRenderScene scene;
  scene.cameras[0].enabled = 1;
  scene.cameras[0].position = {0.0f, 1.0f, -20.0f};
  scene.cameraPlanes[0].lodWeight = 10000.0f;
  tsr::WorldWind wind;
  wind.globalDirX = 1.0f;
  wind.globalSpeed = 4.0f;
  wind.sources[0].type = tsr::kWindPoint;
  wind.sources[0].radiusSq = 400.0f;
  wind.sources[0].invRadius = 0.05f;
  wind.sources[0].invRadiusSq = 0.0025f;
  wind.sources[0].speed3D = 6.0f;
  wind.sourceCount = 1;
  tsr::Entity* owner = new tsr::Entity();
  PlainPrefabs prefabs;
  {
    tsr::ParticleEffectComponent component(tsr::RefPtr<tsr::ParticleEffect>(&effect), nullptr,
                                           owner);
    component.SetWorld({&scene, &wind, nullptr, &prefabs});
    component.SetFlags(component.GetFlags() | tsr::kComponentParticleWind);
    component.Simulate(8, 1.0f / 30.0f, tsr::kUpdateSynchronous);
    component.SimulateMultiStep(0.25f, 30.0f, 0);
    scene.RunUpdateJobs();
    scene.DeleteQueuedEntities();
    if (component.GetNumParticles() > 4096u * component.GetNumEmitters()) __builtin_trap();
  }
  owner->Delete();
}

// The binary form is length-prefixed: a cut copy of an effect that loads must not load.
void CheckCutsFail(const uint8_t* data, size_t size) {
  tsr::fuzz::CheckCutInputsFail(data, size, [](const uint8_t* bytes, size_t length) {
    tsr::RefPtr<tsr::ParticleEffect> effect(new tsr::ParticleEffect());
    tsr::CBufferInputStream stream(bytes, length);
    return effect->LoadFromStream(stream, 0);
  });
}

// Runs an effect that loaded.
void Exercise(tsr::ParticleEffect& effect) {
  CheckRecords(effect);
  const char* names[8];
  effect.GetEmitterNames(names, 8);
  float value[3];
  for (int32_t code = 0; code <= 36; ++code) effect.GetOriginalEmitterParam(0, code, value);
  Simulate(effect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (tsr::SetLogMinimumLevel(tsr::FATAL + 1), true);
  (void)quiet;
  tsr::RefPtr<tsr::ParticleEffect> effect(new tsr::ParticleEffect());
  tsr::CBufferInputStream stream(data, size);
  if (effect->LoadFromStream(stream, 0)) Exercise(*effect);
  if (size >= 4 && std::memcmp(data, "TBIN", 4) == 0) CheckCutsFail(data, size);

  // The same bytes as a container, written back as TBIN and read again.
  tsr::RefPtr<tsr::BaseContainer> container = ReadContainer(data, size);
  if (!container || tsr::ItemCast<tsr::ParticleEffectClass>(container->GetClass()) == nullptr) {
    return 0;
  }
  const std::string binary = WriteBinary(*container);
  CheckCutsFail(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
  tsr::RefPtr<tsr::ParticleEffect> reread(new tsr::ParticleEffect());
  tsr::CBufferInputStream binary_stream(binary.data(), binary.size());
  if (reread->LoadFromStream(binary_stream, 0)) Exercise(*reread);
  return 0;
}
