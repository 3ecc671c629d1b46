#pragma once
// The world's wind as particles feel it: one global wind and up to 32 local sources. The
// samplers only read the world's wind data, so they may run on any thread while it is not being
// rewritten.
//
//   GlobalWind global;
//   GetGlobalWind(world_wind, global);
//   const uint32_t mask = CollectWindSources(world_wind, effect_bounds);
//   Vector3 direction;
//   const float speed = SampleWind(world_wind, mask, point, global, 0.0f, direction, 14);

#include <xmmintrin.h>

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

inline constexpr uint32_t kMaxWindSources = 32;

enum WindSourceType : uint32_t {
  kWindPoint = 1,        // blows away from the centre
  kWindCone = 2,         // away from the centre, shaped by the direction
  kWindDirectional = 3,  // along the direction
};

// Or'ed with each source's own flags while that source is evaluated.
enum WindSampleFlags : uint32_t {
  kWindLinearFalloff = 1,
  kWindVertical = 2,
  kWindNoGustPhase = 4,
  kWind3D = 8,
};
// What the particle system always passes.
inline constexpr uint32_t kParticleWindFlags = kWindVertical | kWindNoGustPhase | kWind3D;

struct WindSource {
  uint32_t type = 0;
  Vector3 position{};
  float invRadius = 0.0f;
  float invRadiusSq = 0.0f;
  float radiusSq = 0.0f;
  float coneScale = 0.0f;
  float coneBias = 0.0f;
  uint32_t reserved = 0;
  uint32_t flags = 0;  // bit 0 linear fall-off, bit 1 vertical, bit 3 use speed3D
  float speed3D = 0.0f;
  float speed = 0.0f;
  Vector3 direction{};
};

// The wind data a world carries.
struct WorldWind {
  WindSource sources[kMaxWindSources];
  uint32_t sourceCount = 0;
  // The horizontal global wind: direction (x, y) and speed.
  float globalDirX = 0.0f;
  float globalDirY = 0.0f;
  float globalSpeed = 0.0f;
};

// What the samplers take of the global wind.
struct GlobalWind {
  float dirX = 0.0f;
  float dirY = 0.0f;
  float speed = 0.0f;
  float gustFrequency = 0.0f;
  float gustAmplitude = 0.0f;
};

// Bit i for each source in use whose sphere of influence reaches `box`.
uint32_t CollectWindSources(const WorldWind& wind, const Aabb& box);
// Direction and speed of the global wind; no gusts.
void GetGlobalWind(const WorldWind& wind, GlobalWind& out);
// The wind at one point: the speed, with the unit direction in `direction`.
float SampleWind(const WorldWind& wind, uint32_t mask, const Vector3& point,
                 const GlobalWind& global, float time, Vector3& direction, uint32_t flags);
// The same for four points at once, as x, y and z lanes; the lanes are independent.
void SampleWind4(const WorldWind& wind, __m128& speeds, uint32_t mask, __m128 px, __m128 py,
                 __m128 pz, const GlobalWind& global, float time, __m128 direction[3],
                 uint32_t flags);

}  // namespace tsr
