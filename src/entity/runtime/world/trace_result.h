#pragma once
// The trace query and its hit record, as bodies, visuals and entities fill
// them in: the nearest hit wins, or, for traces that also test visual
// geometry, the one with the smaller second fraction.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Entity;
class SharedItem;

struct TraceResult {
  uint32_t leading[3] = {0, 0, 0};
  float fraction = 1.0f;
  // The surface properties of the hit; null when unknown.
  const SharedItem* surface = nullptr;
  Entity* entity = nullptr;
  int32_t indices[2] = {-1, -1};
  float second_fraction = 1.0f;
};

class BaseTrace {
 public:
  // Also test visual geometry and compare second fractions.
  static constexpr uint8_t kTestVisuals = 0x10;
  // Call OnHit for every accepted hit.
  static constexpr uint8_t kHitCallback = 0x40;

  virtual ~BaseTrace() = default;
  // Told of a hit before it is weighed against the best one.
  virtual void OnHit(const TraceResult& hit) {}

  // The hit replaces the best one when it is nearer or, for visual traces,
  // when its second fraction is smaller.
  void AcceptHit(const TraceResult& hit) {
    if (hit.fraction < best.fraction ||
        ((flags & kTestVisuals) != 0 && hit.second_fraction < best.second_fraction)) {
      best = hit;
    }
  }

  // The line traced, in world space.
  Vector3 start{0.0f, 0.0f, 0.0f};
  Vector3 end{0.0f, 0.0f, 0.0f};
  uint8_t flags = 0;
  uint32_t callback = 0;  // 0: no hit callback
  TraceResult best;
};

}  // namespace tsr
