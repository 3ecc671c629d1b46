/*
 * Turns cut-out triangles into finished decal records with texture coordinates, tangent frames and
 * a bounding radius. Both builders refuse bad input before they take a record from the pool, so an
 * early return leaves nothing to give back. The triangles' texture gradients are summed into one
 * frame for the whole decal. A static decal keeps its own positions and a frame per vertex, while
 * a dynamic one keeps mesh vertex numbers and depends on the mesh for positions. FinishDecal comes
 * last and marks the record built.
 */
#include "visual/decals/geometry/decal_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/numbers/saturating_cast.h"
#include "visual/decals/decal_pool.h"
#include "visual/materials/material.h"
#include "visual/model/mesh_position.h"
#include "visual/model/triangle_texture.h"

namespace tsr {
namespace {

// Per-vertex tangent sums live on the stack up to this size; larger decals take the heap.
constexpr size_t kStackSumBytes = 32768;

struct FrameSum {
  Vector3 tangent;
  Vector3 bitangent;
};
static_assert(sizeof(FrameSum) == 24);

// 1/sqrt(x): the 0x5F3759DF estimate and one Newton step. A zero vector stays zero when
// multiplied by it.
float EstimateInvSqrt(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = 0x5F3759DF - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.5f - 0.5f * x * y * y);
}

Vector3 EstimateNormalized(const Vector3& v) {
  return v * EstimateInvSqrt(LengthSq(v));
}

Vector3 Normalized(const Vector3& v) {
  Vector3 out = v;
  out.Normalize();
  return out;
}

float PlaneCoordinate(const Plane& plane, const Vector3& p) {
  // Used as a texture coordinate, so the length of the normal sets the texture's scale. With
  // normal (0.5, 0, 0) and distance 1, x = 2 gives 0 and x = 4 gives 1.
  return Dot(plane.normal, p) - plane.distance;
}

Vector2 TextureCoordinates(const DecalProjector& projector, const Vector3& p) {
  return {PlaneCoordinate(projector.u_plane, p), PlaneCoordinate(projector.v_plane, p)};
}

// Tangent and bitangent of one triangle.
FrameSum TriangleFrame(const Vector3 (&p)[3], const Vector2 (&uv)[3]) {
  Vector3 gradients[2];
  TriangleTextureGradients(p[0], p[1], p[2], uv[0], uv[1], uv[2], gradients);
  return {gradients[0], gradients[1]};
}

// Normal, bitangent and tangent of the whole decal from its summed tangents and bitangents.
Matrix33 DecalFrame(const FrameSum& sum) {
  Matrix33 frame;
  // The two sums need not be perpendicular to each other; only this cross product is sure to stand
  // at a right angle to both.
  frame.right = Normalized(Cross(sum.tangent, sum.bitangent));
  frame.up = Normalized(sum.bitangent);
  frame.forward = Normalized(sum.tangent);
  return frame;
}

// What both kinds copy from the projector once their geometry is in place.
void FinishDecal(Decal& decal, const DecalProjector& projector, uint32_t index_count,
                 const FrameSum& sum, float radius) {
  decal.frame = DecalFrame(sum);
  decal.triangle_count = index_count / 3;
  decal.size = projector.size;
  decal.lifetime = projector.lifetime;
  decal.center = projector.center;
  decal.uv_world_scale = projector.uv_world_scale;
  decal.draw_param = projector.draw_param;
  decal.radius = radius;
  // AttachDecal and RefreshSimilarDecal look for built decals, so the bit is set after the size
  // and center they compare.
  decal.flags |= projector.flags | kDecalBuilt;
}

template <class T>
T* Acquire(DecalKind kind, RefPtr<Material> material, const DecalProjector& projector,
           uint32_t vertex_count, uint32_t index_count) {
  DecalPool* pool = GetDecalPool();
  if (pool == nullptr) return nullptr;
  Decal* decal =
      pool->AcquireDecal(kind, std::move(material), projector.owner, 0, vertex_count, index_count);
  // The downcast is unchecked: kind and T have to name the same record type.
  return static_cast<T*>(decal);
}

// The vertex's colour: the projector's, its alpha scaled by 2 |n . direction| (at most 1).
uint32_t FacingColour(uint32_t colour, const Vector3& normal, const Vector3& direction) {
  const float alpha = static_cast<float>(colour >> 24);
  // With alpha 200 and a dot product of 0.3, facing is 0.6 and the alpha 120. From 0.5 upwards the
  // alpha stays whole, and a surface turned away counts like one turned towards the projector.
  const float facing = std::clamp(2.0f * std::fabs(Dot(normal, direction)), 0.0f, 1.0f);
  // A normal that is not finite passes the clamp: its NaN rounds to 0.
  return uint32_t{SaturatingRound<uint8_t>(alpha * facing)} << 24 | (colour & 0xFFFFFF);
}

}  // namespace

StaticDecal* BuildStaticDecal(const DecalBuilder& builder, const DecalProjector& projector) {
  if (builder.indices.empty() || builder.overflowed || projector.material == nullptr) {
    return nullptr;
  }
  const auto vertex_count = static_cast<uint32_t>(builder.positions.size());
  const auto index_count = static_cast<uint32_t>(builder.indices.size());
  auto* decal = Acquire<StaticDecal>(DecalKind::kStatic, RefPtr<Material>(projector.material),
                                     projector, vertex_count, index_count);
  if (decal == nullptr) return nullptr;

  float radius_sq = 0.0f;
  // Vertices are pushed in the builder's order, so its indices hold for the record as they are.
  // The packed frame stays zero and the colour provisional until the last loop.
  for (const Vector3& p : builder.positions) {
    const Vector2 uv = TextureCoordinates(projector, p);
    decal->vertices.Push({p, projector.colour, uv.x, uv.y, 0, 0, 0});
    // Measured from the projector's center, not the middle of the geometry; the root is taken
    // once, at the end.
    radius_sq = std::max(radius_sq, LengthSq(p - projector.center));
  }
  for (const uint16_t index : builder.indices) decal->indices.Push(index);

  FrameSum stack_sums[kStackSumBytes / sizeof(FrameSum)];
  std::vector<FrameSum> heap_sums;
  FrameSum* sums = stack_sums;
  // 32768 bytes hold 1365 sums of 24 bytes; a decal of 1366 vertices moves them all to the heap.
  if (vertex_count > std::size(stack_sums)) {
    heap_sums.resize(vertex_count);
    sums = heap_sums.data();
  }
  std::fill_n(sums, vertex_count, FrameSum{});
  FrameSum total{};
  for (uint32_t k = 0; k + 2 < index_count; k += 3) {
    const uint16_t* corner = &builder.indices[k];
    Vector3 p[3];
    Vector2 uv[3];
    for (int c = 0; c < 3; ++c) {
      const StaticDecalVertex& v = decal->vertices[corner[c]];
      p[c] = v.position;
      uv[c] = {v.u, v.v};
    }
    const FrameSum frame = TriangleFrame(p, uv);
    // A welded vertex collects the gradients of each triangle that uses it, which smooths its
    // frame across their shared edges.
    for (int c = 0; c < 3; ++c) {
      sums[corner[c]].tangent = sums[corner[c]].tangent + frame.tangent;
      sums[corner[c]].bitangent = sums[corner[c]].bitangent + frame.bitangent;
    }
    total.tangent = total.tangent + frame.tangent;
    total.bitangent = total.bitangent + frame.bitangent;
  }

  for (uint32_t k = 0; k < vertex_count; ++k) {
    StaticDecalVertex& v = decal->vertices[k];
    const Vector3 tangent = EstimateNormalized(sums[k].tangent);
    const Vector3 bitangent = EstimateNormalized(sums[k].bitangent);
    // Where either sum is zero the normal is zero too, and FacingColour then gives the vertex
    // alpha 0.
    const Vector3 normal = Cross(tangent, bitangent);
    v.normal = PackDecalVector(normal);
    v.bitangent = PackDecalVector(bitangent);
    v.tangent = PackDecalVector(tangent);
    v.colour = FacingColour(projector.colour, normal, projector.direction);
  }
  FinishDecal(*decal, projector, index_count, total, std::sqrt(radius_sq));
  return decal;
}

DynamicDecal* BuildDynamicDecal(std::span<const uint16_t> indices, const DecalProjector& projector,
                                std::span<const MeshPosition> positions) {
  if (indices.empty() || projector.material == nullptr) return nullptr;
  // The loops below read positions without a check, so a single index past the end refuses the
  // whole decal.
  for (const uint16_t index : indices) {
    if (index >= positions.size()) return nullptr;
  }
  RefPtr<Material> material = projector.material->GetVariant(kDynamicDecalVariant);
  if (!material) return nullptr;

  // Reduces the mesh to the vertices in use: indices 7, 3, 9, 9, 3, 12 leave 3, 7, 9, 12 here, and
  // the decal's own indices become 1, 0, 2, 2, 0, 3.
  std::vector<uint16_t> used(indices.begin(), indices.end());
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  const auto index_count = static_cast<uint32_t>(indices.size());
  auto* decal = Acquire<DynamicDecal>(DecalKind::kDynamic, material, projector,
                                      static_cast<uint32_t>(used.size()), index_count);
  if (decal == nullptr) return nullptr;

  for (const uint16_t index : indices) {
    // The search finds an exact match, since used was made from these indices. The place is also
    // the vertex's number in the record, because the vertices are pushed in the order of used.
    const auto place = std::lower_bound(used.begin(), used.end(), index) - used.begin();
    decal->indices.Push(static_cast<uint16_t>(place));
  }
  float radius_sq = 0.0f;
  DecalUvRect& rect = decal->uv_rect;
  // Starts inverted, so that the first vertex sets all four edges.
  rect = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const uint16_t k : used) {
    const Vector3 p{positions[k].x, positions[k].y, positions[k].z};
    const Vector2 uv = TextureCoordinates(projector, p);
    decal->vertices.Push({k, uv.x, uv.y});
    rect = {std::min(rect.min_u, uv.x), std::min(rect.min_v, uv.y), std::max(rect.max_u, uv.x),
            std::max(rect.max_v, uv.y)};
    radius_sq = std::max(radius_sq, LengthSq(p - projector.center));
  }

  FrameSum total{};
  for (uint32_t k = 0; k + 2 < index_count; k += 3) {
    Vector3 p[3];
    Vector2 uv[3];
    for (int c = 0; c < 3; ++c) {
      // The decal's index picks its vertex, and that vertex's mesh_vertex picks the position. Only
      // the total is summed, as these vertices are given no frame of their own.
      const DynamicDecalVertex& v = decal->vertices[decal->indices[k + c]];
      const MeshPosition& position = positions[v.mesh_vertex];
      p[c] = {position.x, position.y, position.z};
      uv[c] = {v.u, v.v};
    }
    const FrameSum frame = TriangleFrame(p, uv);
    total.tangent = total.tangent + frame.tangent;
    total.bitangent = total.bitangent + frame.bitangent;
  }
  FinishDecal(*decal, projector, index_count, total, std::sqrt(radius_sq));
  return decal;
}

}  // namespace tsr
