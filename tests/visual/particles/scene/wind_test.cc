/*
 * Checks wind sampling against numbers worked out by hand, then checks the four-wide sampler
 * against the single-point one. Each test fills a WorldWind, gets a GlobalWind that is either
 * default or filled by GetGlobalWind, and samples at a point with a bit mask naming the sources to
 * use. The samplers return a speed and write a direction separately, so several checks multiply
 * the two to get the wind vector. The single-point results are pinned down first, since the
 * four-wide comparison uses them as its reference.
 */
#include "visual/particles/scene/wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tsr {
namespace {

// Derives the stored reciprocals and squares from one radius so they agree with each other; the
// radius must not be zero. Cone scale 1 and bias 0 leave the cone term as it is.
WindSource MakeSource(uint32_t type, const Vector3& position, float radius, float speed,
                      uint32_t flags = 0, const Vector3& direction = {0.0f, 0.0f, 1.0f}) {
  WindSource source;
  source.type = type;
  source.position = position;
  source.invRadius = 1.0f / radius;
  source.invRadiusSq = 1.0f / (radius * radius);
  source.radiusSq = radius * radius;
  source.coneScale = 1.0f;
  source.coneBias = 0.0f;
  source.flags = flags;
  // Both speed fields get the same value, so an expected number does not depend on which of them a
  // sampling mode reads.
  source.speed3D = speed;
  source.speed = speed;
  source.direction = direction;
  return source;
}

float Lane(__m128 v, int i) {
  // _mm_store_ps needs a 16-byte aligned address and may fault without it.
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[i];
}

TEST(WindTest, EmptyMaskGivesTheGlobalWind) {
  WorldWind wind;
  wind.globalDirX = 0.6f;
  wind.globalDirY = 0.8f;
  wind.globalSpeed = 5.0f;
  GlobalWind global;
  GetGlobalWind(wind, global);
  EXPECT_EQ(global.gustAmplitude, 0.0f);
  EXPECT_EQ(global.gustFrequency, 0.0f);

  Vector3 direction;
  // Mask 0 selects no source, which leaves the global wind alone: 0.6 x 5 = 3 and 0.8 x 5 = 4.
  const float speed =
      SampleWind(wind, 0, {10.0f, 2.0f, 3.0f}, global, 0.0f, direction, kParticleWindFlags);
  EXPECT_NEAR(direction.x * speed, 3.0f, 1e-5f);
  EXPECT_NEAR(direction.y * speed, 4.0f, 1e-5f);
  EXPECT_EQ(direction.z, 0.0f);

  // No wind at all: speed 0 and a zero direction.
  WorldWind calm;
  // The struct still holds the wind of speed 5, so this call must overwrite it before the calm
  // sample.
  GetGlobalWind(calm, global);
  EXPECT_EQ(SampleWind(calm, 0, {}, global, 0.0f, direction, kParticleWindFlags), 0.0f);
  EXPECT_EQ(LengthSq(direction), 0.0f);
}

TEST(WindTest, SourcesContributeByTypeAndFalloff) {
  struct Case {
    const char* name;
    WindSource source;
    Vector3 point;
    Vector3 expected;  // direction x speed
  };
  // Half way out, half the strength is left; cubed that is 0.125, so a speed of 8 becomes 1.
  const float half_cubed = 0.125f;
  const std::vector<Case> cases = {
      // Half way out with linear fall-off: half the strength, away from the centre.
      {"point linear",
       MakeSource(kWindPoint, {0, 0, 0}, 10, 8, kWindLinearFalloff),
       {5, 0, 0},
       {4, 0, 0}},
      // Cubic fall-off by default.
      {"point cubic", MakeSource(kWindPoint, {0, 0, 0}, 10, 8), {0, 0, 5}, {0, 0, 8 * half_cubed}},
      // Along the cone axis c = 1: (2 - 1) x 1 x scale 1 + bias 0.
      {"cone on axis",
       MakeSource(kWindCone, {0, 0, 0}, 10, 8, kWindLinearFalloff, {1, 0, 0}),
       {5, 0, 0},
       {4, 0, 0}},
      // Across the cone axis c = 0: nothing.
      {"cone across",
       MakeSource(kWindCone, {0, 0, 0}, 10, 8, kWindLinearFalloff, {1, 0, 0}),
       {0, 5, 0},
       {0, 0, 0}},
      {"directional",
       MakeSource(kWindDirectional, {0, 0, 0}, 10, 8, kWindLinearFalloff, {0, 1, 0}),
       {0, 0, -5},
       {0, 4, 0}},
      // Outside the sphere: nothing; on its boundary: fall-off 0.
      {"outside",
       MakeSource(kWindDirectional, {0, 0, 0}, 10, 8, 0, {0, 1, 0}),
       {10.5f, 0, 0},
       {0, 0, 0}},
      {"boundary",
       MakeSource(kWindDirectional, {0, 0, 0}, 10, 8, 0, {0, 1, 0}),
       {10, 0, 0},
       {0, 0, 0}},
      // At the centre of a point source the push has no direction: zero, not NaN.
      {"centre", MakeSource(kWindPoint, {1, 2, 3}, 10, 8), {1, 2, 3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldWind wind;
    wind.sources[0] = c.source;
    wind.sourceCount = 1;
    // Left at its defaults, so the expected vectors hold the source's share alone.
    GlobalWind global;
    Vector3 direction;
    // The estimate's relative error is at most about 0.00037, which moves a component of 4 by
    // roughly 0.0015, well inside the 0.01 allowed.
    const float speed = SampleWind(wind, 1, c.point, global, 0.0f, direction, kParticleWindFlags);
    // The radial direction uses the reciprocal estimate (12 bits).
    EXPECT_NEAR(direction.x * speed, c.expected.x, 0.01f);
    EXPECT_NEAR(direction.y * speed, c.expected.y, 0.01f);
    EXPECT_NEAR(direction.z * speed, c.expected.z, 0.01f);
  }
}

TEST(WindTest, MasksSelectSourcesUpToBit31) {
  WorldWind wind;
  wind.sourceCount = kMaxWindSources;
  for (uint32_t i = 0; i < kMaxWindSources; ++i) {
    // Centres lie 100 apart with radius 10, so no two spheres overlap and each box or point below
    // has one clear answer.
    wind.sources[i] = MakeSource(kWindDirectional, {100.0f * static_cast<float>(i), 0, 0}, 10, 1,
                                 kWindLinearFalloff, {1, 0, 0});
  }
  const Aabb near_last{{3095, -1, -1}, {3105, 1, 1}};
  EXPECT_EQ(CollectWindSources(wind, near_last), 1u << 31);
  // Reaches the centres of sources 0 and 1, giving bits 0 and 1, or 3; source 2 begins only at x =
  // 190.
  const Aabb over_two{{0, -1, -1}, {100, 1, 1}};
  EXPECT_EQ(CollectWindSources(wind, over_two), 3u);
  // Source 1 is still filled in and touches the box, but entries at or past sourceCount must be
  // ignored.
  wind.sourceCount = 1;
  EXPECT_EQ(CollectWindSources(wind, over_two), 1u);

  // Only the masked source blows, and bit 31 is source 31.
  GlobalWind global;
  Vector3 direction;
  // The point is the centre of source 31, where fall-off takes nothing away, so the full speed 1
  // comes back.
  EXPECT_NEAR(SampleWind(wind, 1u << 31, {3100, 0, 0}, global, 0.0f, direction, kParticleWindFlags),
              1.0f, 1e-5f);
  // Source 30 is centred at x = 3000, 100 units away, so its bit alone gives exactly zero.
  EXPECT_EQ(SampleWind(wind, 1u << 30, {3100, 0, 0}, global, 0.0f, direction, kParticleWindFlags),
            0.0f);
}

TEST(WindTest, VerticalComponentCountsOnlyWithTheVerticalFlag) {
  WorldWind wind;
  // Blows straight along z, so dropping the vertical component leaves nothing. The two samples
  // below differ only in their sampling flags.
  wind.sources[0] = MakeSource(kWindDirectional, {}, 10, 2, kWindLinearFalloff, {0, 0, 1});
  wind.sourceCount = 1;
  GlobalWind global;
  Vector3 direction;
  EXPECT_NEAR(SampleWind(wind, 1, {}, global, 0.0f, direction, kWind3D | kWindNoGustPhase), 0.0f,
              1e-6f);
  EXPECT_NEAR(SampleWind(wind, 1, {}, global, 0.0f, direction, kParticleWindFlags), 2.0f, 1e-5f);
  EXPECT_NEAR(direction.z, 1.0f, 1e-6f);
}

// A mixed field: four sources of every type, a global wind and points in and out of reach.
WorldWind MixedField() {
  WorldWind wind;
  wind.sources[0] = MakeSource(kWindPoint, {0, 0, 0}, 8, 5);
  wind.sources[1] = MakeSource(kWindCone, {3, 1, 0}, 6, 4, kWindLinearFalloff, {0, 0.6f, 0.8f});
  wind.sources[2] = MakeSource(kWindDirectional, {-2, 0, 2}, 5, 3, 0, {0.8f, 0, 0.6f});
  wind.sources[3] = MakeSource(kWindPoint, {1, -1, 1}, 3, 7, kWindLinearFalloff | kWindVertical);
  wind.sourceCount = 4;
  wind.globalDirX = 0.8f;
  wind.globalDirY = -0.6f;
  wind.globalSpeed = 2.0f;
  return wind;
}

TEST(WindTest, FourWideMatchesFourSingleSamples) {
  const WorldWind wind = MixedField();
  // Chosen for different reach: the first point lies in sources 0 to 2, the second in 0 and 2, the
  // third in all four, and the last in none, so it feels only the global wind.
  const Vector3 points[4] = {{1, 2, 3}, {-3, 0.5f, 1}, {2, -1, 0.5f}, {30, 0, 0}};
  struct Mode {
    uint32_t flags;
    float gust_frequency;
    float gust_amplitude;
    float time;
  };
  const Mode modes[] = {
      {kParticleWindFlags, 0, 0, 0}, {kWind3D, 0, 0, 0},
      {0, 0.5f, 0.3f, 1.7f},        // 2D with gusts and a position phase
      {kWindNoGustPhase, 2, 1, 3},  // 2D, gusts without phase, angle past one period
      {kWindNoGustPhase, 0, 0, 0},  // 2D, no gusts
  };
  // _mm_setr_ps puts its first argument in lane 0, so lane i holds points[i]; _mm_set_ps would
  // reverse them.
  __m128 px = _mm_setr_ps(points[0].x, points[1].x, points[2].x, points[3].x);
  __m128 py = _mm_setr_ps(points[0].y, points[1].y, points[2].y, points[3].y);
  __m128 pz = _mm_setr_ps(points[0].z, points[1].z, points[2].z, points[3].z);
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.flags);
    GlobalWind global;
    GetGlobalWind(wind, global);
    // Set after GetGlobalWind, which writes the gust fields itself and would undo these values.
    global.gustFrequency = mode.gust_frequency;
    global.gustAmplitude = mode.gust_amplitude;
    __m128 speeds;
    __m128 directions[3];
    SampleWind4(wind, speeds, 0xF, px, py, pz, global, mode.time, directions, mode.flags);
    // The speed tolerance grows with the speed, from 0.001 at rest to 0.006 at 5, while directions
    // have a fixed one because their length does not grow with the wind.
    for (int lane = 0; lane < 4; ++lane) {
      Vector3 direction;
      const float speed =
          SampleWind(wind, 0xF, points[lane], global, mode.time, direction, mode.flags);
      // Both use the 12-bit reciprocal estimate for 1/dist; the four-wide form also for the
      // final normalisation.
      EXPECT_NEAR(Lane(speeds, lane), speed, 1e-3f * (1.0f + speed));
      EXPECT_NEAR(Lane(directions[0], lane), direction.x, 2e-3f);
      EXPECT_NEAR(Lane(directions[1], lane), direction.y, 2e-3f);
      EXPECT_NEAR(Lane(directions[2], lane), direction.z, 2e-3f);
    }
  }
}

TEST(WindTest, FourWide2DWithoutGustsKeepsTheWindDirection) {
  WorldWind wind;
  wind.globalDirX = 0.6f;
  wind.globalDirY = 0.8f;
  wind.globalSpeed = 3.0f;
  GlobalWind global;
  GetGlobalWind(wind, global);  // gust amplitude 0
  __m128 speeds;
  __m128 directions[3];
  // Mask 0 leaves only the global wind, and every lane gets the same point, so all four must
  // return speed 3 and the unit direction (0.6, 0.8).
  SampleWind4(wind, speeds, 0, _mm_set1_ps(1.0f), _mm_set1_ps(2.0f), _mm_setzero_ps(), global, 0.0f,
              directions, kWindNoGustPhase);
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_NEAR(Lane(speeds, lane), 3.0f, 1e-5f);
    EXPECT_NEAR(Lane(directions[0], lane), 0.6f, 1e-5f);
    EXPECT_NEAR(Lane(directions[1], lane), 0.8f, 1e-5f);
  }
}

}  // namespace
}  // namespace tsr
