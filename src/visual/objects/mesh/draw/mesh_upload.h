#pragma once
// Mesh upload: the first draw of a loaded LOD turns its CPU arrays into one 16-bit index buffer
// and one vertex buffer of two streams through the installed renderer, then drops the CPU
// copies nothing else reads (tracing and decals keep LOD 0's triangles and positions, morphs
// keep what they rewrite).
//
// Stream 0, per render vertex: position (3 floats), normal (GPU-packed, with normals), colour
// (with colours), UV set 0 (two 16-bit values, 0 without UVs), and for skinned geometry the
// packed weights and the bone bytes of the position's skin record. Stream 1: the tangent frame
// of UV set 0 (GPU-packed, word 2 then word 1); with two UV sets, UV set 1 first and the frame
// of set 1 after.
//
//   if (lod.vertexBuffer == nullptr && !Upload(lod)) return;  // nothing to draw yet

#include <cstdint>

#include "visual/objects/mesh/mesh_lod.h"

namespace tsr {

// Bytes of one vertex of each stream of a geometry.
struct VertexStreamSizes {
  uint32_t stream0 = 0;
  uint32_t stream1 = 0;
};
VertexStreamSizes GetVertexStreamSizes(const MeshGeometry& geom);

// Makes whichever of the LOD's buffers are missing: the index buffer always, the vertex buffer
// unless the model is dynamic (its vertices are written per frame). The geometries' stream
// offsets are set and their CPU copies released. False when the LOD has no data, no renderer
// is installed or the renderer refuses a buffer.
bool Upload(MeshLOD& lod);

// Writes stream `stream` (0 or 1) of every geometry from `dst` on, storing each geometry's
// offset from `base` (a geometry that shares another's arrays takes the other's offset), and
// answers the end of what was written. `dst` must have room for VertexStreamBytes.
uint8_t* FillVertexStream(MeshLOD& lod, uint8_t* dst, const uint8_t* base, uint32_t stream);
// The bytes FillVertexStream writes for `stream`.
uint64_t VertexStreamBytes(const MeshLOD& lod, uint32_t stream);

// Drops the CPU copies of geometry `g` that the GPU buffers made redundant, once; meshes built
// at run time keep everything. Which copies go depends on the LOD, the morph targets and the
// renderer's keep-CPU-data option.
void ReleaseCPUCopies(MeshLOD& lod, uint32_t g);

// Bytes of the CPU arrays a geometry's attribute flags and counts call for.
uint64_t GeometryDataSize(const MeshGeometry& geom);
// The triangles of all of the LOD's geometries.
uint32_t LodTriangleCount(const MeshLOD& lod);

}  // namespace tsr
