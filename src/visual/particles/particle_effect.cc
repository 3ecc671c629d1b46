/*
 * Turns a loaded effect container into the flat settings and emitter definitions of a
 * ParticleEffect, and answers queries about the values as authored. Loading runs from
 * LoadFromStream through BuildFromContainer, which resets the object, copies the effect settings,
 * builds one definition per accepted emitter and finally resolves the collision preset. The
 * emitter flags gathered on the way also set effect-wide flags. Parameter queries go through a
 * constant table that maps a numeric code to a definition member and its conversion, so they read
 * the definitions and change nothing.
 */
#include "visual/particles/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "entity_runtime/world/trace_result.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "visual/particles/emitter_param.h"
#include "visual/particles/particle_collision_preset.h"
#include "visual/particles/particle_definition_builder.h"
#include "visual/particles/particle_definition_classes.h"

namespace tsr {
namespace {

constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

// Where the definition keeps the value of one EmitterParam code.
struct OriginalParamRow {
  // The kind decides which of the fields below is read and what type the caller's buffer must
  // have: float for kNone, kFloat and kRotationDegrees, Vector3 for the two vector kinds, int32_t
  // for kFlag.
  enum Kind : uint8_t { kNone, kFloat, kVector, kVectorDegrees, kFlag, kRotationDegrees };
  Kind kind = kNone;
  float ParticleEmitterDefinition::*number = nullptr;
  Vector3 ParticleEmitterDefinition::*vector = nullptr;
  uint32_t flag = 0;
};

using Def = ParticleEmitterDefinition;
using Row = OriginalParamRow;

constexpr Row OriginalNumber(float Def::*member) {
  return {.kind = Row::kFloat, .number = member};
}
constexpr Row OriginalFlag(uint32_t bit) {
  return {.kind = Row::kFlag, .flag = bit};
}

// Indexed by code; row 0 and the two live-only codes have no value.
constexpr Row kOriginalParams[kLastEmitterParam + 1] = {
    {},
    {.kind = Row::kVector, .vector = &Def::ShapeSize},
    {.kind = Row::kVectorDegrees, .vector = &Def::ConeAngle},
    {.kind = Row::kVector, .vector = &Def::Offset},
    OriginalNumber(&Def::Velocity),
    OriginalNumber(&Def::VelAffect),
    OriginalNumber(&Def::VelocityRND),
    {.kind = Row::kRotationDegrees},
    OriginalNumber(&Def::SizeMultiplier),
    OriginalNumber(&Def::SizeRND),
    OriginalNumber(&Def::StretchMultiplier),
    OriginalFlag(kEmitterRandomAngle),
    OriginalFlag(kEmitterRandomRotDir),
    OriginalFlag(kEmitterLocalTransform),
    OriginalNumber(&Def::AirResistance),
    OriginalNumber(&Def::AirResistanceRND),
    OriginalNumber(&Def::GravityMultiply),
    OriginalNumber(&Def::GravityMultiplyRND),
    OriginalNumber(&Def::BirthRate),
    OriginalNumber(&Def::BirthRateRND),
    OriginalNumber(&Def::Lifetime),
    OriginalNumber(&Def::LifetimeRND),
    OriginalFlag(kEmitterLifetimeByAnim),
    OriginalFlag(kEmitterAnimOnce),
    OriginalFlag(kEmitterRandomFrame),
    OriginalNumber(&Def::EmittingTime),
    OriginalFlag(kEmitterRepeat),
    {},
    {},
    OriginalFlag(kEmitterWind),
    OriginalNumber(&Def::Spring),
    OriginalNumber(&Def::ScaleX),
    OriginalNumber(&Def::ScaleY),
    OriginalNumber(&Def::CenterX),
    OriginalNumber(&Def::CenterY),
    OriginalNumber(&Def::MaxLV),
};

}  // namespace

ParticleEffect::ParticleEffect() = default;
ParticleEffect::~ParticleEffect() = default;

// The caller must pass a buffer that fits the code, since value is untyped. A bad index or code
// returns false and leaves the buffer untouched, whereas a valid code without a stored value also
// returns false but writes 0.0f first.
bool ParticleEffect::GetOriginalEmitterParam(int32_t index, int32_t code, void* value) const {
  if (index < 0 || static_cast<uint32_t>(index) >= GetEmitterCount()) return false;
  if (code < kFirstEmitterParam || code > kLastEmitterParam) return false;
  const Def& def = emitterDefinitions[static_cast<uint32_t>(index)];
  const Row& row = kOriginalParams[code];
  auto* number = static_cast<float*>(value);
  auto* vector = static_cast<Vector3*>(value);
  switch (row.kind) {
    case Row::kNone:
      *number = 0.0f;
      return false;
    case Row::kFloat:
      *number = def.*row.number;
      return true;
    case Row::kVector:
      *vector = def.*row.vector;
      return true;
    // The definition holds radians and the caller gets degrees, component by component: about
    // 1.5708 comes out as 90.
    case Row::kVectorDegrees:
      *vector = def.*row.vector * kRadiansToDegrees;
      return true;
    // The flag is written as a whole int32_t, 0 or 1, not as a bool or as the raw bit.
    case Row::kFlag:
      *static_cast<int32_t*>(value) = (def.definitionFlags & row.flag) != 0 ? 1 : 0;
      return true;
    // Only the x component is reported. It is read directly because a pointer to a float member of
    // the definition can't name a component of a nested vector.
    case Row::kRotationDegrees:
      *number = def.rotationSpeed3D.x * kRadiansToDegrees;
      return true;
  }
  return false;
}

// The pointers written belong to the definitions, so they must not be used after a reset or
// reload. The result is the number written, not the total: with six emitters and a capacity of
// four it is 4.
uint32_t ParticleEffect::GetEmitterNames(const char** names, uint32_t capacity) const {
  const uint32_t count = std::min(capacity, GetEmitterCount());
  for (uint32_t i = 0; i < count; ++i) names[i] = emitterDefinitions[i].name.c_str();
  return count;
}

void ParticleEffect::BuildFromContainer(const BaseContainer& effect) {
  // The reset must come first: settings skipped below keep its defaults, the flags are only ever
  // added to, and definitions are appended.
  ResetData();
  using C = ParticleEffectClass;
  const float clip_ev = effect.GetFloat(C::light_clip_ev_index);
  const float radius = effect.GetFloat(C::light_radius_index);
  const Vector3* offset = effect.GetVector3(C::light_offset_index);
  // Below 1 the step limit 1 / MinFPS is infinite or negative.
  MinFPS = std::max(effect.GetInt(C::min_fps_index), 1);
  // A NaN or infinite value is dropped, which leaves the default of -8 here and 1 for the radius.
  // The offset is taken only if all three components are finite.
  if (std::isfinite(clip_ev)) LightClipEV = clip_ev;
  if (std::isfinite(radius)) LightRadius = radius;
  if (offset != nullptr && std::isfinite(offset->x) && std::isfinite(offset->y) &&
      std::isfinite(offset->z)) {
    LightOffset = *offset;
  }
  if (const ResourceName* preset = effect.GetResourceName(C::collision_preset_index)) {
    CollisionPreset = *preset;
  }
  if (effect.GetBool(C::cast_shadow_index)) effectFlags |= kEffectLightCastsShadow;
  if (effect.GetBool(C::world_relative_y_index)) effectFlags |= kEffectLightWorldRelativeY;

  const auto* emitters = effect.GetArray<VariableType::kObjectArray>(C::emitters_index);
  if (emitters == nullptr) return;
  // The count is an upper bound, as skipped items add no definition. Emitter indices therefore
  // follow the accepted items: if the second of three is skipped, the third gets index 1.
  emitterDefinitions.reserve(emitters->Count());
  for (const ObjectRef& item : *emitters) {
    const auto* emitter = ItemCast<BaseContainer>(item.Get());
    // Other classes in the array have none of the emitter's variables.
    if (emitter == nullptr || ItemCast<ParticleEmitterClass>(emitter->GetClass()) == nullptr) {
      continue;
    }
    emitterDefinitions.push_back(BuildEmitterDefinition(*emitter));
    const uint32_t flags = emitterDefinitions.back().definitionFlags;
    // One colliding or lit emitter is enough to set the flag for the whole effect.
    if ((flags & kEmitterCollisions) != 0) effectFlags |= kEffectCollideWithPreset;
    if ((flags & kEmitterEnableLight) != 0) effectFlags |= kEffectHasLight;
  }
  // This has to follow the loop, because the warning for an unknown preset depends on
  // kEffectCollideWithPreset.
  ResolveCollisionPreset();
}

void ParticleEffect::ResolveCollisionPreset() {
  // Both results are cleared before the lookup, so an unresolved preset leaves an empty layer mask
  // rather than the previous one.
  collisionLayerMask = 0;
  collisionQueryFlags = 0;
  const char* name =
      CollisionPreset.Get() != nullptr ? ResourceName::GetPath(CollisionPreset).c_str() : nullptr;
  if (name == nullptr) name = "";
  ParticleCollisionPreset preset;
  if (!ResolveParticleCollisionPreset(name, preset)) {
    // The warning is limited to effects that name a preset and have a colliding emitter; otherwise
    // the failed lookup passes silently.
    if ((effectFlags & kEffectCollideWithPreset) != 0 && name[0] != '\0') {
      LogPrintf(WARNING, RESOURCES,
                "Unknown particle collision preset '%s': the effect's particles "
                "collide with nothing",
                name);
    }
    return;
  }
  collisionLayerMask = preset.layerMask;
  // The ocean is requested through a query flag, separately from the layer mask.
  if (preset.ocean) collisionQueryFlags |= BaseTrace::OCEAN;
}

bool ParticleEffect::LoadFromStream(CInputStream& stream, uint32_t argument) {
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  RefPtr<BaseContainer> root;
  LoadContainer(&adapter, root, GetName(), &stream, &GetParticleDefinitionClasses(), nullptr);
  // The root is tested for null before its class is read. On failure the object is reset, so a
  // failed reload doesn't keep the earlier effect's data.
  if (!adapter.Succeeded() || !root || ItemCast<ParticleEffectClass>(root->GetClass()) == nullptr) {
    ResetData();
    return false;
  }
  BuildFromContainer(*root);
  return true;
}

// These values double as the defaults for BuildFromContainer. Clearing the definitions also ends
// the life of the name strings handed out by GetEmitterNames.
void ParticleEffect::ResetData() {
  VObject::ResetData();
  emitterDefinitions.clear();
  effectFlags = 0;
  MinFPS = 1;
  LightOffset = {0.0f, 0.0f, 0.0f};
  LightClipEV = -8.0f;
  LightRadius = 1.0f;
  CollisionPreset = ResourceName();
  collisionLayerMask = 0;
  collisionQueryFlags = 0;
}

}  // namespace tsr
