#pragma once
// A uniformly parameterised point list: parameter t0 ... t1 spans the n points in n - 1 equal
// segments, segment i running from point i to point i + 1.

#include <algorithm>
#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

template <typename T>
struct CurveUniform {
  virtual ~CurveUniform() = default;

  void SetPoints(const T* items, uint32_t count) {
    points.Clear();
    points.Reserve(count);
    for (uint32_t i = 0; i < count; ++i) points.Push(items[i]);
    const uint32_t n = points.Count();
    if (n > 1) {
      scale = static_cast<float>(n - 1) / (t1 - t0);
      invScale = 1.0f / scale;
      segmentCount = static_cast<int32_t>(scale * t1);
    } else {
      scale = 0.0f;
      invScale = 0.0f;
      segmentCount = 0;
    }
  }

  // The segment holding t and the local parameter in it, clamped to the ends. Needs two points.
  // The position is compared as a float before it is truncated, so a far or NaN parameter
  // cannot overflow the conversion: NaN reads as the start.
  void Locate(float t, int32_t* segment, float* u) const {
    const float position = scale * (t - t0);
    if (position >= static_cast<float>(points.Count() - 1)) {
      *segment = segmentCount - 1;
      *u = 1.0f;
      return;
    }
    if (!(position > -1.0f)) {
      *segment = 0;
      *u = 0.0f;
      return;
    }
    *segment = static_cast<int32_t>(position);  // truncated toward zero
    *u = std::clamp((t - t0 - static_cast<float>(*segment) * invScale) * scale, 0.0f, 1.0f);
  }

  GenericArray<T> points;
  float t0 = 0.0f;
  float t1 = 1.0f;
  float scale = 0.0f;
  float invScale = 0.0f;
  int32_t segmentCount = 0;
  int32_t cachedSegment = -1;  // kept for the curve's other users; evaluation here ignores it
  bool closed = false;
};

// The open cubic through four neighbouring points of the list at t; one point gives itself,
// none (0, 0, 0).
Vector3 EvaluateUniformCubic(const CurveUniform<Vector3>& curve, float t);

}  // namespace tsr
