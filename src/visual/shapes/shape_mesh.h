#pragma once
// ShapeMesh: the unit mesh of spheres or cylinders of one segment count, shared by every shape
// that uses it; the renderer turns the arrays into its buffers.

#include <cstdint>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

class ShapeMesh : public RefCountObject {
 public:
  uint32_t GetIndexCount() const { return static_cast<uint32_t>(indices.size()); }
  uint32_t GetVertexCount() const { return static_cast<uint32_t>(vertices.size()); }
  static constexpr uint32_t kVertexStride = 12;

  std::vector<Vector3> vertices;
  std::vector<uint16_t> indices;
};

// A unit sphere of `segments` rings and steps.
RefPtr<ShapeMesh> MakeSphereMesh(uint32_t segments);
// A cylinder of radius 0.5 and height 1 with `segments` sides; its rings sit at +-0.5 *
// `ring_height` while the cap centres stay at +-0.5 (pointed caps below 1).
RefPtr<ShapeMesh> MakeCylinderMesh(uint32_t segments, float ring_height);

}  // namespace tsr
