/*
 * Turns a projector's volume into decals on the geometries of a mesh's LOD 0. BuildDecalGeometry
 * locks the LOD's arrays, gathers the inputs in one DecalPass and walks the geometries, making the
 * cheap rejections first. BuildRigid then reads the stored positions, while BuildSkinned reads
 * positions posed with the animated component's bones; both choose triangles through
 * ForEachFacingTriangle. AttachToGeometry files each decal and links it under the first, which the
 * pass returns. Positions are tested against the projector without a world transform, so the
 * projector has to be given in the mesh's space.
 */
#include "visual/objects/mesh/mesh_decal_pass.h"

#include <algorithm>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_pool.h"
#include "visual/decals/decal_world_record.h"
#include "visual/decals/geometry/decal_clipper.h"
#include "visual/decals/geometry/decal_geometry.h"
#include "visual/decals/geometry/decal_projector.h"
#include "visual/materials/material.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {
namespace {

// Outcode bits of a point against a box: below and above per axis.
constexpr uint32_t kBelowX = 0x1, kBelowY = 0x2, kBelowZ = 0x4;
constexpr uint32_t kAboveX = 0x10, kAboveY = 0x20, kAboveZ = 0x40;
constexpr uint32_t kAllOutcodes = 0x77;

// A point above the box in x and below it in z gets 0x10 | 0x04 = 0x14; a point inside or exactly
// on a face gets 0. The highest code is 0x77, so codes fit the bytes they are stored in.
uint32_t Outcode(const MeshPosition& p, const Aabb& box) {
  return (p.x < box.min.x ? kBelowX : 0) | (p.x > box.max.x ? kAboveX : 0) |
         (p.y < box.min.y ? kBelowY : 0) | (p.y > box.max.y ? kAboveY : 0) |
         (p.z < box.min.z ? kBelowZ : 0) | (p.z > box.max.z ? kAboveZ : 0);
}

// Boxes that only touch count as overlapping; a gap on one axis is enough to reject.
bool Overlaps(const Aabb& a, const Aabb& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

Vector3 PointOf(const MeshPosition& p) {
  return {p.x, p.y, p.z};
}

// What one pass reads and where its decals go.
struct DecalPass {
  const DecalProjector& projector;
  Aabb box;
  WorldDecals& world;
  MeshObjectComponent& component;
  const MeshObjectAnimatedComponent* animated;
  const VObjectComponentData* data;
  Decal* first = nullptr;
};

// The material geometry `geom` is drawn with, or null when it takes no decals.
Material* DecalSurfaceMaterial(const DecalPass& pass, const MeshGeometry& geom) {
  Material* material = pass.data != nullptr ? pass.data->GetMaterial(geom.material_usage) : nullptr;
  if (material == nullptr || (material->GetFlags() & kMaterialNoDecals) != 0 ||
      !material->HasTechnique()) {
    return nullptr;
  }
  return material;
}

bool IsPartVisible(const DecalPass& pass, const MeshGeometry& geom) {
  // Returning early for higher part numbers also keeps the shift below at 63 or less.
  if (geom.part_index > kLastHideablePart) return true;
  return pass.animated == nullptr ||
         (pass.animated->GetPartVisibilityMask() >> geom.part_index & 1) != 0;
}

// The triangles of the geometry that lie in the box and face the projection, as vertex indices
// into `positions`; `clip` says whether a triangle reaches out of the box. False when every
// vertex lies beyond one face of the box (nothing to do).
template <class Add>
bool ForEachFacingTriangle(const DecalPass& pass, std::span<const MeshPosition> positions,
                           std::span<const uint16_t> indices, Add&& add) {
  // One code per vertex is worked out up front, because neighbouring triangles share vertices and
  // would otherwise repeat the six comparisons.
  std::vector<uint8_t> outcodes(positions.size());
  uint32_t common = kAllOutcodes;
  for (size_t v = 0; v < positions.size(); ++v) {
    outcodes[v] = static_cast<uint8_t>(Outcode(positions[v], pass.box));
    common &= outcodes[v];
  }
  // A bit survives the AND only if every vertex has it: with all of them above max.x, 0x10
  // remains. With no vertices at all, `common` keeps its starting value and the answer is false
  // too.
  if (common != 0) return false;
  // One or two indices left over after the last whole triangle are ignored.
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    const uint16_t triangle[3] = {indices[k], indices[k + 1], indices[k + 2]};
    // Triangles written at run time may name any vertex.
    if (triangle[0] >= positions.size() || triangle[1] >= positions.size() ||
        triangle[2] >= positions.size()) {
      continue;
    }
    const uint32_t o0 = outcodes[triangle[0]], o1 = outcodes[triangle[1]],
                   o2 = outcodes[triangle[2]];
    // Codes 0x10, 0x01 and 0x00 AND to 0, so the triangle may cross the box and is kept; their OR
    // is 0x11, so it is passed on with `clip` set. An OR of 0 means all three corners are inside.
    if ((o0 & o1 & o2) != 0) continue;
    const Vector3 p0 = PointOf(positions[triangle[0]]);
    const Vector3 p1 = PointOf(positions[triangle[1]]);
    const Vector3 p2 = PointOf(positions[triangle[2]]);
    Vector3 normal = Cross(p2 - p0, p1 - p0);
    normal.Normalize();
    // Written as a negated >= so that a NaN from a triangle without area is rejected as well; a
    // plain < would let it through.
    if (!(Dot(normal, pass.projector.direction) >= kDecalFacingThreshold)) continue;
    add(triangle, (o0 | o1 | o2) != 0);
  }
  // True says only that the whole geometry could not be ruled out; `add` may never have been
  // called.
  return true;
}

// Attaches a decal made for geometry `g`: the first of the pass stands for the others.
void AttachToGeometry(DecalPass& pass, Decal* decal, uint32_t g) {
  if (pass.component.GetDecalListCount() == 0) pass.component.MakeDecalLists();
  // List g + 1 belongs to geometry g. If the component has no such list, the decal goes back to
  // the pool instead of being left without an owner.
  if (g + 1 >= pass.component.GetDecalListCount()) {
    ReleaseDecalToPool(decal);
    return;
  }
  if (pass.first == nullptr) {
    pass.first = decal;
  } else {
    AddChild(pass.first, decal);
  }
  AttachDecal(pass.world, decal, pass.component.GetDecalListSlot(g + 1), kMeshMaxDecals,
              kMeshMaxTriangles);
}

// The builder is shared by the whole pass to reuse its storage, so it is emptied first; otherwise
// polygons of the previous geometry would end up in this decal.
Decal* BuildRigid(const DecalPass& pass, std::span<const MeshPosition> positions,
                  std::span<const uint16_t> indices, DecalBuilder& builder) {
  builder.Clear();
  const bool touched =
      ForEachFacingTriangle(pass, positions, indices, [&](const uint16_t(&t)[3], bool clip) {
        const Vector3 triangle[3] = {PointOf(positions[t[0]]), PointOf(positions[t[1]]),
                                     PointOf(positions[t[2]])};
        ClipAndAddPolygon(builder, pass.projector, triangle, clip);
      });
  return touched ? BuildStaticDecal(builder, pass.projector) : nullptr;
}

// Triangles are chosen by their posed positions but kept as vertex indices, so `kept` still names
// the mesh's own vertices.
Decal* BuildSkinned(const DecalPass& pass, std::span<const MeshPosition> positions,
                    std::span<const uint16_t> indices) {
  std::vector<uint16_t> kept;
  const bool touched =
      ForEachFacingTriangle(pass, positions, indices, [&](const uint16_t(&t)[3], bool clip) {
        AddTriangleIfInside(kept, pass.projector, positions, t, clip);
      });
  return touched ? BuildDynamicDecal(kept, pass.projector, positions) : nullptr;
}

}  // namespace

// Null does not always mean that nothing was hit: a geometry whose similar decal was refreshed
// adds no new decal to the result.
Decal* MeshObject::BuildDecalGeometry(const DecalProjector& projector,
                                      MeshObjectComponent& component) {
  // The component's decal lists are counted by the geometries of the mesh it shows.
  if (!HasValidPlaneCount(projector) || lods_.empty() || projector.owner == nullptr ||
      component.GetMeshObject() != this) {
    return nullptr;
  }
  DecalWorldRecord* record = GetDecalWorldRecord(projector.owner->GetWorld());
  if (record == nullptr) return nullptr;
  MeshLOD& lod = *lods_[0];
  // Held while the arrays are read, so that they are not released under the pass.
  if (!lod.TryLockData()) return nullptr;

  const VObjectComponentData* data = component.GetComponentData();
  DecalPass pass{projector,
                 ProjectorBounds(projector),
                 record->decals,
                 component,
                 ItemCast<MeshObjectAnimatedComponent>(&component),
                 data != nullptr ? data : GetDefaultComponentData()};
  // Run-time meshes move their vertices without their boxes: only files' boxes are trusted.
  const bool trust_bounds = (flags_ & kMeshFlagCustom) == 0;
  DecalBuilder builder;
  std::vector<MeshPosition> posed;
  std::vector<BoneMatrix> bones;

  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    const MeshGeometry& geom = lod.GetGeom(g);
    // Geometries that borrow another's arrays are left out, so DataOf(g) below answers the
    // geometry itself.
    if (geom.share_source != -1 || DecalSurfaceMaterial(pass, geom) == nullptr) continue;
    const MeshGeometry& arrays = lod.DataOf(g);
    // The stated count is capped by what the array holds: 12 triangles want 36 indices, but an
    // array of 30 gives 30.
    const std::span<const uint16_t> indices(
        arrays.indices.data(),
        std::min<size_t>(size_t{geom.triangle_count} * 3, arrays.indices.size()));
    Decal* decal = nullptr;
    if (geom.skin_bones.empty()) {
      if (trust_bounds && !Overlaps(geom.bounds, pass.box)) continue;
      // Unless the projector asks for its decal to be kept, a similar one already in this
      // geometry's list is refreshed and no second one is stacked on it.
      if ((projector.flags & kDecalKept) == 0 &&
          RefreshSimilarDecal(pass.world, component.GetDecalList(g + 1), projector.material,
                              projector.center, projector.size, projector.lifetime)) {
        continue;
      }
      const std::span<const MeshPosition> positions(
          arrays.positions.data(), std::min<size_t>(arrays.positions.size(), geom.vertex_count));
      decal = BuildRigid(pass, positions, indices, builder);
    } else {
      if (pass.animated == nullptr || !IsPartVisible(pass, geom) ||
          geom.triangle_count > kMaxDecalSkinnedTriangles) {
        continue;
      }
      bones.resize(geom.skin_bones.size());
      if (!ComputeSkinningTransforms(geom, pass.animated->GetBoneTransforms(), bones)) continue;
      // With a single bone one matrix moves the whole geometry, so its box can be moved the same
      // way and tested before any vertex is posed. With several bones no single matrix fits the
      // box.
      if (geom.skin_bones.size() == 1 && trust_bounds) {
        Aabb posed_bounds;
        Aabb::TransformByRowMatrix(bones[0].rows, geom.bounds, posed_bounds);
        if (!Overlaps(posed_bounds, pass.box)) continue;
      }
      posed.resize(geom.vertex_count);
      const uint32_t written = ComputeSkinnedPositions(lod, g, bones, posed);
      if (written == 0) continue;
      // Only the first `written` positions hold a pose. Triangles that name later vertices drop
      // out in the range check of ForEachFacingTriangle.
      decal = BuildSkinned(pass, std::span<const MeshPosition>(posed.data(), written), indices);
    }
    if (decal != nullptr) AttachToGeometry(pass, decal, g);
  }
  // Every path through the loop ends here, since it uses only `continue`; a return inside it would
  // leave the data locked and never releasable.
  lod.UnlockData();
  return pass.first;
}

}  // namespace tsr
