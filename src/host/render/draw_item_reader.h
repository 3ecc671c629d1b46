#pragma once
// ReadDrawItemTriangles: what the in-process renderer draws for one draw item: the triangles
// of its record read from the index buffer's and the vertex buffer's bytes (stream 0: position,
// the packed normal and colour when the record's format has them, UV set 0, the skin words),
// skinned by the instance's bone palette and placed by its transform, in world space.

#include <cstdint>
#include <vector>

#include "system/math/math_types.h"
#include "visual/render/draw_records.h"

namespace tsr {

struct WorldVertex {
  Vector3 position;
  Vector3 normal;
  // 0 when the vertex has no colour of its own.
  uint32_t color;
};

// Appends three vertices per triangle of `record` drawn for `instance`; `camera_position`
// turns the instance's camera-relative transform back into world space. Indices or ranges
// outside the buffers end the read: false then, with what was read kept.
bool ReadDrawItemTriangles(const GeometryDrawRecord& record, const InstanceDrawRecord& instance,
                           const Vector3& camera_position, std::vector<WorldVertex>& out);

// A GPU-packed unit vector (x in bits 0-9, y in 10-19, z in 20-29) back as floats.
Vector3 UnpackGpuVector(uint32_t word);

}  // namespace tsr
