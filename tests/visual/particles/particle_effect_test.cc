// Particle effects read from effect files: the definition records built from the emitters
// (resampled curves, radians, values brought into range, defaults for numbers that are not
// finite), the effect settings, and the parameters scripts read back from the definitions.
#include "visual/particles/particle_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "entity_runtime/world/trace_result.h"
#include "particle_effect_files.h"
#include "support/process/capture_log.h"
#include "visual/particles/emitter_param.h"
#include "visual/particles/particle_collision_preset.h"
#include "visual/particles/particle_curve_resample.h"

namespace tsr {
namespace {

// Effect files give angles in degrees and the records hold radians, so expected angles are written
// as degrees times this.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr float kEffectNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kEffectInf = std::numeric_limits<float>::infinity();

std::string OneEmitter(const std::string& values, const std::string& effect_values = "") {
  // Both arguments are whole lines with their own newlines. `effect_values` goes in at effect
  // level, before the emitter list, and Version 1 keeps the upgrade of old files out of these
  // tests.
  return "EffectDef {\n Version 1\n" + effect_values + " Emitters {\n  EmitterDef e {\n" + values +
         "  }\n }\n}\n";
}

TEST(ParticleCurveResampleTest, KeysBecomeEvenlySpacedSamples) {
  struct Case {
    const char* label;
    std::vector<Vector2> keys;
    bool constant;
    // A curve that comes out as a constant is compared with at0 alone.
    float at0, at64, at127;
  };
  // Sample i lies at time i / 127, so sample 64 lies at about 0.504, just past the middle.
  const float mid = 64.0f / 127.0f;
  // In "flat outside the keys" the curve rises from 2 at 0.25 to 4 at 0.75, a slope of 4, so
  // sample 64 is 2 + 4 * 0.254 = 3.016. In the step case two keys share the time 0.5 and the later
  // one in the list holds from there on, so sample 64 is already 1. At the float limit the
  // expected value weights the two ends, because their difference, 6e38, would overflow a float.
  const Case kCases[] = {
      {"one key is a constant", {{0.3f, 2.0f}}, true, 2.0f, 2.0f, 2.0f},
      {"a ramp", {{0.0f, 0.0f}, {1.0f, 1.0f}}, false, 0.0f, mid, 1.0f},
      {"keys in any order", {{1.0f, 1.0f}, {0.0f, 0.0f}}, false, 0.0f, mid, 1.0f},
      {"flat outside the keys",
       {{0.75f, 4.0f}, {0.25f, 2.0f}},
       false,
       2.0f,
       2.0f + 4.0f * (mid - 0.25f),
       4.0f},
      {"a step at one time", {{0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}}, false, 0.0f, 1.0f, 1.0f},
      {"keys that are not finite are dropped",
       {{kEffectNaN, 5.0f}, {0.0f, 3.0f}, {1.0f, kEffectInf}},
       true,
       3.0f,
       3.0f,
       3.0f},
      {"values at the float limit",
       {{0.0f, -3e38f}, {1.0f, 3e38f}},
       false,
       -3e38f,
       -3e38f * (1.0f - mid) + 3e38f * mid,
       3e38f},
  };
  ParticleCurve fallback;
  fallback.constant = 7.0f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const ParticleCurve curve = ResampleParticleCurve(c.keys, fallback);
    if (c.constant) {
      EXPECT_FALSE(curve.HasSamples());
      EXPECT_FLOAT_EQ(curve.constant, c.at0);
      continue;
    }
    ASSERT_EQ(curve.samples.size(), kParticleCurveSampleCount);
    EXPECT_FLOAT_EQ(curve.samples[0], c.at0);
    // The tolerance grows with the value, since a fixed one would mean nothing for the row at the
    // float limit.
    EXPECT_NEAR(curve.samples[64], c.at64, std::fabs(c.at64) * 1e-5f + 1e-6f);
    EXPECT_FLOAT_EQ(curve.samples[127], c.at127);
  }
  // The single key is dropped as not finite, which leaves no key at all, and the fallback's
  // constant 7 is used.
  const ParticleCurve none_left =
      ResampleParticleCurve(std::vector<Vector2>{{kEffectNaN, kEffectNaN}}, fallback);
  EXPECT_FALSE(none_left.HasSamples());
  EXPECT_FLOAT_EQ(none_left.constant, 7.0f);
}

TEST(ParticleCurveResampleTest, ManyKeysStillGiveTheFixedSampleCount) {
  std::vector<Vector4> keys;
  // Counts down so that the 100001 keys arrive in reverse order of time.
  for (int i = 100000; i >= 0; --i) {
    const float t = static_cast<float>(i) / 100000.0f;
    // The first component is the time and the other three are the colour: x rises with time, y
    // falls and z stays at 0.5.
    keys.push_back({t, t, 1.0f - t, 0.5f});
  }
  const ParticleColorCurve curve = ResampleParticleColorCurve(keys, {});
  ASSERT_EQ(curve.samples.size(), kParticleCurveSampleCount);
  EXPECT_NEAR(curve.samples[127].x, 1.0f, 1e-6f);
  EXPECT_NEAR(curve.samples[64].y, 1.0f - 64.0f / 127.0f, 1e-4f);
  EXPECT_FLOAT_EQ(curve.samples[10].z, 0.5f);
}

TEST(ParticleEffectTest, FixtureEffectsLoadFromTextAndBinary) {
  struct Case {
    const char* file;
    const char* emitter;
    uint32_t flags;
    uint32_t effect_flags;
  };
  const Case kCases[] = {
      {"fountain.ptc", "water", kEmitterRepeat | kEmitterNoSpriteRotation, 0},
      {"smoke.ptc", "puffs", kEmitterRepeat | kEmitterRandomAngle | kEmitterWind, 0},
      {"sparks.ptc", "sparks",
       kEmitterRepeat | kEmitterCollisions | kEmitterEnableLight | kEmitterNoSpriteRotation,
       kEffectCollideWithPreset | kEffectHasLight},
      {"prefab.ptc", "cubes", kEmitterRepeat | kEmitterPrefab | kEmitterCollisions,
       kEffectCollideWithPreset},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string text = test::EffectFixture(c.file);
    bool loaded = false;
    RefPtr<ParticleEffect> effect = test::LoadEffect(text, &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(effect->GetEmitterCount(), 1u);
    const ParticleEmitterDefinition& def = effect->GetEmitterDefinition(0);
    EXPECT_EQ(def.name, c.emitter);
    // The whole flag word is compared, so a flag raised without cause fails just as a missing one
    // does.
    EXPECT_EQ(def.definitionFlags, c.flags);
    EXPECT_EQ(effect->effectFlags, c.effect_flags);

    // The same effect written as TBIN reads into the same records.
    RefPtr<BaseContainer> container = test::ReadEffectContainer(text);
    ASSERT_TRUE(container);
    RefPtr<ParticleEffect> binary =
        test::LoadEffect(test::WriteEffectContainer(*container, /*binary=*/true), &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(binary->GetEmitterCount(), 1u);
    const ParticleEmitterDefinition& again = binary->GetEmitterDefinition(0);
    EXPECT_EQ(again.name, def.name);
    EXPECT_EQ(again.definitionFlags, def.definitionFlags);
    EXPECT_EQ(again.MaxNum, def.MaxNum);
    EXPECT_EQ(again.Velocity, def.Velocity);
    // Compared exactly, so the binary form must bring the keys back unchanged for the resampled
    // values to be equal.
    EXPECT_EQ(again.Alpha.samples, def.Alpha.samples);
    EXPECT_EQ(binary->MinFPS, effect->MinFPS);
  }
}

TEST(ParticleEffectTest, ABinaryEffectCutShortDoesNotLoad) {
  RefPtr<BaseContainer> container = test::ReadEffectContainer(test::EffectFixture("sparks.ptc"));
  ASSERT_TRUE(container);
  const std::string binary = test::WriteEffectContainer(*container, /*binary=*/true);
  bool loaded = false;
  // The full file has to load first; otherwise the failures below could have another cause than
  // the cut.
  test::LoadEffect(binary, &loaded);
  ASSERT_TRUE(loaded);
  // Tries each length from 1 to one byte short of the whole, so even a missing last byte must be
  // noticed. The empty input is covered by InputThatIsNoEffectLoadsNothing.
  for (size_t cut = 1; cut < binary.size(); ++cut) {
    test::LoadEffect(binary.substr(0, cut), &loaded);
    EXPECT_FALSE(loaded) << cut << " of " << binary.size();
  }
}

TEST(ParticleEffectTest, FountainRecordsHoldRadiansAndResampledCurves) {
  RefPtr<ParticleEffect> effect = test::LoadEffect(test::EffectFixture("fountain.ptc"));
  ASSERT_EQ(effect->GetEmitterCount(), 1u);
  const ParticleEmitterDefinition& def = effect->GetEmitterDefinition(0);
  EXPECT_EQ(effect->MinFPS, 30);
  EXPECT_EQ(def.ShapeType, kParticleShapePoint);
  EXPECT_EQ(def.MaxNum, 400u);
  EXPECT_FLOAT_EQ(def.ConeAngle.x, 360.0f * kDegree);
  EXPECT_FLOAT_EQ(def.ConeAngle.z, 15.0f * kDegree);
  // The declared defaults: spacing 0, random range 360 degrees clamped to the azimuth range.
  EXPECT_FLOAT_EQ(def.ConeAngleMinDist, 0.0f);
  EXPECT_FLOAT_EQ(def.ConeAngleRndRange, 360.0f * kDegree);
  EXPECT_EQ(def.frameCount, 1);
  // Alpha keys 0 -> 1, 0.8 -> 1, 1 -> 0.
  ASSERT_TRUE(def.Alpha.HasSamples());
  EXPECT_FLOAT_EQ(def.Alpha.samples[0], 1.0f);
  // Sample 101 lies at 101 / 127 = 0.795, still before the key at 0.8.
  EXPECT_FLOAT_EQ(def.Alpha.samples[101], 1.0f);
  // Sample 114 lies at 0.898, about 0.098 into the falling stretch of 0.2, which leaves about
  // 0.51.
  EXPECT_NEAR(def.Alpha.samples[114], 1.0f - (114.0f / 127.0f - 0.8f) / 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(def.Alpha.samples[127], 0.0f);
  ASSERT_TRUE(def.Color.HasSamples());
  EXPECT_FLOAT_EQ(def.Color.samples[127].x, 0.8f);
  // Curves the file leaves out are their declared one key: a constant 1.
  EXPECT_FALSE(def.Size.HasSamples());
  EXPECT_FLOAT_EQ(def.Size.constant, 1.0f);
  EXPECT_FALSE(def.RotationSpeed.HasSamples());
  EXPECT_FLOAT_EQ(def.RotationSpeed.constant, 1.0f);
  EXPECT_FLOAT_EQ(def.LightColorMast.constant.y, 1.0f);
}

TEST(ParticleEffectTest, OutOfRangeValuesAreBroughtIntoRange) {
  struct Case {
    const char* label;
    std::string values;
    uint32_t max_num;
    int8_t lod_min, lod_max;
    float min_dist_degrees, rnd_range_degrees;
  };
  // The limits are 1 to 4096 for MaxNum and 0 to 2 for both levels. The spacing may take up to
  // half the azimuth range, and the random range what twice the spacing leaves: with 90 degrees, a
  // spacing of 60 becomes 45 and leaves 0, while 10 leaves 90 - 2 * 10 = 70. A negative azimuth
  // counts as 0, which takes spacing and random range to 0 as well. Rows that leave a value out
  // expect its declared default, such as 10 for MaxNum.
  const Case kCases[] = {
      {"no particles", "MaxNum 0\n", 1, 0, 2, 0, 360},
      {"negative capacity and levels", "MaxNum -7\nLodMin -1\nLodMax -4\n", 1, 0, 0, 0, 360},
      {"above the limits", "MaxNum 100000\nLodMin 5\nLodMax 9\n", 4096, 2, 2, 0, 360},
      {"spacing wider than the cone",
       "ConeAngle 90 0 0\nConeAngleMinDist 60\nConeAngleRndRange 100\n", 10, 0, 2, 45, 0},
      {"random range beyond the spacing",
       "ConeAngle 90 0 0\nConeAngleMinDist 10\nConeAngleRndRange 100\n", 10, 0, 2, 10, 70},
      {"negative cone", "ConeAngle -30 0 0\nConeAngleMinDist 10\n", 10, 0, 2, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    bool loaded = false;
    RefPtr<ParticleEffect> effect = test::LoadEffect(OneEmitter(c.values), &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(effect->GetEmitterCount(), 1u);
    const ParticleEmitterDefinition& def = effect->GetEmitterDefinition(0);
    EXPECT_EQ(def.MaxNum, c.max_num);
    EXPECT_EQ(def.LodMin, c.lod_min);
    EXPECT_EQ(def.LodMax, c.lod_max);
    EXPECT_NEAR(def.ConeAngleMinDist, c.min_dist_degrees * kDegree, 1e-6f);
    EXPECT_NEAR(def.ConeAngleRndRange, c.rnd_range_degrees * kDegree, 1e-5f);
  }
}

TEST(ParticleEffectTest, NegativeLifetimesRatesAndSizesReadAsZero) {
  bool loaded = false;
  RefPtr<ParticleEffect> effect = test::LoadEffect(
      OneEmitter("Lifetime -2\nLifetimeRND -1\nBirthRate -5\nBirthRateRND -1\n"
                 "SizeMultiplier -1\nSizeRND -1\nAirResistance -3\nAirResistanceRND -1\n"
                 "Velocity -4\n"),
      &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(effect->GetEmitterCount(), 1u);
  const ParticleEmitterDefinition& def = effect->GetEmitterDefinition(0);
  // The expected 0 is a lower limit and not a dropped sign: a Lifetime of -2 must not turn into 2.
  for (float value : {def.Lifetime, def.LifetimeRND, def.BirthRate, def.BirthRateRND,
                      def.SizeMultiplier, def.SizeRND, def.AirResistance, def.AirResistanceRND}) {
    EXPECT_EQ(value, 0.0f);
  }
  // A velocity has a direction: it keeps its sign.
  EXPECT_EQ(def.Velocity, -4.0f);
}

TEST(ParticleEffectTest, NumbersThatAreNotFiniteTakeTheDeclaredDefault) {
  // The file itself is valid; the bad numbers are written into the container afterwards and go
  // straight to BuildFromContainer, so the result does not depend on how a file spells them.
  RefPtr<BaseContainer> container =
      test::ReadEffectContainer(OneEmitter("Velocity 4\n", " MinFPS -3\n"));
  ASSERT_TRUE(container);
  const auto* emitters =
      container->GetArray<VariableType::kObjectArray>(ParticleEffectClass::emitters_index);
  ASSERT_TRUE(emitters != nullptr && emitters->Count() == 1);
  auto* emitter = ItemCast<BaseContainer>((*emitters)[0].Get());
  const ParticleEmitterClass::Indices& i = ParticleEmitterClass::index;
  auto set_float = [&](uint32_t index, float value) {
    *emitter->GetWritableValue<VariableType::kScalar>(index) = value;
  };
  // The file set Velocity to 4, and neither that nor the NaN may come through: the value expected
  // below is the declared default, 2.
  set_float(i.Velocity, kEffectNaN);
  set_float(i.Lifetime, kEffectInf);
  set_float(i.GravityMultiply, -kEffectInf);
  *emitter->GetWritableValue<VariableType::kVector3>(i.ConeAngle) = {kEffectNaN, 1.0f, 2.0f};
  *container->GetWritableValue<VariableType::kScalar>(ParticleEffectClass::light_radius_index) =
      kEffectNaN;

  ParticleEffect effect;
  effect.BuildFromContainer(*container);
  ASSERT_EQ(effect.GetEmitterCount(), 1u);
  const ParticleEmitterDefinition& def = effect.GetEmitterDefinition(0);
  EXPECT_FLOAT_EQ(def.Velocity, 2.0f);
  EXPECT_FLOAT_EQ(def.Lifetime, 3.0f);
  EXPECT_FLOAT_EQ(def.GravityMultiply, 0.0f);
  EXPECT_FLOAT_EQ(def.ConeAngle.x, 360.0f * kDegree);
  // The NaN was in x alone, yet z comes back as the default 20 and not as the 2 that was written,
  // because the vector is replaced as a whole.
  EXPECT_FLOAT_EQ(def.ConeAngle.z, 20.0f * kDegree);
  EXPECT_FLOAT_EQ(effect.LightRadius, 1.0f);
  // A step limit of 1 / MinFPS needs at least one step per second.
  EXPECT_EQ(effect.MinFPS, 1);
}

TEST(ParticleEffectTest, InputThatIsNoEffectLoadsNothing) {
  // Nothing at all, text that does not parse, a container whose root is not an EffectDef, and the
  // binary marker with too little data after it.
  const char* const kInputs[] = {"", "not an effect {", "EmitterDef {\n MaxNum 4\n}\n",
                                 "TBIN\x01\x02"};
  for (const char* input : kInputs) {
    SCOPED_TRACE(input);
    // Starts as true so that a result left unwritten fails the check.
    bool loaded = true;
    RefPtr<ParticleEffect> effect = test::LoadEffect(input, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(effect->GetEmitterCount(), 0u);
  }
}

TEST(ParticleEffectTest, OriginalParametersComeFromTheDefinition) {
  RefPtr<ParticleEffect> effect = test::LoadEffect(OneEmitter(
      "ShapeSize 1 2 3\nConeAngle 90 10 20\nOffset 0 1 0\nVelocity 4\nVelAffect 0.5\n"
      "VelocityRND 0.25\nRotMultiplier 45\nSizeMultiplier 2\nSizeRND 0.3\nStretchMultiplier 3\n"
      "RandomAngle 1\nRandomRotDir 0\nLocalTransform 1\nAirResistance 1.5\nAirResistanceRND 0.5\n"
      "GravityMultiply -1\nGravityMultiplyRND 0.1\nBirthRate 50\nBirthRateRND 5\nLifetime 2\n"
      "LifetimeRND 0.2\nLifetimeByAnim 1\nAnimOnce 0\nRandomFrame 1\nEmittingTime 7\nRepeat 0\n"
      "WindInfluence 0.4\nSpring 12\nScaleX 0.5\nScaleY 0.75\nCenterX 1\nCenterY -1\nMaxLV 3\n"));
  ASSERT_EQ(effect->GetEmitterCount(), 1u);
  struct Case {
    int32_t code;
    float value;
  };
  const Case kFloats[] = {
      {VELOCITY, 4},
      {VELOCITY_AFFECT, 0.5f},
      {VELOCITY_RND, 0.25f},
      {AVELOCITY, 45},
      {SIZE, 2},
      {SIZE_RND, 0.3f},
      {STRETCH, 3},
      {AIR_RESISTANCE, 1.5f},
      {AIR_RESISTANCE_RND, 0.5f},
      {GRAVITY_SCALE, -1},
      {GRAVITY_SCALE_RND, 0.1f},
      {BIRTH_RATE, 50},
      {BIRTH_RATE_RND, 5},
      {LIFETIME, 2},
      {LIFETIME_RND, 0.2f},
      {EMITTING_TIME, 7},
      {SPRING, 12},
      {SCALE_X, 0.5f},
      {SCALE_Y, 0.75f},
      {CENTER_X, 1},
      {CENTER_Y, -1},
      {MAX_LV, 3},
  };
  for (const Case& c : kFloats) {
    SCOPED_TRACE(c.code);
    // No row expects -99, so an output that was not stored shows up.
    float value = -99.0f;
    EXPECT_TRUE(effect->GetOriginalEmitterParam(0, c.code, &value));
    EXPECT_NEAR(value, c.value, 1e-4f);
  }
  // WIND follows from WindInfluence, 0.4 in the text above, and reads as 1. Flags are stored
  // through an int32_t pointer, unlike the float parameters.
  const Case kFlags[] = {{RANDOM_ANGLE, 1},     {RANDOM_ROT, 0}, {LOCAL_TRANSFORM, 1},
                         {LIFETIME_BY_ANIM, 1}, {ANIM_ONCE, 0},  {RAND_FRAME, 1},
                         {REPEAT, 0},           {WIND, 1}};
  for (const Case& c : kFlags) {
    SCOPED_TRACE(c.code);
    int32_t value = -99;
    EXPECT_TRUE(effect->GetOriginalEmitterParam(0, c.code, &value));
    EXPECT_EQ(value, static_cast<int32_t>(c.value));
  }
  Vector3 vector = {};
  EXPECT_TRUE(effect->GetOriginalEmitterParam(0, SHAPE_SIZE, &vector));
  EXPECT_FLOAT_EQ(vector.z, 3.0f);
  EXPECT_TRUE(effect->GetOriginalEmitterParam(0, CONEANGLE, &vector));
  // The record holds the cone in radians, so the value is converted back to degrees and compared
  // with a tolerance.
  EXPECT_NEAR(vector.x, 90.0f, 1e-4f);
  EXPECT_NEAR(vector.z, 20.0f, 1e-4f);
  EXPECT_TRUE(effect->GetOriginalEmitterParam(0, EMITOFFSET, &vector));
  EXPECT_FLOAT_EQ(vector.y, 1.0f);

  // Live-only codes write 0 and fail; bad indices and codes fail.
  for (const int32_t code : {CURRENT_TIME, ACTIVE_PARTICLES}) {
    float value = -99.0f;
    EXPECT_FALSE(effect->GetOriginalEmitterParam(0, code, &value));
    EXPECT_EQ(value, 0.0f);
  }
  // The two kinds of failure treat the output differently: a live-only code stores 0, while an
  // unknown code or emitter index leaves it alone, so one variable can serve all four calls.
  float untouched = -99.0f;
  EXPECT_FALSE(effect->GetOriginalEmitterParam(0, 0, &untouched));
  EXPECT_FALSE(effect->GetOriginalEmitterParam(0, 36, &untouched));
  EXPECT_FALSE(effect->GetOriginalEmitterParam(-1, VELOCITY, &untouched));
  EXPECT_FALSE(effect->GetOriginalEmitterParam(1, VELOCITY, &untouched));
  EXPECT_EQ(untouched, -99.0f);
}

TEST(ParticleEffectTest, EmitterNamesAreCopiedUpToTheCapacity) {
  RefPtr<ParticleEffect> effect = test::LoadEffect(
      "EffectDef {\n Emitters {\n  EmitterDef first {\n  }\n  EmitterDef second {\n  }\n"
      "  EmitterDef third {\n  }\n }\n}\n");
  ASSERT_EQ(effect->GetEmitterCount(), 3u);
  // All four start as null, so names[2] shows whether the call with room for 2 wrote past its
  // capacity.
  const char* names[4] = {};
  // The result is the number of names stored, not the number of emitters: 2 of the 3 here, and 3
  // when there is room for 4.
  EXPECT_EQ(effect->GetEmitterNames(names, 2), 2u);
  EXPECT_STREQ(names[0], "first");
  EXPECT_STREQ(names[1], "second");
  EXPECT_EQ(names[2], nullptr);
  EXPECT_EQ(effect->GetEmitterNames(names, 4), 3u);
  EXPECT_STREQ(names[2], "third");
}

// Two presets besides the default (layer 1): "Debris" on layers 1 and 2 with the ocean.
bool TwoPresets(const char* name, ParticleCollisionPreset& out) {
  const std::string key = name;
  // The first value is a mask with bit n - 1 for layer n, so 1 is layer 1 and 3 is layers 1 and 2.
  // For an unknown name `out` is left alone and the result is false.
  if (key.empty())
    out = {1, false};
  else if (key == "Debris")
    out = {3, true};
  else
    return false;
  return true;
}

TEST(ParticleEffectTest, TheCollisionPresetGivesLayersAndOcean) {
  const auto collide = [](const std::string& preset) {
    // An empty name leaves the CollisionPreset line out, so that row covers an effect that names
    // no preset.
    return OneEmitter("EnableCollisions 1\n",
                      preset.empty() ? "" : " CollisionPreset \"" + preset + "\"\n");
  };
  struct Case {
    const char* preset;
    bool resolver;
    uint32_t mask;
    uint32_t query_flags;
    bool warned;
  };
  // "Dust" is unknown to the resolver and the last "Debris" has no resolver to ask. Both end with
  // mask 0, no query flags and a warning, and do not fall back to the default layer 1.
  const Case cases[] = {
      {"", true, 1, 0, false},  // none named: the default
      {"Debris", true, 3, BaseTrace::OCEAN, false},
      {"Dust", true, 0, 0, true},
      {"Debris", false, 0, 0, true},  // no physics to ask
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " " << c.resolver);
    // The preset is looked up while the effect loads, so the resolver has to be set before
    // LoadEffect is called.
    SetParticleCollisionPresetResolver(c.resolver ? &TwoPresets : nullptr);
    RefPtr<ParticleEffect> effect;
    const std::string log = test::CaptureLog([&] { effect = test::LoadEffect(collide(c.preset)); });
    EXPECT_EQ(effect->collisionLayerMask, c.mask);
    EXPECT_EQ(effect->collisionQueryFlags, c.query_flags);
    EXPECT_EQ(log.find("Unknown particle collision preset") != std::string::npos, c.warned) << log;
  }
  // The resolver would outlast this test, so it is taken out to keep later tests from seeing
  // TwoPresets.
  SetParticleCollisionPresetResolver(nullptr);
}

}  // namespace
}  // namespace tsr
