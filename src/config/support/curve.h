#pragma once
// Keyed curves: values of T with one float key each, kept in the same order. The Catmull-Rom
// curve over vectors evaluates them by a fraction of the key range; keys below 1e-6 or above
// 0.99999 at the ends are completed by virtual end points (keys 0 and 1) that repeat the first
// and last value, so a curve keyed inside (0, 1) still spans the whole unit range.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

// A colour of four float channels from 0 to 1, one value kind of curves.
struct FColor {
  float r;
  float g;
  float b;
  float a;
};

template <typename T>
class Curve {
 public:
  Curve() = default;
  Curve(const Curve&) = default;
  Curve& operator=(const Curve&) = default;
  virtual ~Curve() = default;

  uint32_t Count() const { return values.Count(); }

  // Removes the key and value at `index`, later keys moving down in order; an index past the
  // end removes nothing (the count must not wrap below zero).
  virtual void RemoveKey(uint32_t index) {
    if (index >= values.Count() || index >= keys.Count()) return;
    values.RemoveAt(index);
    keys.RemoveAt(index);
  }
  // Empties both arrays, keeping their storage; answers 0.
  virtual int32_t Clear() {
    values.Clear();
    keys.Clear();
    return 0;
  }
  // Appends a key `offset` behind the last one repeating the first key's value (not the last's)
  // and answers its index. An empty curve has neither to read: it stays empty and answers -1.
  virtual int32_t AppendKey(float offset) {
    if (values.IsEmpty() || keys.IsEmpty()) return -1;
    const T first = values[0];
    values.Push(first);
    const float last = keys.Back();
    const uint32_t index = keys.Count();
    keys.Push(last + offset);
    return static_cast<int32_t>(index);
  }
  void Append(float key, const T& value) {
    values.Push(value);
    keys.Push(key);
  }

  GenericArray<T> values;
  // The key position of each value, in the order of the values.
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
