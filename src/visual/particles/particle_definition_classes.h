#pragma once
// The descriptors of particle effect files: "EffectDef" (a few effect-wide settings and the
// "Emitters" array) and "EmitterDef" (one emitter). Three legacy variables are declared so that
// old files still read, and never written: "Obsolete" of the effect, "Restitution" and
// "Restitution2" of an emitter. Reading an effect saved before version 1 moves the legacy
// restitution values to the variables that replaced them.

#include <cstdint>

#include "reflection/classes/base_class.h"

namespace tsr {

// The class hash that groups both registrators.
inline constexpr const char* kParticleModuleName = "ParticleModule";

class ParticleEffectClass : public BaseClass {
  TSR_TYPED_ITEM(ParticleEffectClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "EffectDef";
  // Effects of a lower version are upgraded when read.
  static constexpr int32_t kCurrentVersion = 1;

  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  bool ShouldWriteVariable(const BaseContainer* container, const VariableDecl& decl,
                           const void* value) const override;
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override;

  inline static uint32_t obsolete_index = kNotFound;
  inline static uint32_t version_index = kNotFound;
  inline static uint32_t emitters_index = kNotFound;
  inline static uint32_t min_fps_index = kNotFound;
  inline static uint32_t collision_preset_index = kNotFound;
  inline static uint32_t light_offset_index = kNotFound;
  inline static uint32_t world_relative_y_index = kNotFound;
  inline static uint32_t light_clip_ev_index = kNotFound;
  inline static uint32_t light_radius_index = kNotFound;
  inline static uint32_t cast_shadow_index = kNotFound;
};

class ParticleEmitterClass : public BaseClass {
  TSR_TYPED_ITEM(ParticleEmitterClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "EmitterDef";

  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  bool ShouldWriteVariable(const BaseContainer* container, const VariableDecl& decl,
                           const void* value) const override;

  // The indices of the emitter variables the upgrade and the definition records read.
  struct Indices {
    uint32_t ShapeType, ShapeSize, ConeAngle, ConeAngleMinDist, ConeAngleRndRange, Occlusion,
        MaxNum, BirthRate, BirthRateRND, BirthRateVel, Offset, Angles, LocalTransform, LodMin,
        LodMax;
    uint32_t ParticleType, Material, Prefab, StretchMultiplier, StreakFullUV, SizeMultiplier,
        SizeRND, PerspCompFactor, PerspCompStart, ScaleX, ScaleY, CenterX, CenterY, CenterZ,
        RotMultiplier, RotRND, RotMultiplier_3D, RotRND_3D, RandomRotationSpace, RandomRotDir,
        BillboardingType, AngularFadeOutStart, AngularFadeOutEnd, VelAngle, VelAngleCatchUp,
        RandomAngle, RandomUFlip;
    uint32_t Velocity, VelocityRND, VelAffect, AirResistance, AirResistanceRND, WindInfluence,
        ParentVelRelToAir, GravityMultiply, GravityMultiplyRND, EnableCollisions,
        CollisionDistThresh, NormalRestitution, TagentialRestitution, Friction, RotDampBySliding,
        Spring;
    uint32_t AnimOnce, AnimFPS, LifetimeByAnim, RandomFrame;
    uint32_t Lifetime, LifetimeRND, LifetimeVelFactor, LifetimeVelSmoothing, LifetimeShortening,
        Color, Alpha, Emissivity, RotationSpeed, Size;
    uint32_t EmittingTime, Repeat, ColorMast, AlphaMast, RotationSpeedMast, SizeMast, BRateMast,
        AirResistanceMast, VelocityMast;
    uint32_t EnableLight, MaxLV, RelativeLV, LightColorMast, LightIntensityMast,
        LightIntensityResponse, Restitution, Restitution2;
  };
  inline static Indices index = {};
};

// The class registry of effect files: both descriptors, made and declared on first use and
// kept for the rest of the process.
ClassRegistry& GetParticleDefinitionClasses();

}  // namespace tsr
