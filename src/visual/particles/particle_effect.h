#pragma once
// ParticleEffect: the visual object of a particle effect, read from an "EffectDef" container
// file (".ptc", text or binary) into one ParticleEmitterDefinition per "EmitterDef" of its
// "Emitters" array and a few effect-wide settings. Entities show it through the particle
// effect component, which simulates live emitters from these records; the records do not
// change once loaded.

#include <cstdint>
#include <vector>

#include "system/core/ref_count.h"
#include "system/io/stream.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "visual/objects/vobject.h"
#include "visual/particles/particle_emitter_definition.h"

namespace tsr {

class BaseContainer;

// Bits of ParticleEffect::effectFlags.
enum ParticleEffectFlag : uint32_t {
  // Particles collide with the objects of the effect's collision preset.
  kEffectCollideWithPreset = 1u << 6,
  // Some emitter contributes to the effect's light.
  kEffectHasLight = 1u << 26,
  kEffectLightCastsShadow = 1u << 27,
  // The light offset's y is added unrotated.
  kEffectLightWorldRelativeY = 1u << 28,
};

class ParticleEffect : public VObject {
  TSR_TYPED_ITEM(ParticleEffect, VObject);

 public:
  ParticleEffect();
  ~ParticleEffect() override;

  uint32_t GetEmitterCount() const { return static_cast<uint32_t>(emitterDefinitions.size()); }
  const ParticleEmitterDefinition& GetEmitterDefinition(uint32_t index) const {
    return emitterDefinitions[index];
  }

  // The definition's value of `code` (an EmitterParam) for emitter `index`, written to `value`
  // (a Vector3 for the vector codes, a 32-bit integer 0 or 1 for flags, else a float). False for an
  // index out of range and for codes outside the enum; CURRENT_TIME and ACTIVE_PARTICLES have no
  // definition value: they write 0 and give false.
  bool GetOriginalEmitterParam(int32_t index, int32_t code, void* value) const;
  // Copies the names of the first min(capacity, count) emitters, in order, and returns how
  // many it copied. The texts live as long as the effect.
  uint32_t GetEmitterNames(const char** names, uint32_t capacity) const;

  // Replaces the records with those of `effect`, an "EffectDef" container.
  void BuildFromContainer(const BaseContainer& effect);
  // Reads an "EffectDef" container file from `stream` and builds from it. False, with no
  // emitters, when the stream holds no readable effect.
  bool LoadFromStream(CInputStream& stream, uint32_t argument) override;
  // The component that shows the effect on `entity`: a ParticleEffectComponent with live
  // emitters of these records.
  std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                          RefPtr<VObjectComponentData> data,
                                                          uint32_t extra) override;
  void ResetData() override;
  // Sets the collision layer mask and query flags from the preset CollisionPreset names (the
  // default preset when it names none). A name no preset has collides with nothing.
  void ResolveCollisionPreset();

  // The emitters' records, in the order of the effect's "Emitters" array.
  std::vector<ParticleEmitterDefinition> emitterDefinitions;
  // ParticleEffectFlag bits.
  uint32_t effectFlags = 0;
  int32_t MinFPS = 1;
  Vector3 LightOffset = {0.0f, 0.0f, 0.0f};
  float LightClipEV = -8.0f;
  float LightRadius = 1.0f;
  // The collision preset's name, and what it resolved to.
  ResourceName CollisionPreset;
  uint32_t collisionLayerMask = 0;
  uint32_t collisionQueryFlags = 0;
};

}  // namespace tsr
