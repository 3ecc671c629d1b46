/*
 * Finds which shadow faces of the listed local lights may see a box and records them as bits.
 * ClassifyShadowFaces passes over lights that cast no shadow, are of another type or do not reach
 * the box, then sorts the box against the cube planes for a point light or against the cone for a
 * spot light. The plane test leans towards keeping a face: it is lost only when the whole box lies
 * on the wrong side of one plane.
 */
#include "visual/render/shadow_faces.h"

#include <algorithm>
#include <cmath>

#include "system/geometry/intersect.h"

namespace tsr {
namespace {

constexpr float kS = 0.7071f;
// Unit normals of the diagonal planes between neighbouring faces: plane 0 has x > y in front,
// plane 4 has z > x. kFaceTable names planes by position here, so the two tables must change
// together.
constexpr Vector3 kCubePlanes[6] = {{kS, -kS, 0},  {-kS, -kS, 0}, {0, kS, -kS},
                                    {0, -kS, -kS}, {-kS, 0, kS},  {-kS, 0, -kS}};

// A face is rejected when the box lies wholly in front of (kFront) or wholly behind (kBack) one
// of its four planes.
struct PlaneSide {
  uint8_t plane;
  uint8_t rejected_when;
};
constexpr uint8_t kFront = kBoxInFront;
constexpr uint8_t kBack = kBoxBehind;
// Rows are faces +X, -X, +Y, -Y, +Z, -Z. A box at (10, 0, 0) with half extents of 1 is in front of
// plane 0, behind 1, 4 and 5 and across 2 and 3, so only row 0 survives.
constexpr PlaneSide kFaceTable[6][4] = {
    {{4, kFront}, {5, kFront}, {1, kFront}, {0, kBack}},
    {{4, kBack}, {5, kBack}, {0, kFront}, {1, kBack}},
    {{1, kFront}, {0, kFront}, {2, kBack}, {3, kFront}},
    {{0, kBack}, {1, kBack}, {2, kFront}, {3, kBack}},
    {{5, kFront}, {4, kBack}, {3, kFront}, {2, kFront}},
    {{5, kBack}, {4, kFront}, {2, kBack}, {3, kBack}},
};

void SetBit(ShadowFaceBits& bits, uint32_t bit) {
  // Light 2, face 3 is bit 15: byte 1, bit 7.
  bits[bit >> 3] = static_cast<uint8_t>(bits[bit >> 3] | (1u << (bit & 7)));
}

// The faces of a point light the box may be seen from, one bit each.
uint32_t PointLightFaces(const ILight& light, const Vector3& centre, const Vector3& half) {
  uint8_t sides[6];
  ClassifyBoxAgainstCubePlanes(centre - light.position, half, sides);
  uint32_t faces = 0;
  for (uint32_t face = 0; face < 6; ++face) {
    bool rejected = false;
    for (const PlaneSide& pair : kFaceTable[face])
      rejected |= sides[pair.plane] == pair.rejected_when;
    if (!rejected) faces |= 1u << face;
  }
  return faces;
}

}  // namespace

void ClassifyBoxAgainstCubePlanes(const Vector3& centre, const Vector3& half_extents,
                                  uint8_t (&out)[6]) {
  for (int i = 0; i < 6; ++i) {
    const Vector3& n = kCubePlanes[i];
    const float d = Dot(n, centre);
    // The box's half width along the normal. A box that just touches the plane straddles it, which
    // rejects no face.
    const float r = std::fabs(n.x * half_extents.x) + std::fabs(n.y * half_extents.y) +
                    std::fabs(n.z * half_extents.z);
    out[i] = d - r > 0.0f ? kBoxInFront : d + r >= 0.0f ? kBoxStraddles : kBoxBehind;
  }
}

bool ClassifyShadowFaces(std::span<const ILight* const> light_table,
                         std::span<const ViewLocalLight> list, const Aabb& box,
                         ShadowFaceBits& out) {
  out.fill(0);
  const Vector3 centre = (box.min + box.max) * 0.5f;
  const Vector3 half = (box.max - box.min) * 0.5f;
  bool any = false;
  // Six bits a light: the buffer ends with light kMaxLocalLights - 1.
  const size_t count = std::min<size_t>(list.size(), kMaxLocalLights);
  // Bits follow the position i in the list, so a skipped light leaves its six bits clear and later
  // lights keep their places.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t index = list[i].light;
    const ILight* light = index < light_table.size() ? light_table[index] : nullptr;
    if (light == nullptr || (light->flags & LightFlags::CASTSHADOW) == 0) continue;
    if (light->type != LightType::POINT && light->type != LightType::SPOT) continue;
    if (!IntersectSphereAabb(light->position, double{light->range} * light->range, box.min,
                             box.max)) {
      continue;
    }
    uint32_t faces = 0;
    // A spot light uses bit 0 alone, tested with the sphere around the box.
    if (light->type == LightType::POINT) {
      faces = PointLightFaces(*light, centre, half);
    } else if (IntersectSphereCone(centre, std::sqrt(LengthSq(half)), light->position,
                                   light->direction, std::acos(light->cone_cos))) {
      faces = 1;
    }
    for (uint32_t face = 0; face < 6; ++face) {
      if ((faces >> face & 1) != 0) SetBit(out, static_cast<uint32_t>(6 * i + face));
    }
    any |= faces != 0;
  }
  return any;
}

}  // namespace tsr
