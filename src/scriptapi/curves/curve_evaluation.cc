/*
 * Evaluates a curve at one parameter through a temporary curve object built from the points.
 * EvaluateCurve picks the builder by type; the keyed types share EvaluateKeyed, which puts the
 * points in key order first. Curve3Evaluate reduces its four-float records to points and then goes
 * through the same dispatch. Nothing is kept between calls.
 */
#include "scriptapi/curves/curve_evaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "config/support/curve.h"
#include "scriptapi/curves/curve_uniform.h"
#include "scriptapi/curves/natural_cubic_spline.h"
#include "system/containers/generic_array.h"
#include "system/log/log.h"

namespace tsr {

namespace {

// The order keys sort in; a key that is no number goes first.
float SortRank(float key) {
  // NaN compares false with everything, which would break the strict weak ordering that
  // stable_sort requires.
  return std::isnan(key) ? -std::numeric_limits<float>::infinity() : key;
}

Vector3 EvaluateKeyed(float t, const Vector3* points, uint32_t count, const float* keys) {
  CurveCatmullRom<Vector3> curve;
  curve.keys.Reserve(count);
  curve.values.Reserve(count);
  if (keys != nullptr) {
    // Ascending by key, equal keys in input order: each point lands after every key less than or
    // equal to its own, as inserting them one by one would place it, without moving the others
    // each time.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [keys](uint32_t a, uint32_t b) {
      return SortRank(keys[a]) < SortRank(keys[b]);
    });
    // Keys 2, 0, 2 give the order 1, 0, 2, so Append receives 0, 2, 2.
    for (uint32_t i : order) curve.Append(keys[i], points[i]);
  } else {
    // Implicit keys are 0, 1, 2 and so on, so t spans the points from 0 to count - 1 here, whereas
    // the uniform types span them from 0 to 1.
    float key = 0.0f;
    for (uint32_t i = 0; i < count; ++i, key += 1.0f) curve.Append(key, points[i]);
  }
  return curve.Evaluate(t);
}

}  // namespace

Vector3 EvaluateCurve(int32_t type, float t, const Vector3* points, uint32_t count,
                      const float* keys) {
  if (count == 0) return {0.0f, 0.0f, 0.0f};
  switch (static_cast<CurveType>(type)) {
    case CurveType::kCatmullRom:
      return EvaluateKeyed(t, points, count, keys);
    case CurveType::kNaturalCubic: {
      NaturalCubicSpline<Vector3> spline;
      spline.SetPoints(points, count);
      return spline.Evaluate(t);
    }
    case CurveType::kUniformCubic: {
      CurveUniform<Vector3> curve;
      curve.SetPoints(points, count);
      return EvaluateUniformCubic(curve, t);
    }
    case CurveType::kCurveProperty2D: {
      if (keys != nullptr) return EvaluateKeyed(t, points, count, keys);
      GenericArray<float> by_x;
      by_x.Reserve(count);
      for (uint32_t i = 0; i < count; ++i) by_x.Push(points[i].x);
      return EvaluateKeyed(t, points, count, by_x.Data());
    }
  }
  return {0.0f, 0.0f, 0.0f};
}

Vector3 Curve3Evaluate(int32_t type, float t, const float* records, uint32_t float_count,
                       int32_t curveIndex, const float* keys, uint32_t key_count) {
  // The cast folds both bounds into one test: -1 becomes 4294967295 and is refused like 3.
  if (static_cast<uint32_t>(curveIndex) > 2) {
    LogPrintf(ERROR, SCRIPT, "Curve3: curve index is %d but must be from 0 to 2", curveIndex);
    return {0.0f, 0.0f, 0.0f};
  }
  const uint32_t count = records != nullptr ? float_count / 4 : 0;
  GenericArray<Vector3> points;
  points.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const float* record = records + size_t{i} * 4;
    // Index 2 reads record[3], the last float. With the key in x, kCurveProperty2D without keys
    // sorts by it.
    points.Push(Vector3{record[0], record[1 + curveIndex], 0.0f});
  }
  // EvaluateKeyed reads one key per point, so a shorter array would be read past its end.
  if (keys != nullptr && key_count != count) {
    LogPrintf(WARNING, SCRIPT,
              "Curve3: point array and knot array are not of the same size, using implicit knots");
    keys = nullptr;
  }
  return EvaluateCurve(type, t, points.Data(), count, keys);
}

}  // namespace tsr
