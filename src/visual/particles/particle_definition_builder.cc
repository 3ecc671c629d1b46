/*
 * Reads the variables of an emitter container and fills the definition record that the particle
 * runtime uses. A small reader wraps the container and swaps unusable numbers for declared
 * defaults; four functions then each fill one group of fields through it, converting units and
 * limiting values on the way. The flag word is computed last, because part of it is derived from
 * fields the earlier steps have filled. Variable indices come from the static table that class
 * registration fills, so the emitter class has to be registered before a definition is built.
 */
#include "visual/particles/particle_definition_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "visual/particles/particle_curve_resample.h"
#include "visual/particles/particle_definition_classes.h"

namespace tsr {
namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

bool IsFiniteVector(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Reads the container's effective values, replacing what is not finite by the declaration's
// default.
class EmitterReader {
 public:
  explicit EmitterReader(const BaseContainer& emitter) : emitter_(emitter) {}

  float Float(uint32_t index) const {
    const float value = emitter_.GetFloat(index);
    if (std::isfinite(value)) return value;
    // default_value is untyped, so the index must belong to a scalar variable; one declared with
    // no default value yields 0.
    const auto* fallback = static_cast<const float*>(Declaration(index).default_value);
    return fallback != nullptr ? *fallback : 0.0f;
  }
  Vector3 Vector(uint32_t index) const {
    const Vector3* value = emitter_.GetVector3(index);
    // One bad component rejects the whole vector: (1, NaN, 3) becomes the declared default, not
    // (1, 0, 3).
    if (value != nullptr && IsFiniteVector(*value)) return *value;
    const auto* fallback = static_cast<const Vector3*>(Declaration(index).default_value);
    return fallback != nullptr ? *fallback : Vector3{0.0f, 0.0f, 0.0f};
  }
  int32_t Int(uint32_t index) const { return emitter_.GetInt(index); }
  bool Bool(uint32_t index) const { return emitter_.GetBool(index); }
  bool IsSet(uint32_t index) const { return emitter_.IsSet(index); }
  ResourceName Name(uint32_t index) const {
    const ResourceName* name = emitter_.GetResourceName(index);
    return name != nullptr ? *name : ResourceName();
  }

  ParticleCurve Curve(uint32_t index) const {
    const auto* keys = emitter_.GetArray<VariableType::kVector2Array>(index);
    // Built up front because it serves two cases: no array at all, and an array that is empty or
    // whose keys are all dropped as non-finite.
    const ParticleCurve fallback = DefaultCurve(index);
    if (keys == nullptr) return fallback;
    return ResampleParticleCurve({keys->Data(), keys->Count()}, fallback);
  }
  ParticleColorCurve ColorCurve(uint32_t index) const {
    const auto* keys = emitter_.GetArray<VariableType::kVector4Array>(index);
    const ParticleColorCurve fallback = DefaultColorCurve(index);
    if (keys == nullptr) return fallback;
    return ResampleParticleColorCurve({keys->Data(), keys->Count()}, fallback);
  }

 private:
  const VariableDecl& Declaration(uint32_t index) const {
    return emitter_.GetClass()->GetVariable(index);
  }
  // The declared default text read as keys (the declaration keeps no parsed array).
  std::vector<float> DefaultNumbers(uint32_t index) const {
    std::vector<float> numbers;
    const char* text = Declaration(index).default_text;
    if (text == nullptr) return numbers;
    char* end = nullptr;
    // strtof leaves `end` at `text` when it finds no number, which stops the loop at the end of
    // the text or at the first thing that is not a number.
    for (float value = std::strtof(text, &end); end != text; value = std::strtof(text, &end)) {
      numbers.push_back(value);
      text = end;
    }
    return numbers;
  }
  // The declared default keys; a constant 1 (white) should they give none.
  ParticleCurve DefaultCurve(uint32_t index) const {
    const std::vector<float> numbers = DefaultNumbers(index);
    std::vector<Vector2> keys;
    // Numbers are taken in pairs and an odd one left over is ignored; "0 1" is one key, time 0 and
    // value 1, which resamples to the constant 1.
    for (size_t k = 0; k + 1 < numbers.size(); k += 2) keys.push_back({numbers[k], numbers[k + 1]});
    ParticleCurve constant_one;
    constant_one.constant = 1.0f;
    return ResampleParticleCurve(keys, constant_one);
  }
  ParticleColorCurve DefaultColorCurve(uint32_t index) const {
    const std::vector<float> numbers = DefaultNumbers(index);
    std::vector<Vector4> keys;
    // Four numbers make a key, time first, so "1 1 1 1" is white at time 1 and becomes a constant
    // colour.
    for (size_t k = 0; k + 3 < numbers.size(); k += 4) {
      keys.push_back({numbers[k], numbers[k + 1], numbers[k + 2], numbers[k + 3]});
    }
    ParticleColorCurve constant_white;
    constant_white.constant = {1.0f, 1.0f, 1.0f};
    return ResampleParticleColorCurve(keys, constant_white);
  }

  const BaseContainer& emitter_;
};

// An integer within [minimum, maximum], or `fallback` when it lies outside.
int32_t InRangeOr(int32_t value, int32_t minimum, int32_t maximum, int32_t fallback) {
  return value >= minimum && value <= maximum ? value : fallback;
}

bool IsNonZero(const Vector3& v) {
  return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

void ReadShape(const EmitterReader& in, const ParticleEmitterClass::Indices& i,
               ParticleEmitterDefinition& def) {
  // Each code from 1 to 7 passes, also those the editor's option list leaves out, such as 3;
  // anything else becomes the point shape.
  def.ShapeType = static_cast<uint8_t>(InRangeOr(in.Int(i.ShapeType), 1, 7, kParticleShapePoint));
  def.ShapeSize = in.Vector(i.ShapeSize);
  def.ConeAngle = in.Vector(i.ConeAngle) * kDegreesToRadians;
  // The spacing of consecutive emission angles must fit within the azimuth range.
  const float azimuth_range = std::max(def.ConeAngle.x, 0.0f);
  // Held to half the range, which also keeps the upper bound of the next clamp from going below 0.
  // With x = 90 degrees, a spacing of 60 becomes 45 and leaves 90 - 2 * 45 = 0 for the random
  // part; a spacing of 30 leaves 30.
  def.ConeAngleMinDist =
      std::clamp(in.Float(i.ConeAngleMinDist) * kDegreesToRadians, 0.0f, azimuth_range / 2.0f);
  // Uses the spacing as clamped above, not as read, so this has to stay after it.
  def.ConeAngleRndRange = std::clamp(in.Float(i.ConeAngleRndRange) * kDegreesToRadians, 0.0f,
                                     azimuth_range - 2.0f * def.ConeAngleMinDist);
  def.Offset = in.Vector(i.Offset);
  def.Angles = in.Vector(i.Angles);
  // Clamped while still signed: a count of -1 becomes 1 here, but would turn into a huge number if
  // it were cast first.
  def.MaxNum = static_cast<uint32_t>(std::clamp(in.Int(i.MaxNum), 1, kParticleMaxNumLimit));
  def.LodMin = static_cast<int8_t>(std::clamp<int32_t>(in.Int(i.LodMin), 0, kParticleMaxLod));
  def.LodMax = static_cast<int8_t>(std::clamp<int32_t>(in.Int(i.LodMax), 0, kParticleMaxLod));
  // Rates, sizes, lifetimes and air resistances below 0 mean nothing: held at 0.
  def.BirthRate = std::max(in.Float(i.BirthRate), 0.0f);
  def.BirthRateRND = std::max(in.Float(i.BirthRateRND), 0.0f);
  def.BirthRateVel = in.Float(i.BirthRateVel);
  def.EmittingTime = std::max(in.Float(i.EmittingTime), 0.0f);
}

void ReadAppearance(const EmitterReader& in, const ParticleEmitterClass::Indices& i,
                    ParticleEmitterDefinition& def) {
  // A code other than the prefab one is treated as a sprite, so code that reads the record has two
  // types to handle.
  def.ParticleType =
      in.Int(i.ParticleType) == kParticleTypePrefab ? kParticleTypePrefab : kParticleTypeStandard2D;
  def.BillboardingType =
      static_cast<uint8_t>(InRangeOr(in.Int(i.BillboardingType), 0, 2, kParticleBillboardFull));
  def.Material = in.Name(i.Material);
  def.Prefab = in.Name(i.Prefab);
  def.SizeMultiplier = std::max(in.Float(i.SizeMultiplier), 0.0f);
  def.SizeRND = std::max(in.Float(i.SizeRND), 0.0f);
  def.PerspCompFactor = in.Float(i.PerspCompFactor);
  def.PerspCompStart = in.Float(i.PerspCompStart);
  def.StretchMultiplier = in.Float(i.StretchMultiplier);
  def.ScaleX = in.Float(i.ScaleX);
  def.ScaleY = in.Float(i.ScaleY);
  def.CenterX = in.Float(i.CenterX);
  def.CenterY = in.Float(i.CenterY);
  def.CenterZ = in.Float(i.CenterZ);
  def.VelAngleCatchUp = in.Float(i.VelAngleCatchUp);
  // Per-axis rotation where the file gives it (prefabs), else the sprite rotation on x.
  const Vector3 speed = in.IsSet(i.RotMultiplier_3D) ? in.Vector(i.RotMultiplier_3D)
                                                     : Vector3{in.Float(i.RotMultiplier), 0, 0};
  // Chosen apart from the speed, so a file may give the speed per axis and the random part as one
  // number. RotRND = 90 alone gives (90, 0, 0), stored as about 1.571 on x.
  const Vector3 random =
      in.IsSet(i.RotRND_3D) ? in.Vector(i.RotRND_3D) : Vector3{in.Float(i.RotRND), 0, 0};
  def.rotationSpeed3D = speed * kDegreesToRadians;
  def.rotationSpeedRnd3D = random * kDegreesToRadians;
  // No texture sheet is known for particle materials: one frame.
  def.frameCount = 1;
  def.AnimFPS = in.Float(i.AnimFPS);
}

void ReadMotion(const EmitterReader& in, const ParticleEmitterClass::Indices& i,
                ParticleEmitterDefinition& def) {
  // Speeds, gravity and the collision numbers pass with their sign, since a negative velocity or
  // gravity factor is a valid setting; air resistance and lifetime are held at 0 or more.
  def.Velocity = in.Float(i.Velocity);
  def.VelocityRND = in.Float(i.VelocityRND);
  def.VelAffect = in.Float(i.VelAffect);
  def.AirResistance = std::max(in.Float(i.AirResistance), 0.0f);
  def.AirResistanceRND = std::max(in.Float(i.AirResistanceRND), 0.0f);
  def.WindInfluence = in.Float(i.WindInfluence);
  def.ParentVelRelToAir = in.Float(i.ParentVelRelToAir);
  def.GravityMultiply = in.Float(i.GravityMultiply);
  def.GravityMultiplyRND = in.Float(i.GravityMultiplyRND);
  def.Spring = in.Float(i.Spring);
  def.CollisionDistThresh = in.Float(i.CollisionDistThresh);
  def.NormalRestitution = in.Float(i.NormalRestitution);
  def.TagentialRestitution = in.Float(i.TagentialRestitution);
  def.Friction = in.Float(i.Friction);
  def.RotDampBySliding = in.Float(i.RotDampBySliding);
  def.LifetimeShortening = in.Float(i.LifetimeShortening);
  def.Lifetime = std::max(in.Float(i.Lifetime), 0.0f);
  def.LifetimeRND = std::max(in.Float(i.LifetimeRND), 0.0f);
  def.LifetimeVelFactor = in.Float(i.LifetimeVelFactor);
  def.LifetimeVelSmoothing = in.Float(i.LifetimeVelSmoothing);
}

void ReadCurvesAndLight(const EmitterReader& in, const ParticleEmitterClass::Indices& i,
                        ParticleEmitterDefinition& def) {
  // A variable without keys still yields a usable curve: the reader falls back to the declared
  // default, and to a constant 1 or white if that has no keys either.
  def.Color = in.ColorCurve(i.Color);
  def.Alpha = in.Curve(i.Alpha);
  def.Emissivity = in.Curve(i.Emissivity);
  def.RotationSpeed = in.Curve(i.RotationSpeed);
  def.Size = in.Curve(i.Size);
  def.ColorMast = in.ColorCurve(i.ColorMast);
  def.AlphaMast = in.Curve(i.AlphaMast);
  def.RotationSpeedMast = in.Curve(i.RotationSpeedMast);
  def.SizeMast = in.Curve(i.SizeMast);
  def.BRateMast = in.Curve(i.BRateMast);
  def.AirResistanceMast = in.Curve(i.AirResistanceMast);
  def.VelocityMast = in.Curve(i.VelocityMast);
  def.LightColorMast = in.ColorCurve(i.LightColorMast);
  def.LightIntensityMast = in.Curve(i.LightIntensityMast);
  def.MaxLV = in.Float(i.MaxLV);
  def.LightIntensityResponse = in.Float(i.LightIntensityResponse);
  def.RelativeLV = in.Bool(i.RelativeLV) ? 1 : 0;
}

// Combines the boolean variables with flags derived from `def`, so the shape, appearance and
// motion fields must be filled before this runs.
uint32_t ReadFlags(const EmitterReader& in, const ParticleEmitterClass::Indices& i,
                   const ParticleEmitterDefinition& def) {
  struct BoolFlag {
    // A pointer to the index field rather than the index itself: the table is fixed at compile
    // time, while the indices get their values when the class registers.
    uint32_t ParticleEmitterClass::Indices::*variable;
    uint32_t flag;
  };
  using I = ParticleEmitterClass::Indices;
  static constexpr BoolFlag kBoolFlags[] = {
      {&I::RandomFrame, kEmitterRandomFrame},
      {&I::LifetimeByAnim, kEmitterLifetimeByAnim},
      {&I::AnimOnce, kEmitterAnimOnce},
      {&I::RandomRotDir, kEmitterRandomRotDir},
      {&I::Repeat, kEmitterRepeat},
      {&I::RandomAngle, kEmitterRandomAngle},
      {&I::EnableCollisions, kEmitterCollisions},
      {&I::VelAngle, kEmitterVelAngle},
      {&I::RandomUFlip, kEmitterRandomUFlip},
      {&I::LocalTransform, kEmitterLocalTransform},
      {&I::RandomRotationSpace, kEmitterRandomRotationSpace},
      {&I::EnableLight, kEmitterEnableLight},
  };
  uint32_t flags = 0;
  for (const BoolFlag& row : kBoolFlags) {
    if (in.Bool(i.*row.variable)) flags |= row.flag;
  }
  // Taken from the record and not the container, so the flag agrees with the type as settled by
  // ReadAppearance.
  if (def.ParticleType == kParticleTypePrefab) flags |= kEmitterPrefab;
  if (def.WindInfluence != 0.0f) flags |= kEmitterWind;
  if (IsNonZero(def.Offset)) flags |= kEmitterHasOffset;
  if (IsNonZero(def.Angles)) flags |= kEmitterHasAngles;
  // The sprite rotation is kept in x, so y and z do not count here. The random part matters too: a
  // speed of 0 with a random part of 10 leaves the flag unset.
  if (def.rotationSpeed3D.x == 0.0f && def.rotationSpeedRnd3D.x == 0.0f) {
    flags |= kEmitterNoSpriteRotation;
  }
  // ParentVelRelToAir only changes how the other two see the emitter's speed.
  if (def.BirthRateVel != 0.0f || def.LifetimeVelFactor != 0.0f) {
    flags |= kEmitterVelocityDependent;
  }
  return flags;
}

}  // namespace

ParticleEmitterDefinition BuildEmitterDefinition(const BaseContainer& emitter) {
  const EmitterReader in(emitter);
  const ParticleEmitterClass::Indices& i = ParticleEmitterClass::index;
  ParticleEmitterDefinition def;
  // The path's data may be null, and an empty name takes its place then.
  const char* name = ResourceName::GetPath(emitter.GetName()).data();
  def.name = name != nullptr ? name : "";
  ReadShape(in, i, def);
  ReadAppearance(in, i, def);
  ReadMotion(in, i, def);
  ReadCurvesAndLight(in, i, def);
  def.definitionFlags = ReadFlags(in, i, def);
  return def;
}

}  // namespace tsr
