/*
 * Gives scripts seeded random numbers, points and bell-curve values. Each generator instance holds
 * a 32-bit seed that Draw advances, and the unit, integer and Gaussian draws are all built on
 * Draw. The natives take the generator from argument 0, check their input and write the result,
 * falling back to zero when there is no generator. Results repeat for a given seed only if the
 * same calls follow in the same order, so adding, dropping or reordering a draw changes all that
 * scripts see after it.
 */
#include "scriptapi/random/random_generator_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "script/containers/element_forms.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/native_limit.h"
#include "system/geometry/polygon.h"
#include "system/log/log.h"
#include "system/math/math_types.h"

namespace tsr::API {
namespace {

// Draw gives 0 to 32767, so the unit value runs from 0 to about 1 with the top end included,
// unlike the usual half-open range.
constexpr float kDrawToUnit = 1.0f / 32767.0f;  // 3.0518509e-05
constexpr float kDrawToAngle = 0.00019175345f;  // 2 pi / 32767

void WriteVector(Funct* funct, const Vector3& v) {
  SetVectorResult(funct->result, &v.x);
}

// Argument 0 of every native: null for a null reference or an object that is no generator.
// The natives then draw nothing and give a zero result.
RandomGenerator* GeneratorArg(const ScriptArgs* args) {
  Instance* instance = GetInstanceArg(args, 0);
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "RandomGenerator") != 0) {
    return nullptr;
  }
  // static_cast does no check at run time, so the comparison of type names above is what justifies
  // it.
  return static_cast<RandomGenerator*>(instance);
}

// The (x, z) pairs of a script float array; none for anything else.
std::vector<Vector2> PolygonArg(const ScriptArgs* args, uint32_t index) {
  const std::span<const float> floats =
      GetScriptArrayElements<ScriptFloat>(args, index, ElementForm::kFloat);
  // An odd last float is dropped: 7 floats make 3 points, and the loop reads no further than index
  // 5.
  std::vector<Vector2> points(floats.size() / 2);
  for (size_t i = 0; i < points.size(); ++i) points[i] = {floats[2 * i], floats[2 * i + 1]};
  return points;
}

void SetSeed(ScriptArgs* args, Funct* /*funct*/) {
  if (RandomGenerator* generator = GeneratorArg(args)) {
    // The conversion wraps, so a negative seed is usable too: -1 becomes 4294967295.
    generator->seed = static_cast<uint32_t>(GetIntArg(args, 1));
  }
}

// A polygon of fewer than three points has no area to hit, and one the rectangle does not meet
// is never hit: both end with the zero vector, the first without a draw, the second after
// kMaxRandomPointAttempts tries, fewer for a polygon of many points.
void GenerateRandomPoint(ScriptArgs* args, Funct* funct) {
  // Counted before PolygonArg copies the array, so an oversized polygon is refused without the
  // allocation.
  const size_t point_count =
      GetScriptArrayElements<ScriptFloat>(args, 1, ElementForm::kFloat).size() / 2;
  if (point_count > kMaxRandomPolygonPoints) {
    WriteVector(funct, Vector3{0, 0, 0});
    return RaiseNativeLimit("RandomGenerator.GenerateRandomPoint", "point count",
                            static_cast<int64_t>(point_count), kMaxRandomPolygonPoints);
  }
  RandomGenerator* generator = GeneratorArg(args);
  const std::vector<Vector2> points = PolygonArg(args, 1);
  if (generator == nullptr || points.size() < 3) {
    WriteVector(funct, Vector3{0, 0, 0});
    return;
  }
  const Vector3 min = *GetVectorArg(args->values[2]);
  const Vector3 max = *GetVectorArg(args->values[3]);
  const Polygon2D polygon{points.data(), points.size()};
  // Each try tests every edge, so the tries are limited to keep tries times points within the edge
  // budget. The size is at least 3 here, which rules out a division by zero.
  const uint32_t attempts = std::min(
      kMaxRandomPointAttempts, kMaxRandomPointEdgeTests / static_cast<uint32_t>(points.size()));
  for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
    // Picks points evenly over the rectangle and keeps the first one inside the polygon. Every try
    // uses two draws, x before z, so the number consumed varies. A draw of 0.25 between 10 and 30
    // gives 15. The y of both corners is ignored.
    const float x = generator->DrawUnit() * (max.x - min.x) + min.x;
    const float z = generator->DrawUnit() * (max.z - min.z) + min.z;
    if (Polygon2D::ContainsPoint(polygon, Vector2{x, z})) {
      WriteVector(funct, Vector3{x, 0, z});
      return;
    }
  }
  WriteVector(funct, Vector3{0, 0, 0});
}

void GenerateRandomPointInRadius(ScriptArgs* args, Funct* funct) {
  const float min_radius = GetFloatArg(args, 1);
  const float max_radius = GetFloatArg(args, 2);
  const Vector3 center = *GetVectorArg(args->values[3]);
  const bool uniform = GetIntArg(args, 4) != 0;
  const double shown_min = min_radius;
  const double shown_max = max_radius;
  // The radii are checked before the generator is looked up, so a bad range is logged even for a
  // null generator and uses no draw. Equal radii are refused here as well.
  if (min_radius >= max_radius) {
    LogPrintf(ERROR, SCRIPT,
              "GenerateRandomPointInRadius minRadius (%f) must be lower than maxRadius (%f)",
              shown_min, shown_max);
  } else if (max_radius <= 0) {
    LogPrintf(ERROR, SCRIPT, "GenerateRandomPointInRadius maxRadius (%f) must be greater than zero",
              shown_max);
  } else if (min_radius < 0) {
    LogPrintf(ERROR, SCRIPT,
              "GenerateRandomPointInRadius minRadius (%f) must be greater or equal to zero",
              shown_min);
  } else if (RandomGenerator* generator = GeneratorArg(args)) {
    // The angle takes the first draw and the distance the second; swapping them would change the
    // points a seed gives.
    const float angle = static_cast<float>(generator->Draw()) * kDrawToAngle;
    const float f = generator->DrawUnit();
    float distance;
    if (uniform) {
      // Uniform over the ring's area, not its radius.
      const float ratio = min_radius / max_radius;
      const float t = ratio * ratio;
      // Area grows with the square of the radius, so f is spread between the squared ratio and 1
      // before the root. For radii 3 and 5, t is 0.36: f = 0 gives 3, f = 1 gives 5 and f = 0.5
      // gives about 4.12.
      distance = std::sqrt(f * (1.0f - t) + t) * max_radius;
    } else {
      // Even in radius, so points crowd toward the inner edge; f = 0.5 between 3 and 5 gives 4.
      distance = f * (max_radius - min_radius) + min_radius;
    }
    // The ring lies in the xz plane, and the center's y is not carried over.
    WriteVector(funct, Vector3{center.x + std::cos(angle) * distance, 0,
                               center.z + std::sin(angle) * distance});
    return;
  }
  WriteVector(funct, Vector3{0, 0, 0});
}

void RandFloat01(ScriptArgs* args, Funct* funct) {
  RandomGenerator* generator = GeneratorArg(args);
  SetFloatResult(funct->result, generator != nullptr ? generator->DrawUnit() : 0.0f);
}

void RandFloatXY(ScriptArgs* args, Funct* funct) {
  RandomGenerator* generator = GeneratorArg(args);
  const float min = GetFloatArg(args, 1);
  const float max = GetFloatArg(args, 2);
  // The limits need not be in order: a draw of 0 gives min and the highest draw about max,
  // whichever is larger.
  SetFloatResult(funct->result,
                 generator != nullptr ? generator->DrawUnit() * (max - min) + min : 0.0f);
}

void RandGaussFloat(ScriptArgs* args, Funct* funct) {
  RandomGenerator* generator = GeneratorArg(args);
  // The script passes sigma first and the mean second.
  SetFloatResult(funct->result, generator != nullptr ? generator->DrawGauss(GetFloatArg(args, 1),
                                                                            GetFloatArg(args, 2))
                                                     : 0.0f);
}

void RandIntBetween(ScriptArgs* args, Funct* funct, int64_t extra_upper) {
  RandomGenerator* generator = GeneratorArg(args);
  const int64_t min = GetIntArg(args, 1);
  // Widened before the addition, because an upper limit of 2147483647 plus 1 does not fit in 32
  // bits.
  const int64_t max = int64_t{GetIntArg(args, 2)} + extra_upper;
  SetIntResult(funct->result,
               generator != nullptr ? static_cast<int32_t>(generator->DrawInt(min, max)) : 0);
}

void RandInt(ScriptArgs* args, Funct* funct) {
  RandIntBetween(args, funct, 0);
}

// Raising the exclusive limit by one lets the script's maximum come up: 1 and 6 give 1 to 6 here,
// but 1 to 5 from RandInt.
void RandIntInclusive(ScriptArgs* args, Funct* funct) {
  RandIntBetween(args, funct, 1);
}

const ClassNative kRandomGeneratorNatives[] = {
    StaticNative("SetSeed", SetSeed),
    StaticNative("GenerateRandomPoint", GenerateRandomPoint),
    StaticNative("GenerateRandomPointInRadius", GenerateRandomPointInRadius),
    StaticNative("RandFloat01", RandFloat01),
    StaticNative("RandFloatXY", RandFloatXY),
    StaticNative("RandGaussFloat", RandGaussFloat),
    StaticNative("RandInt", RandInt),
    StaticNative("RandIntInclusive", RandIntInclusive),
};

}  // namespace

// Takes a starting seed from the engine's random state, so creating a generator also moves that
// state on; SetSeed replaces the seed for repeatable results.
RandomGenerator::RandomGenerator(Class* type) : ManagedScriptInstance(type) {
  // The global state is shared with other engine code and advanced without a lock.
  seed = (EngineRandomNext() * 32767u) >> 15;
}

uint32_t RandomGenerator::Draw() {
  // A linear congruential step whose unsigned overflow is the intended reduction modulo 2^32. Its
  // low bits repeat after short periods, so the result comes from bits 16 to 30. Seed 1 becomes
  // 2745024, which gives 41.
  seed = seed * 214013u + 2531011u;
  return (seed >> 16) & 0x7FFF;
}

float RandomGenerator::DrawUnit() {
  return static_cast<float>(Draw()) * kDrawToUnit;
}

// Scales one draw onto the span: for 0 and 10, a draw of 16384 gives 5 and 32767 gives 9. There
// are only 32768 different draws, so a wider span leaves some integers that cannot come up.
int64_t RandomGenerator::DrawInt(int64_t min, int64_t max) {
  // Returns without a draw, so an empty span leaves the sequence where it was.
  if (min == max) return min;
  // 64-bit: the span of two 32-bit ints times 32767 overflows 32 bits; division truncates
  // toward zero, so the result never reaches max from either side.
  return min + int64_t{Draw()} * (max - min) / 32768;
}

// Samples a normal distribution by the ratio of uniforms: a point (u, v) is kept when v * v <= -4
// * u * u * ln(u), and v / u is then normally distributed. Rejected points are drawn again, so the
// number of draws varies. A ratio of 1.5 with sigma 2 and mean 10 gives 13.
float RandomGenerator::DrawGauss(float sigma, float mean) {
  for (;;) {
    // The small offset keeps u above zero for the division and the logarithm below.
    const float u = static_cast<float>(Draw()) * kDrawToUnit + 1e-8f;
    // Maps the draw onto about -0.8578 to 0.8578, the height of the sampling rectangle.
    const float v = static_cast<float>(Draw()) * 5.2357555e-5f - 0.8578f;
    const float x = u - 0.449871f;
    const float y = std::fabs(v) + 0.386595f;
    const float q = x * x + y * (0.196f * y - 0.25472f * x);
    // q measures the point against two curves close to the true boundary: below the inner one it
    // is accepted, above the outer one rejected, and only the thin band between them pays for the
    // logarithm.
    if (q < 0.27597f) return v * sigma / u + mean;
    if (q > 0.27846f) continue;
    if (v * v <= -4.0f * u * u * std::log(u)) return v * sigma / u + mean;
  }
}

RandomGeneratorClassRegistratorType RandomGeneratorClassRegistrator("RandomGenerator",
                                                                    kRandomGeneratorNatives);

}  // namespace tsr::API
