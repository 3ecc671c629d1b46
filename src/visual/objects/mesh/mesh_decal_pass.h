#pragma once
// The decal pass of a mesh (MeshObject::BuildDecalGeometry): a projector's volume is cut out of
// the geometries of LOD 0 that it touches. Rigid geometry gets a static decal clipped to the
// volume and welded; skinned geometry a dynamic decal of the whole touching triangles over the
// mesh's own vertices, so that it deforms with them. Each decal joins the component's decal list
// of its geometry; the decals of one pass form one multi-geometry decal under the first.
//
//   DecalProjector projector;
//   PlaceDecalProjector(hit_point, hit_normal, 0.3f, material, entity, projector);
//   Decal* decal = mesh->BuildDecalGeometry(projector, *component);

#include <cstdint>

namespace tsr {

// Triangles whose normal makes less than this with the projection direction get no decal.
inline constexpr float kDecalFacingThreshold = 0.05f;
// Skinned geometries with more triangles are left out.
inline constexpr uint32_t kMaxDecalSkinnedTriangles = 65536;
// Material flag: the surface takes no decals.
inline constexpr uint32_t kMaterialNoDecals = 0x2000000;
// Part numbers above this are never hidden.
inline constexpr uint32_t kLastHideablePart = 63;

}  // namespace tsr
