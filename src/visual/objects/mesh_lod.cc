/*
 * Sizes, hands out and frees the vertex, index and UV arrays of one LOD, and rebuilds normals and
 * tangents from its triangles. InitGeom gives a geometry its arrays, the Lock functions lend spans
 * of them, and the Recompute functions read them back after an edit. RecomputeTangents reads the
 * normals, so RecomputeNormals has to run before it when positions changed. The loaded flag and
 * the lock count together decide whether the arrays may be freed: TryLockData and
 * ReleaseGeometryData each write one and then read the other.
 */
#include "visual/objects/mesh_lod.h"

#include <algorithm>
#include <cmath>

#include "system/resources/resource_manager.h"
#include "visual/objects/mesh_object.h"

namespace tsr {
namespace {

Vector3 PositionOf(const MeshPosition& p) {
  return {p.x, p.y, p.z};
}

// The UV pair back in the geometry's UV range.
Vector2 UnpackUV(const MeshUV& uv, const MeshUVRange& range) {
  // Maps -32767..32767 to 0..1: a stored 0 becomes 32767 / 65534 = 0.5, which in a range of 0 to 4
  // unpacks to 2.
  const float u = (static_cast<float>(uv.u) + 32767.0f) / 65534.0f;
  const float v = (static_cast<float>(uv.v) + 32767.0f) / 65534.0f;
  return {range.min_u + u * (range.max_u - range.min_u),
          range.min_v + v * (range.max_v - range.min_v)};
}

// Calls body(a, b, c) for each triangle whose three indices name vertices of the geometry:
// the indices come from scripts and may name any vertex.
template <class Body>
void ForEachValidTriangle(const MeshGeometry& geom, Body body) {
  // Bounded by the array as well as the count, because triangle_count stays when the indices are
  // freed; the loop then runs zero times.
  const size_t count = std::min<size_t>(geom.triangle_count * size_t{3}, geom.indices.size());
  for (size_t k = 0; k + 2 < count; k += 3) {
    const uint32_t a = geom.indices[k];
    const uint32_t b = geom.indices[k + 1];
    const uint32_t c = geom.indices[k + 2];
    if (a < geom.vertex_count && b < geom.vertex_count && c < geom.vertex_count) body(a, b, c);
  }
}

}  // namespace

// Replaces whatever the geometry held, so spans from earlier locks must not be used afterwards.
// uv_set_count is read here, not set, and must already have its final value.
void MeshLOD::InitGeom(uint32_t g, uint32_t vertex_count, uint32_t index_count,
                       uint32_t material_slot, const MeshUVRange& uv_range) {
  if (g >= geoms_.size()) return;
  MeshGeometry& geom = geoms_[g];
  geom.vertex_count = vertex_count;
  geom.index_count = index_count;
  // Rounds down: 7 indices make 2 triangles, and the last index belongs to none.
  geom.triangle_count = index_count / 3;
  geom.material_slot = static_cast<uint8_t>(material_slot);
  geom.uv_range = uv_range;
  geom.positions.assign(vertex_count, MeshPosition{0, 0, 0, 1});
  geom.uvs.assign(size_t{vertex_count} * geom.uv_set_count, MeshUV{0, 0});
  // Until real indices are written, each triangle names vertex 0 three times and has no area.
  geom.indices.assign(index_count, 0);
  geom.normals.assign(vertex_count, Vector3{0, 1, 0});
  geom.tangents.assign(vertex_count, Vector4{1, 0, 0, 1});
  // Comes last, when the arrays have their full sizes.
  SetLoaded();
}

// Bytes in use by the same arrays that FreeLoadedArrays gives up; the unpacked normals and
// tangents are in neither.
uint64_t MeshGeometry::DataSize() const {
  uint64_t size = indices.size() * 2 + vertex_indices.size() * 2 +
                  positions.size() * sizeof(MeshPosition) + packed_normals.size() * 4 +
                  colours.size() * 4 + uvs.size() * sizeof(MeshUV) + render_vertices.size() * 4 +
                  skin_weights.size() * sizeof(MeshSkinWeight);
  for (const MeshMorphRef& ref : morph_refs) size += ref.deltas.size() * sizeof(MeshMorphDelta);
  return size;
}

// The counts are left alone, so a nonzero vertex_count does not prove that positions are present.
void MeshGeometry::FreeLoadedArrays() {
  FreeMeshArray(indices);
  FreeMeshArray(vertex_indices);
  FreeMeshArray(positions);
  FreeMeshArray(packed_normals);
  FreeMeshArray(colours);
  FreeMeshArray(uvs);
  FreeMeshArray(render_vertices);
  FreeMeshArray(skin_weights);
  for (MeshMorphRef& ref : morph_refs) FreeMeshArray(ref.deltas);
}

MeshLOD::~MeshLOD() {
  Clear();
}

// Follows share_source one step only; a negative or out-of-range source means the geometry's own
// data. g itself is not checked.
const MeshGeometry& MeshLOD::DataOf(uint32_t g) const {
  const MeshGeometry& geom = geoms_[g];
  if (geom.share_source >= 0 && static_cast<size_t>(geom.share_source) < geoms_.size()) {
    return geoms_[geom.share_source];
  }
  return geom;
}

// On true the count stays raised and the caller must lower it when done; on false it is already
// back where it was.
bool MeshLOD::TryLockData() {
  // Raise first, then look: ReleaseGeometryData clears loaded first, then looks at the count,
  // so one of the two always sees the other.
  lock_count_.fetch_add(1, std::memory_order_seq_cst);
  if (loaded_.load(std::memory_order_seq_cst) != 0) return true;
  lock_count_.fetch_sub(1, std::memory_order_seq_cst);
  return false;
}

bool MeshLOD::CanRelease() const {
  if (pendingLoad != nullptr || !IsLoaded() || GetLockCount() > 0) return false;
  // A LOD last used in frame 10 is still held in frame 11 (difference 1) and may go from frame 12
  // on.
  return static_cast<uint32_t>(GetGlobalFrameNumber() - lastUseFrame) > 1;
}

// LOD 2 gives 2 while the mesh has more than one LOD loaded, otherwise 27.
uint32_t MeshLOD::GetReleasePriority() const {
  const bool others = mesh_ != nullptr && mesh_->CountLoadedLODs() > 1;
  return others ? index_ : index_ + 25u;
}

uint64_t MeshLOD::MemorySize() const {
  return IsLoaded() ? dataSize : 0;
}

uint64_t MeshLOD::Release() {
  // Read before the release, since MemorySize is 0 once the LOD is no longer loaded.
  const uint64_t size = MemorySize();
  // Not loaded or still locked: the buffers stay too, and 0 bytes are reported.
  if (!ReleaseGeometryData()) return 0;
  DropBuffers();
  return size;
}

void MeshLOD::DropBuffers() {
  SpinLockGuard guard(upload_lock_);
  indexBuffer.reset();
  vertexBuffer.reset();
}

bool MeshLOD::ReleaseGeometryData() {
  SpinLockGuard guard(lod_lock_);
  if (loaded_.load(std::memory_order_seq_cst) == 0) return false;
  loaded_.store(0, std::memory_order_seq_cst);
  // A reader may have locked since CanRelease was asked: its arrays stay.
  if (lock_count_.load(std::memory_order_seq_cst) > 0) {
    // Undoes the clearing above, so the LOD counts as loaded again with its arrays untouched.
    loaded_.store(1, std::memory_order_seq_cst);
    return false;
  }
  for (MeshGeometry& geom : geoms_) {
    // A geometry with a source is skipped; the source's arrays go in the source's own turn.
    if (geom.share_source < 0) geom.FreeLoadedArrays();
  }
  return true;
}

// No lock may be open here: the result of ReleaseGeometryData is ignored, and geoms_.clear() drops
// the arrays even if it refused.
void MeshLOD::Clear() {
  // The job waits for a running read before it goes; it holds the model, so this is never
  // the model's last reference.
  if (pendingLoad != nullptr) delete pendingLoad;
  ReleaseGeometryData();
  DropBuffers();
  geoms_.clear();
  bone_boxes_.clear();
  bone_list_.clear();
  dataSize = 0;
  // The handle is the model's own.
  fileHandle = kNoFileHandle;
}

const ResourceName& MeshLOD::GetResourceName() const {
  return mesh_ != nullptr ? mesh_->GetName() : ResourceRef::GetResourceName();
}

uint32_t MeshLOD::GetGeomTriangleCount(uint32_t g) const {
  return g < geoms_.size() ? geoms_[g].triangle_count : 0;
}

uint32_t MeshLOD::GetGeomVertexCount(uint32_t g) const {
  return g < geoms_.size() ? geoms_[g].vertex_count : 0;
}

uint32_t MeshLOD::GetGeomUVSetCount(uint32_t g) const {
  return g < geoms_.size() ? geoms_[g].uv_set_count : 0;
}

MeshLock<MeshPosition> MeshLOD::LockPositions(uint32_t g) {
  if (g >= geoms_.size()) return {this, {}};
  return {this, std::span<MeshPosition>(geoms_[g].positions)};
}

MeshLock<MeshUV> MeshLOD::LockUVs(uint32_t g, uint32_t set) {
  if (g >= geoms_.size() || set >= geoms_[g].uv_set_count) return {this, {}};
  return {this, std::span<MeshUV>(geoms_[g].uvs).subspan(set)};
}

MeshLock<uint16_t> MeshLOD::LockIndices(uint32_t g, uint32_t first, uint32_t count) {
  if (g >= geoms_.size()) return {this, {}};
  MeshArray<uint16_t>& indices = geoms_[g].indices;
  // Also keeps the subtraction below from wrapping. With 12 indices, first 9 and count 6 yield 3
  // elements.
  if (first >= indices.size()) return {this, {}};
  const size_t taken = std::min<size_t>(count, indices.size() - first);
  return {this, std::span<uint16_t>(indices).subspan(first, taken)};
}

// Adds each triangle's cross product to its three corners, then normalises the sums. Swapping two
// indices of a triangle flips its contribution.
void MeshLOD::RecomputeNormals(uint32_t g) {
  if (g >= geoms_.size()) return;
  MeshGeometry& geom = geoms_[g];
  std::vector<Vector3> sums(geom.vertex_count, Vector3{0, 0, 0});
  ForEachValidTriangle(geom, [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 pa = PositionOf(geom.positions[a]);
    // Twice the triangle's area in length: larger triangles weigh more.
    const Vector3 face =
        Cross(PositionOf(geom.positions[b]) - pa, PositionOf(geom.positions[c]) - pa);
    for (uint32_t v : {a, b, c}) sums[v] = sums[v] + face;
  });
  for (uint32_t v = 0; v < geom.vertex_count; ++v) {
    Vector3 n = sums[v];
    // Opposite faces can cancel out, and a sum that short has no usable direction.
    if (LengthSq(n) <= kSmallLengthSq) {
      n = {0, 1, 0};
    } else {
      n.Normalize();
    }
    geom.normals[v] = n;
  }
}

// Sums each triangle's U and V directions at its corners, then fits the result to the vertex
// normals, which must be current and of unit length.
void MeshLOD::RecomputeTangents(uint32_t g) {
  if (g >= geoms_.size()) return;
  MeshGeometry& geom = geoms_[g];
  std::vector<Vector3> tangents(geom.vertex_count, Vector3{0, 0, 0});
  std::vector<Vector3> bitangents(geom.vertex_count, Vector3{0, 0, 0});
  const uint32_t stride = geom.uv_set_count;
  ForEachValidTriangle(geom, [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 pa = PositionOf(geom.positions[a]);
    const Vector3 e1 = PositionOf(geom.positions[b]) - pa;
    const Vector3 e2 = PositionOf(geom.positions[c]) - pa;
    // Element a * stride is the pair of UV set 0, the only set used: with 2 sets, vertex 3 is at
    // element 6.
    const Vector2 ta = UnpackUV(geom.uvs[size_t{a} * stride], geom.uv_range);
    const Vector2 tb = UnpackUV(geom.uvs[size_t{b} * stride], geom.uv_range);
    const Vector2 tc = UnpackUV(geom.uvs[size_t{c} * stride], geom.uv_range);
    const float du1 = tb.x - ta.x, dv1 = tb.y - ta.y;
    const float du2 = tc.x - ta.x, dv2 = tc.y - ta.y;
    const float det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) <= 1e-12f) return;  // the UVs do not span the triangle
    const float r = 1.0f / det;
    // Solves e1 = t * du1 + bt * dv1 and e2 = t * du2 + bt * dv2. With UV steps (1, 0) and (0, 1),
    // det is 1, t is e1 and bt is e2.
    const Vector3 t = (e1 * dv2 - e2 * dv1) * r;
    const Vector3 bt = (e2 * du1 - e1 * du2) * r;
    for (uint32_t v : {a, b, c}) {
      tangents[v] = tangents[v] + t;
      bitangents[v] = bitangents[v] + bt;
    }
  });
  for (uint32_t v = 0; v < geom.vertex_count; ++v) {
    const Vector3& n = geom.normals[v];
    // Removes the part along the normal: n (0, 1, 0) and a sum of (3, 1, 0) leave (3, 0, 0).
    Vector3 t = tangents[v] - n * Dot(n, tangents[v]);
    if (LengthSq(t) <= 1e-12f) Vector3::Perpendicular(n, t);
    t.Normalize();
    // Mirrored UVs turn the summed bitangent against Cross(n, t) and give -1; a zero dot product
    // counts as 1.
    const float w = Dot(Cross(n, t), bitangents[v]) < 0.0f ? -1.0f : 1.0f;
    geom.tangents[v] = {t.x, t.y, t.z, w};
  }
}

}  // namespace tsr
