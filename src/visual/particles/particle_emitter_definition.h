#pragma once
// ParticleEmitterDefinition: the run-time record of one "EmitterDef" container, built once
// when its effect loads and read by every live emitter of that effect. Fields carry the names
// of the variables they come from; angles are in radians, curves are resampled to a fixed
// number of samples (see ParticleCurveOf), and every number is finite and within the range
// the runtime relies on.

#include <cstdint>
#include <string>
#include <vector>

#include "system/math/math_types.h"
#include "system/resources/resource_name.h"

namespace tsr {

// Samples of a resampled curve over [0, 1].
inline constexpr uint32_t kParticleCurveSampleCount = 128;

// A curve over a particle's lifetime or an emitter's emitting time: kParticleCurveSampleCount
// evenly spaced samples (sample i at t = i / 127), or none and a constant when its keys give
// one value.
template <class T>
struct ParticleCurveOf {
  std::vector<T> samples;
  T constant{};

  bool HasSamples() const { return !samples.empty(); }
};
using ParticleCurve = ParticleCurveOf<float>;
// Colour curves: red, green and blue per sample.
using ParticleColorCurve = ParticleCurveOf<Vector3>;

// Emitter shapes, the values "ShapeType" stores.
enum ParticleShapeType : uint8_t {
  kParticleShapeBox = 1,
  kParticleShapePoint = 2,
  kParticleShapeSphere = 5,
  kParticleShapeEllipse = 6,
};

// Values of "ParticleType" and "BillboardingType".
enum ParticleType : uint8_t { kParticleTypeStandard2D = 0, kParticleTypePrefab = 2 };
enum ParticleBillboarding : uint8_t {
  kParticleBillboardFull = 0,
  kParticleBillboardLockedAxis = 1,
  kParticleBillboardNone = 2,
};

// Bits of a definition's flags, shared with the live emitter's flags.
enum ParticleEmitterFlag : uint32_t {
  kEmitterRandomFrame = 1u << 0,
  kEmitterLifetimeByAnim = 1u << 1,
  kEmitterAnimOnce = 1u << 2,
  kEmitterRandomRotDir = 1u << 3,
  kEmitterRepeat = 1u << 4,
  kEmitterRandomAngle = 1u << 5,
  kEmitterCollisions = 1u << 6,
  kEmitterPrefab = 1u << 7,
  kEmitterVelAngle = 1u << 11,
  kEmitterWind = 1u << 12,
  kEmitterRandomUFlip = 1u << 13,
  kEmitterHasOffset = 1u << 16,
  kEmitterHasAngles = 1u << 17,
  kEmitterNoSpriteRotation = 1u << 19,
  kEmitterLocalTransform = 1u << 21,
  kEmitterVelocityDependent = 1u << 22,
  kEmitterRandomRotationSpace = 1u << 25,
  kEmitterEnableLight = 1u << 26,
};

// Bounds the runtime relies on.
inline constexpr int32_t kParticleMaxNumLimit = 4096;
inline constexpr int8_t kParticleMaxLod = 2;

struct ParticleEmitterDefinition {
  // The emitter's name in its effect (the container's name, else its index).
  std::string name;

  // Shape and emission direction.
  uint8_t ShapeType = kParticleShapePoint;
  Vector3 ShapeSize = {0.0f, 0.0f, 0.0f};
  // x the azimuth range, y and z the elevation bounds (radians).
  Vector3 ConeAngle = {0.0f, 0.0f, 0.0f};
  float ConeAngleMinDist = 0.0f;
  float ConeAngleRndRange = 0.0f;
  Vector3 Offset = {0.0f, 0.0f, 0.0f};
  // The emitter's orientation in degrees, as the live emitter keeps it.
  Vector3 Angles = {0.0f, 0.0f, 0.0f};
  // 1 ... kParticleMaxNumLimit.
  uint32_t MaxNum = 10;
  int8_t LodMin = 0;
  int8_t LodMax = kParticleMaxLod;

  // Birth.
  float BirthRate = 0.0f;
  float BirthRateRND = 0.0f;
  float BirthRateVel = 0.0f;
  float EmittingTime = 0.0f;

  // Appearance.
  uint8_t ParticleType = kParticleTypeStandard2D;
  uint8_t BillboardingType = kParticleBillboardFull;
  ResourceName Material;
  ResourceName Prefab;
  float SizeMultiplier = 0.0f;
  float SizeRND = 0.0f;
  float PerspCompFactor = 0.0f;
  float PerspCompStart = 0.0f;
  float StretchMultiplier = 0.0f;
  float ScaleX = 0.0f;
  float ScaleY = 0.0f;
  float CenterX = 0.0f;
  float CenterY = 0.0f;
  float CenterZ = 0.0f;
  float VelAngleCatchUp = 0.0f;
  // Radians per second per axis; x is also the sprite rotation speed and its randomness.
  Vector3 rotationSpeed3D = {0.0f, 0.0f, 0.0f};
  Vector3 rotationSpeedRnd3D = {0.0f, 0.0f, 0.0f};
  // Frames of the material's texture sheet; 1 without a sheet.
  uint16_t frameCount = 1;
  float AnimFPS = 0.0f;

  // Motion.
  float Velocity = 0.0f;
  float VelocityRND = 0.0f;
  float VelAffect = 0.0f;
  float AirResistance = 0.0f;
  float AirResistanceRND = 0.0f;
  float WindInfluence = 0.0f;
  float ParentVelRelToAir = 0.0f;
  float GravityMultiply = 0.0f;
  float GravityMultiplyRND = 0.0f;
  float Spring = 0.0f;

  // Collisions.
  float CollisionDistThresh = 0.0f;
  float NormalRestitution = 0.0f;
  float TagentialRestitution = 0.0f;
  float Friction = 0.0f;
  float RotDampBySliding = 0.0f;
  float LifetimeShortening = 0.0f;

  // Lifetime.
  float Lifetime = 0.0f;
  float LifetimeRND = 0.0f;
  float LifetimeVelFactor = 0.0f;
  float LifetimeVelSmoothing = 0.0f;

  // ParticleEmitterFlag bits.
  uint32_t definitionFlags = 0;

  // Curves over a particle's lifetime.
  ParticleColorCurve Color;
  ParticleCurve Alpha;
  ParticleCurve Emissivity;
  ParticleCurve RotationSpeed;
  ParticleCurve Size;
  // Curves over the emitter's emitting time.
  ParticleColorCurve ColorMast;
  ParticleCurve AlphaMast;
  ParticleCurve RotationSpeedMast;
  ParticleCurve SizeMast;
  ParticleCurve BRateMast;
  ParticleCurve AirResistanceMast;
  ParticleCurve VelocityMast;
  ParticleColorCurve LightColorMast;
  ParticleCurve LightIntensityMast;

  // Light.
  float MaxLV = 0.0f;
  float LightIntensityResponse = 0.0f;
  uint8_t RelativeLV = 0;
};

}  // namespace tsr
