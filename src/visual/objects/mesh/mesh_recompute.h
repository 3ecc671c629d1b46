#pragma once
// What follows from a geometry's positions, UVs and triangles, recomputed after they were
// rewritten (meshes built at run time): packed vertex normals, the tangent frames of the render
// vertices with the texture density of UV set 0, and bounds. Triangles naming a vertex the
// geometry does not have are left out: their indices come from scripts.
//
//   ... write positions and UVs through the LOD's locks ...
//   RecomputeNormals(lod, g);
//   RecomputeTangents(lod, g);
//   mesh.RecomputeBounds();

#include <cstdint>

#include "system/math/math_types.h"
#include "visual/objects/mesh/mesh_lod.h"

namespace tsr {

// With normals: each position's normal is the normalised sum of the unit normals of the
// triangles around it, packed; a position no triangle reaches gets the zero vector.
void RecomputeNormals(MeshLOD& lod, uint32_t g);
// With render vertices: each render vertex's frame (words 1 and 2) is the normalised sum of the
// texture gradients of the triangles around it, and uv_scales[0] becomes 0.001 times the texel
// density (1000 / UV area * area) that the densest 6 % of the surface reaches.
void RecomputeTangents(MeshLOD& lod, uint32_t g);
// The geometry's bounds, recomputed from its positions when they changed; an axis without
// extent is widened by 0.001 on both sides, so that flat geometry still has a volume.
const Aabb& GeometryBounds(MeshGeometry& geom);
// Half the length of (c - a) x (b - a); 0 for a triangle without area.
float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c);

}  // namespace tsr
