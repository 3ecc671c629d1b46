#pragma once
// ParticleWorldQuery: what particle effects ask of the world they are in beyond its visual
// record: the world time, the edit mode, and the physics queries their collisions use (a region
// query over a box, the entities in it, and segment traces against what the query gathered).
// The world fills it in once physics traces exist; tests fill it with planes and boxes. The base
// is a world of time 0 with nothing to collide with.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Entity;

// Receives the entities a region query enumerates.
class QueryEntityIterator {
 public:
  virtual ~QueryEntityIterator() = default;
  // Whether `entity` is wanted; Accept is called only for those.
  virtual bool Filter(Entity* entity) = 0;
  virtual void Accept(Entity* entity) = 0;
};

// One segment trace: from `start` along `delta`. Hit fields are filled on a hit.
struct ParticleSegmentTrace {
  Vector3 start{};
  Vector3 delta{};
  // The query the trace runs against and the objects gathered for it.
  uint32_t queryHandle = 0;
  uint32_t layerMask = 0;
  uint32_t queryFlags = 0;
  Entity* const* objects = nullptr;
  uint32_t objectCount = 0;
  // Results.
  Vector3 hitPosition{};
  float fraction = 1.0f;
  Vector3 hitNormal{};
  Entity* hitEntity = nullptr;
  uint64_t hitObject = 0;
};

class ParticleWorldQuery {
 public:
  virtual ~ParticleWorldQuery() = default;

  virtual double GetWorldTime() const { return 0.0; }
  virtual bool IsEditMode() const { return false; }
  // A handle for queries over `box`; 0 when there is nothing to query.
  virtual uint32_t OpenRegionQuery(const Aabb& box) { return 0; }
  // Calls the iterator's Filter, then Accept, for each entity in `box`.
  virtual void EnumerateEntities(uint32_t handle, const Aabb& box, QueryEntityIterator& iterator) {}
  // True with the hit fields filled when the segment meets something.
  virtual bool TraceSegment(ParticleSegmentTrace& trace) { return false; }
};

}  // namespace tsr
