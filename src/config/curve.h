#pragma once
// Keyed curves: values of T with one float key each, kept in the same order. The Catmull-Rom
// curve over vectors evaluates them by a fraction of the key range; keys below 1e-6 or above
// 0.99999 at the ends are completed by virtual end points (keys 0 and 1) that repeat the first
// and last value, so a curve keyed inside (0, 1) still spans the whole unit range.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

template <typename T>
class Curve {
 public:
  Curve() = default;
  Curve(const Curve&) = default;
  Curve& operator=(const Curve&) = default;
  virtual ~Curve() = default;

  uint32_t Count() const { return values.Count(); }

  // Removes the key and value at `index`; nothing for an index past the end.
  void RemoveAt(uint32_t index) {
    values.RemoveAt(index);
    keys.RemoveAt(index);
  }
  void Clear() {
    values.Clear();
    keys.Clear();
  }
  void Append(float key, const T& value) {
    values.Push(value);
    keys.Push(key);
  }

  GenericArray<T> values;
  GenericArray<float> keys;
};

template <typename T>
class CurveCatmullRom;

template <>
class CurveCatmullRom<Vector3> : public Curve<Vector3> {
 public:
  // Neighbours of a key segment: the points and keys at virtual indexes i - 1 ... i + 2.
  struct Neighbours {
    Vector3 points[4];
    float keys[4];
  };

  // The curve at fraction t of its key range: the first point up to the first key, the last
  // from the last key on; (0, 0, 0) for an empty curve.
  Vector3 Evaluate(float t) const;
  // The curve at key value x, which must lie inside the key range.
  Vector3 EvaluateKeySegment(float x) const;
  // The virtual index i with key(i) <= x < key(i + 1); the last index when x equals its key,
  // -2 when x lies above it, -1 below the first key or without keys.
  int32_t FindKeySegment(float x) const;
  // Indexes below 0 read as 0, above the last as the last.
  Neighbours GetNeighbourPoints(int32_t segment) const;
  Vector3 GetVirtualPoint(int32_t v) const;
  float GetVirtualKey(int32_t v) const;
  int32_t GetVirtualCount() const;

 private:
  int32_t VirtualStart() const;
  int32_t VirtualEnd() const;
};

}  // namespace tsr
