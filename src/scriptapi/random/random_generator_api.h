#pragma once
// The script class "RandomGenerator": independent, seedable 32-bit linear congruential
// generators (seed = seed * 214013 + 2531011; a draw is bits 16-30 of the new seed). A new
// generator takes its first state from the engine's global generator, advancing it once, so
// generators made one after another start apart.

#include <cstdint>

#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr::API {

class RandomGenerator : public ManagedScriptInstance {
 public:
  explicit RandomGenerator(Class* type);

  // Advances the state once; 0 ... 32767.
  uint32_t Draw();
  // One draw as a float in [0, 1]; 32767 gives exactly 1.
  float DrawUnit();
  // A draw's share of [min, max) (of (max, min] when min > max); no draw when min == max.
  int64_t DrawInt(int64_t min, int64_t max);
  // Ratio of uniforms: normally distributed around mean.
  float DrawGauss(float sigma, float mean);

  uint32_t seed = 0;
};

using RandomGeneratorClass = NativeScriptClass<RandomGenerator, "RandomGenerator">;

// Bounds the search for a point inside a polygon that the rectangle may never meet.
inline constexpr uint32_t kMaxRandomPointAttempts = 65536;
// Each attempt tests every edge of the polygon: the attempts of one call are cut so that they
// test at most this many edges (some tens of milliseconds), however many points it has.
inline constexpr uint32_t kMaxRandomPointEdgeTests = 1u << 24;
// GenerateRandomPoint refuses a polygon of more points with the VM's error: area outlines have
// hundreds, and this many still leave 256 attempts.
inline constexpr uint32_t kMaxRandomPolygonPoints = 65536;

using RandomGeneratorClassRegistratorType = NativeClassRegistrator<RandomGeneratorClass>;

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern RandomGeneratorClassRegistratorType RandomGeneratorClassRegistrator;

}  // namespace tsr::API
