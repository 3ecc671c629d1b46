#pragma once
// ShapeManager: the live debug shapes in a slot table under one lock, capped in number, and the
// unit meshes of spheres and cylinders cached by key. While full, a ONCE request gets the
// placeholder shape instead of a new one; a NOINSERT shape is made outside the table and the
// cap. The renderer draws what Snapshot hands it and then drops the ONCE shapes.
//
//   ShapeManager shapes;
//   SetDefaultShapeManager(&shapes);

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "system/core/ref_count.h"
#include "system/threads/critical_section.h"
#include "visual/shapes/shape.h"
#include "visual/shapes/shape_mesh.h"

namespace tsr {

inline constexpr uint32_t kDefaultShapeLimit = 0x7FFFF;

class ShapeManager {
 public:
  explicit ShapeManager(uint32_t limit = kDefaultShapeLimit, uint32_t initial_capacity = 64);
  ~ShapeManager();
  ShapeManager(const ShapeManager&) = delete;
  ShapeManager& operator=(const ShapeManager&) = delete;

  uint32_t GetCount() const;
  uint32_t GetCapacity() const;
  Shape* GetPlaceholder() const { return placeholder_.Get(); }
  // The live shapes, counted, in slot order.
  std::vector<RefPtr<Shape>> Snapshot();
  // Drops every ONCE shape from the table (they are drawn once).
  void RemoveOnceShapes();
  // Takes the shape out of the table; false when it was not in it.
  bool Remove(Shape* shape);
  // Told of every new shape registered here.
  void SetListener(std::function<void(Shape&)> listener) { listener_ = std::move(listener); }

  // The cached unit sphere for `radius` (8 to 32 segments).
  RefPtr<ShapeMesh> GetSphereMesh(float radius);
  // The cached cylinder for the proportions (8 to 24 segments; pointed caps unless flat).
  RefPtr<ShapeMesh> GetCylinderMesh(float radius, float height, bool flat_caps);

 private:
  friend class Shape;
  friend class ShapeBuilder;
  struct Slot {
    Shape* shape = nullptr;
    int32_t next_free = -1;
  };

  // A new shape of `type` registered here (unless NOINSERT), or the placeholder or null as the
  // cap decides.
  RefPtr<Shape> Create(ShapeType type, uint32_t flags);
  void Register(Shape& shape);

  mutable CriticalSection lock_;
  std::vector<Slot> slots_;
  RefPtr<Shape> placeholder_;
  uint32_t limit_;
  uint32_t count_ = 0;
  int32_t free_head_ = -1;
  std::map<uint32_t, RefPtr<ShapeMesh>> spheres_;
  std::map<uint32_t, RefPtr<ShapeMesh>> cylinders_;
  std::function<void(Shape&)> listener_;
};

ShapeManager* GetDefaultShapeManager();
// Installs `manager` as the default (null removes it) and returns the one it replaces.
ShapeManager* SetDefaultShapeManager(ShapeManager* manager);

// Segment counts and cache keys, as the meshes are made.
uint32_t SphereSegments(float radius);
uint32_t CylinderSegments(float radius);
// The cylinder cache key: segments, and for pointed caps the ring height in 1/65536 above them.
uint32_t CylinderKey(float radius, float height, bool flat_caps);

}  // namespace tsr
