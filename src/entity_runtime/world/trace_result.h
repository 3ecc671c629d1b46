#pragma once
// The trace query and its contact record, as bodies, visuals and entities fill them in: the
// nearest hit wins, or, for traces that also test visual geometry, the one with the smaller
// second fraction. Bodies read the trace's shape (line, box, oriented box, sphere), its layers
// and its transform source, and fill the contact's point, normal, plane, surface and geometry.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Entity;
class SharedItem;
struct EntityTransform;

struct TraceResult {
  // The contact point (contact tests; each hit handed to OnContact).
  Vector3 point{0.0f, 0.0f, 0.0f};
  // Along the trace; the distance for contact tests.
  float fraction = 1.0f;
  Vector3 normal{0.0f, 0.0f, 0.0f};
  // normal · the contact point: the plane through the contact.
  float plane_distance = 0.0f;
  Entity* entity = nullptr;
  // The surface properties of the hit; null when unknown.
  const SharedItem* surface = nullptr;
  const char* geometry_name = nullptr;
  // World position of the hit.
  Vector3 position{0.0f, 0.0f, 0.0f};
  int32_t geometry_index = -1;
  int32_t bone = -1;
  float second_fraction = 1.0f;
};

// The contact record by the name the physics code gives it.
using TraceContact = TraceResult;

// Where a trace says entities and their geometries are (an animated body's pose, say).
class TraceTransformSource {
 public:
  virtual ~TraceTransformSource() = default;
  // The entity's transform record; false keeps the entity's own.
  virtual bool GetEntityTransform(const Entity* entity, EntityTransform& out) const = 0;
  // The transform of the entity's geometry `child` in the body; false keeps the stored one.
  virtual bool GetGeometryTransform(const Entity* entity, int child, Matrix34& out) const = 0;
};

class BaseTrace {
 public:
  // Flags.
  static constexpr uint32_t ENTS = 0x2;
  static constexpr uint32_t WORLD = 0x4;
  static constexpr uint32_t OCEAN = 0x8;
  static constexpr uint32_t VISIBILITY = 0x10;
  static constexpr uint32_t ANY_CONTACT = 0x20;
  static constexpr uint32_t ALL_CONTACTS = 0x40;
  static constexpr uint32_t DEFAULT = ENTS | WORLD;
  // Bits 7-8: the physics library's ray flags (filter back faces, keep the unflipped normal).
  static constexpr uint32_t kRayFlagsShift = 7;
  // Also test visual geometry and compare second fractions.
  static constexpr uint32_t kTestVisuals = VISIBILITY;
  // Call OnHit for every accepted hit.
  static constexpr uint32_t kHitCallback = ALL_CONTACTS;

  // Kinds; any other value traces a line.
  static constexpr int32_t kBox = 1;
  static constexpr int32_t kOrientedBox = 2;
  static constexpr int32_t kSphere = 3;

  virtual ~BaseTrace() = default;
  // Told of a hit before it is weighed against the best one.
  virtual void OnHit(const TraceResult& hit) {}
  // Each contact of an ALL_CONTACTS line through a body, in the order found.
  virtual bool OnContact(const TraceResult& contact) { return true; }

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
  uint32_t flags = 0;
  uint32_t callback = 0;  // 0: no hit callback
  TraceResult best;

  // The swept box (relative to the centre line), or the sphere's radius.
  Vector3 bounds_min{0.0f, 0.0f, 0.0f};
  Vector3 bounds_max{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  // Axes of an oriented box.
  Matrix33 orientation{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int32_t kind = 0;
  // The query's interaction layers; a non-zero include mask asks for a direct share.
  uint32_t layer_mask = 0xFFFFFFFFu;
  uint32_t include_mask = 0;
  const TraceTransformSource* transform_source = nullptr;
};

// The trace object scripts hand the world.
using MTrace = BaseTrace;

}  // namespace tsr
