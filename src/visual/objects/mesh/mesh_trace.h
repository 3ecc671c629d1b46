#pragma once
// Line traces against the triangles of a mesh: what the trace needs of the component that shows
// the mesh (MeshTraceSource) and what it reports of the nearest triangle met (MeshTraceHit).
//
//   MeshTraceSource source{data, component->GetLODState(1), &world, false, bones};
//   MeshTraceHit hit;
//   if (mesh->TraceLine(source, start, end, hit)) Use(hit.position, hit.plane);

#include <cstdint>
#include <span>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

class Material;
class VObjectComponent;
class VObjectComponentData;
struct TraceLineResult;

// Component flag: the world transform scales or shears, so traces take its full inverse.
inline constexpr uint32_t kComponentScaledTransform = 0x8000000;

struct MeshTraceSource {
  // The materials per slot; the mesh's own (its entry 0) when null.
  const VObjectComponentData* data = nullptr;
  // The LOD the component draws; 255 means LOD 0.
  uint8_t lod = 255;
  // The component's world transform; null when start and end are in model space already.
  const Matrix34* world = nullptr;
  // The transform is not rigid (kComponentScaledTransform).
  bool scaled = false;
  // The component's model-space bone matrices, by skeleton bone; skinned geometries are posed
  // by them.
  std::span<const Matrix34> bone_transforms;
  // Test every triangle instead of walking the mesh's trace tree: the plain walk the tree must
  // agree with.
  bool every_triangle = false;
};

struct MeshTraceHit {
  // Fraction of the way from start to end.
  float fraction = 1.0f;
  int32_t reserved = 0;
  // The component material's flag word; 0 without a material.
  uint32_t material_flags = 0;
  int32_t triangle = -1;
  int32_t geometry = -1;
  uint32_t vertices[3] = {0, 0, 0};
  // The component's material for the triangle's slot (the mesh's when the component has none),
  // and the mesh's own.
  Material* material = nullptr;
  Material* mesh_material = nullptr;
  RefPtr<RefCountObject> surface;
  // The triangle's plane (normal from its winding) and the hit point, in world space.
  Plane plane{{0, 0, 0}, 0};
  Vector3 position{0, 0, 0};
};

// What `component` gives a trace of the mesh it shows, the line in model space: its materials,
// the LOD it draws and, when animated, its bone matrices. The empty source for null.
MeshTraceSource TraceSourceOf(const VObjectComponent* component);
// The hit as the entity runtime takes it: the normal facing `start`.
void ToTraceLineResult(const MeshTraceHit& hit, const Vector3& start, const Vector3& end,
                       TraceLineResult& out);

}  // namespace tsr
