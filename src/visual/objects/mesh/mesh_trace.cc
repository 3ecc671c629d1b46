#include "visual/objects/mesh/mesh_trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "system/geometry/intersect.h"
#include "system/math/transform_math.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/objects/mesh/draw/mesh_skinning.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/mesh/triangle_bvh.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {
namespace {

// Below this the segment runs in the triangle's plane.
constexpr float kParallelDeterminant = 1e-7f;
// Material flag: triangles are hit from their front only.
constexpr uint32_t kOneSidedTraceFlag = 0x10000;

struct Segment {
  Vector3 start;
  Vector3 end;
  Vector3 direction;  // unit, start to end
};

// The nearest triangle met so far.
struct TriangleHit {
  float t = 1.0f;
  int32_t geometry = -1;
  uint32_t first_index = 0;
  uint32_t vertices[3] = {0, 0, 0};
  Vector3 p0{0, 0, 0};
  Vector3 e1{0, 0, 0};
  Vector3 e2{0, 0, 0};
};

Vector3 PositionOf(const MeshPosition& p) {
  return {p.x, p.y, p.z};
}

// `start` and `end` in the mesh's space: through the full inverse of a scaled transform, else by
// projecting on the (unit) axes.
Segment ToModelSpace(const MeshTraceSource& source, const Vector3& start, const Vector3& end) {
  Segment segment{start, end, {0, 0, 0}};
  if (source.world != nullptr && source.scaled) {
    Matrix34 inverse;
    Matrix34::Invert(*source.world, inverse);
    segment.start = TransformPoint(inverse, start);
    segment.end = TransformPoint(inverse, end);
  } else if (source.world != nullptr) {
    const Matrix33& axes = source.world->axes;
    auto project = [&](const Vector3& p) {
      const Vector3 d = p - source.world->position;
      return Vector3{Dot(d, axes.right), Dot(d, axes.up), Dot(d, axes.forward)};
    };
    segment.start = project(start);
    segment.end = project(end);
  }
  segment.direction = segment.end - segment.start;
  segment.direction.Normalize();
  return segment;
}

// Triangle `k` (its first index) of one geometry against the segment; `best` keeps the nearest,
// and of equally near triangles of one geometry the first, whatever order they are tested in.
void TraceTriangle(const Segment& segment, std::span<const uint16_t> indices,
                   std::span<const MeshPosition> positions, bool one_sided, int32_t geometry,
                   size_t k, TriangleHit& best) {
  const size_t vertex_count = positions.size();
  const uint32_t i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
  // Indices written by scripts may name any vertex.
  if (i0 >= vertex_count || i1 >= vertex_count || i2 >= vertex_count) return;
  const Vector3 p0 = PositionOf(positions[i0]);
  const Vector3 e1 = PositionOf(positions[i1]) - p0;
  const Vector3 e2 = PositionOf(positions[i2]) - p0;
  const Vector3 p = Cross(segment.direction, e2);
  const float det = Dot(e1, p);
  if (std::fabs(det) < kParallelDeterminant) return;
  const Vector3 s = segment.start - p0;
  const float u = Dot(s, p) / det;
  if (u < 0.0f || u > 1.0f) return;
  const float w = Dot(segment.direction, Cross(s, e1)) / det;
  if (w < 0.0f || u + w > 1.0f) return;
  const Vector3 n = Cross(e1, e2);
  const float plane = Dot(n, p0);
  const float ds = Dot(n, segment.start) - plane;
  const float de = Dot(n, segment.end) - plane;
  // From behind, the segment ends on the front side.
  if (one_sided && de >= 0.0f) return;
  const float t = ds / (ds - de);
  const bool earlier_tie = t == best.t && best.geometry == geometry && k < best.first_index;
  if (!(t > 0.0f && (t < best.t || earlier_tie))) return;
  best = {t, geometry, static_cast<uint32_t>(k), {i0, i1, i2}, p0, e1, e2};
}

// Every triangle of one geometry against the segment, in order.
void TraceTriangles(const Segment& segment, std::span<const uint16_t> indices,
                    std::span<const MeshPosition> positions, bool one_sided, int32_t geometry,
                    TriangleHit& best) {
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    TraceTriangle(segment, indices, positions, one_sided, geometry, k, best);
  }
}

// The triangles of one geometry that `tree` says the segment may reach.
void TraceTree(const TriangleBvh& tree, const Segment& segment, std::span<const uint16_t> indices,
               std::span<const MeshPosition> positions, bool one_sided, int32_t geometry,
               TriangleHit& best) {
  tree.Walk(segment.start, segment.end, best.t, [&](uint32_t k) {
    TraceTriangle(segment, indices, positions, one_sided, geometry, k, best);
    return best.t;
  });
}

// Whether the segment can meet the box: not when both ends lie beyond one face, nor when the start
// lies outside and the segment enters through no face.
bool SegmentMayMeetBox(const Segment& segment, const Aabb& box) {
  const uint32_t start_code = GetBoxRegionCode(segment.start, box.min, box.max);
  const uint32_t end_code = GetBoxRegionCode(segment.end, box.min, box.max);
  if ((start_code & end_code) != 0) return false;
  return start_code == 0 ||
         IntersectSegmentAabbFaces(segment.start, segment.end, box.min, box.max, start_code);
}

Material* MaterialOf(const VObjectComponentData* data, uint32_t slot) {
  return data != nullptr ? data->GetMaterial(slot) : nullptr;
}

}  // namespace

MeshTraceSource TraceSourceOf(const VObjectComponent* component) {
  MeshTraceSource source;
  if (component == nullptr) return source;
  source.data = component->GetComponentData();
  source.lod = component->GetLODState(1);
  if (const auto* animated = ItemCast<MeshObjectAnimatedComponent>(component)) {
    source.bone_transforms = animated->GetBoneTransforms();
  }
  return source;
}

void ToTraceLineResult(const MeshTraceHit& hit, const Vector3& start, const Vector3& end,
                       TraceLineResult& out) {
  out.fraction = hit.fraction;
  out.normal = hit.plane.normal;
  if (Dot(out.normal, end - start) > 0.0f) out.normal = out.normal * -1.0f;
  out.surface = nullptr;
  out.geometry = hit.geometry;
  out.triangle = hit.triangle;
}

bool MeshObject::CanTrace() const {
  if (lods_.empty()) return false;
  const MeshLOD& lod = *lods_[0];
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    if (lod.GetGeom(g).indices.size() >= 3) return true;
  }
  return false;
}

bool MeshObject::TraceLine(const MeshTraceSource& source, const Vector3& start, const Vector3& end,
                           MeshTraceHit& hit) const {
  const uint32_t lod_index = FindLoadedLOD(source.lod == 255 ? 0 : source.lod);
  if (lod_index == kNoLoadedLOD) return false;
  MeshLOD& lod = *lods_[lod_index];
  if (!lod.TryLockData()) return false;

  const Segment segment = ToModelSpace(source, start, end);
  const VObjectComponentData* own = GetDefaultComponentData();
  const VObjectComponentData* data = source.data != nullptr ? source.data : own;

  // Posed positions of skinned geometries, and their bone matrices, sized for the largest.
  size_t skinned_vertices = 0, skinned_bones = 0;
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    const MeshGeometry& geom = lod.GetGeom(g);
    if (!geom.skinned) continue;
    skinned_vertices = std::max<size_t>(skinned_vertices, geom.vertex_count);
    skinned_bones = std::max(skinned_bones, geom.skin_bones.size());
  }
  std::vector<MeshPosition> posed(skinned_vertices);
  std::vector<BoneMatrix> bones(skinned_bones);

  TriangleHit best;
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    const MeshGeometry& geom = lod.GetGeom(g);
    if (geom.kept_index >= 0) continue;  // only geometries that stand for themselves
    const uint32_t slot = geom.material_usage;
    Material* material = MaterialOf(data, slot);
    if (material == nullptr) material = MaterialOf(own, slot);
    if (material != nullptr && material->GetClass() != nullptr &&
        material->GetClass()->DeclinesTraces()) {
      continue;
    }
    const bool one_sided = material != nullptr && (material->GetFlags() & kOneSidedTraceFlag) != 0;
    const MeshGeometry& arrays = lod.DataOf(g);
    std::span<const MeshPosition> positions;
    if (geom.skinned) {
      // A geometry that cannot be posed is left out rather than traced in a stale pose.
      if (!ComputeSkinningTransforms(geom, source.bone_transforms, bones)) continue;
      const uint32_t written = ComputeSkinnedPositions(lod, g, bones, posed);
      if (written == 0) continue;
      positions = std::span<const MeshPosition>(posed.data(), written);
    } else {
      // Run-time meshes move their vertices without their boxes: only files' boxes are trusted.
      if ((flags_ & kMeshFlagCustom) == 0 && !SegmentMayMeetBox(segment, geom.bounds)) continue;
      positions = std::span<const MeshPosition>(
          arrays.positions.data(), std::min<size_t>(arrays.positions.size(), geom.vertex_count));
    }
    const size_t index_count =
        std::min<size_t>(size_t{geom.triangle_count} * 3, arrays.indices.size());
    const std::span<const uint16_t> indices(arrays.indices.data(), index_count);
    if (geom.skinned || source.every_triangle) {
      // Posed positions differ per trace: a tree would cost as much as the triangles.
      TraceTriangles(segment, indices, positions, one_sided, static_cast<int32_t>(g), best);
    } else {
      const std::shared_ptr<const TriangleBvh> tree = lod.TraceTree(g, indices, positions);
      if (tree != nullptr) {
        TraceTree(*tree, segment, indices, positions, one_sided, static_cast<int32_t>(g), best);
      } else {
        TraceTriangles(segment, indices, positions, one_sided, static_cast<int32_t>(g), best);
      }
    }
  }
  lod.UnlockData();
  if (best.geometry < 0) return false;

  const MeshGeometry& geom = lod.GetGeom(static_cast<uint32_t>(best.geometry));
  const uint32_t slot = geom.material_usage;
  hit.fraction = best.t;
  hit.reserved = 0;
  hit.mesh_material = MaterialOf(own, slot);
  hit.material = MaterialOf(data, slot);
  if (hit.material == nullptr) hit.material = hit.mesh_material;
  hit.material_flags = hit.material != nullptr ? hit.material->GetFlags() : 0;
  hit.surface = hit.material != nullptr ? hit.material->GetSurfaceProperties() : nullptr;
  hit.triangle = static_cast<int32_t>(best.first_index / 3);
  hit.geometry = best.geometry;
  std::copy(std::begin(best.vertices), std::end(best.vertices), hit.vertices);
  Vector3 normal = Cross(best.e1, best.e2);
  normal.Normalize();
  const Plane model_plane{normal, Dot(normal, best.p0)};
  if (source.world != nullptr) {
    source.world->TransformPlane(model_plane, hit.plane);
  } else {
    hit.plane = model_plane;
  }
  hit.position = start + (end - start) * best.t;
  return true;
}

bool MeshObject::TraceLine(const Entity* entity, const Vector3& start, const Vector3& end,
                           TraceLineResult& result) const {
  const EntityVisual* visual = entity != nullptr ? entity->GetVisualComponent() : nullptr;
  const auto* component = ItemCast<VObjectComponent>(visual);
  MeshTraceSource source = component != nullptr && component->GetObject() == this
                               ? TraceSourceOf(component)
                               : MeshTraceSource{};
  MeshTraceHit hit;
  if (!TraceLine(source, start, end, hit)) return false;
  ToTraceLineResult(hit, start, end, result);
  return true;
}

}  // namespace tsr
