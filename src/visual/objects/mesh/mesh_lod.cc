/*
 * Holds the geometry arrays of one level of detail and governs who may read, change or free them.
 * InitGeometry lays out run-time geometries one after another in the shared index and vertex
 * totals. Readers raise a lock count through TryLockData, and ReleaseGeometryData gives up when it
 * finds one, so arrays are not freed under a reader that holds the lock. The Lock functions all go
 * through LockArray, which resolves shared arrays and, for writers, marks what changed. Trees for
 * tracing are built on demand and dropped whenever the arrays they were built from may change.
 */
#include "visual/objects/mesh/mesh_lod.h"

#include <algorithm>
#include <cstdint>

#include "system/resources/resource_manager.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/triangle_bvh.h"

namespace tsr {

// Everything that can fail is checked before the first change, so false leaves the LOD as it was.
// The geometry slot must already exist; this only fills it.
bool MeshLOD::InitGeometry(uint32_t g, uint32_t vertex_count, uint32_t index_count,
                           uint32_t skin_weight_count, uint32_t skin_bone_count,
                           uint32_t material_usage, const MeshUVRange* uv_range) {
  // Triangles name positions with 16-bit indices: more positions could not be reached.
  if (g >= geoms_.size() || vertex_count > kMaxGeometryVertices) return false;
  // Both counts are needed: bones without weights, or weights without bones, give a rigid geometry
  // of 28 bytes a vertex.
  const bool skinned = skin_bone_count != 0 && skin_weight_count != 0;
  const uint32_t vertex_bytes = skinned ? 36 : 28;
  // Summed in 64 bits so that an overflow is seen rather than wrapped. After a rigid geometry of
  // 100 vertices the next one starts at byte 2800, and 50 skinned vertices bring the total to
  // 4600.
  const uint64_t index_total = uint64_t{indexTotal} + index_count;
  const uint64_t vertex_total = vertexBufferSize + uint64_t{vertex_bytes} * vertex_count;
  if (index_total > UINT32_MAX || vertex_total > UINT32_MAX) return false;

  DropTraceTrees();
  MeshGeometry& geom = geoms_[g];
  geom.skinned = skinned;
  geom.index_start = indexTotal;
  geom.index_count = index_count;
  // Rounds down: 10 indices make 3 triangles.
  geom.triangle_count = index_count / 3;
  geom.vertex_count = vertex_count;
  geom.render_vertex_count = vertex_count;
  geom.uv_set_count = 1;
  geom.bounds = Aabb{{0, 0, 0}, {0, 0, 0}};
  geom.flags |= kGeomBuiltAtRunTime;
  geom.material_usage = static_cast<uint8_t>(material_usage);
  geom.material_slot = static_cast<uint8_t>(material_usage);
  geom.positions.assign(vertex_count, MeshPosition{0, 0, 0, 0});
  geom.uvs.assign(vertex_count, MeshUV{0, 0});
  geom.indices.assign(index_count, 0);
  geom.vertex_offset = vertexBufferSize;
  if (skinned) {
    geom.max_influences = 4;
    geom.skin_bone_count = skin_bone_count;
    skinBoneTotal += skin_bone_count;
    maxInfluences = 4;
    geom.skin_bones.resize(skin_bone_count);
    for (uint32_t bone = 0; bone < skin_bone_count; ++bone) {
      // Bones map one to one at first: entry n names bone n.
      geom.skin_bones[bone] = static_cast<uint16_t>(bone);
    }
    geom.skin_weight_count = skin_weight_count;
    geom.skin_weights.assign(skin_weight_count, MeshSkinWeight{{0, 0, 0, 0}, {0, 0, 0}});
    geom.attribute_flags = kXobPositions | kXobNormals | kXobUVs | kXobRenderVertices | kXobSkinned;
  } else {
    geom.attribute_flags = kXobPositions | kXobNormals | kXobUVs | kXobRenderVertices;
  }
  vertexBufferSize = static_cast<uint32_t>(vertex_total);
  geom.render_vertex_words = 3;
  geom.render_vertices.resize(size_t{vertex_count} * 3);
  for (uint32_t v = 0; v < vertex_count; ++v) {
    uint32_t* words = &geom.render_vertices[size_t{v} * 3];
    // Each render vertex starts out naming the position of the same number, which is why both
    // counts are equal here.
    words[0] = v;
    words[1] = kPackedZeroVector;
    words[2] = kPackedZeroVector;
  }
  geom.packed_normals.assign(vertex_count, kPackedZeroVector);
  // A range of 1/1024 around 0 when none is given.
  constexpr float kHalfWidth = 1.0f / 2048.0f;
  geom.uv_ranges[0] = uv_range != nullptr
                          ? *uv_range
                          : MeshUVRange{-kHalfWidth, -kHalfWidth, kHalfWidth, kHalfWidth};
  geom.uv_range = geom.uv_ranges[0];
  geom.uv_scales[0] = 1.0f;
  indexTotal = static_cast<uint32_t>(index_total);
  return true;
}

// Counts the same arrays that FreeLoadedArrays frees. Small tables such as `skin_bones` survive a
// release and are left out.
uint64_t MeshGeometry::DataSize() const {
  uint64_t size = indices.size() * 2 + vertex_indices.size() * 2 +
                  positions.size() * sizeof(MeshPosition) + packed_normals.size() * 4 +
                  colours.size() * 4 + uvs.size() * sizeof(MeshUV) + render_vertices.size() * 4 +
                  skin_weights.size() * sizeof(MeshSkinWeight);
  for (const MeshMorphRef& ref : morph_refs) size += ref.deltas.size() * sizeof(MeshMorphDelta);
  return size;
}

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

// Follows one step only: the source's own `share_source` is not looked at. `g` itself is not
// checked.
const MeshGeometry& MeshLOD::DataOf(uint32_t g) const {
  const MeshGeometry& geom = geoms_[g];
  if (geom.share_source >= 0 && static_cast<size_t>(geom.share_source) < geoms_.size()) {
    return geoms_[geom.share_source];
  }
  return geom;
}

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
  // A run-time mesh's data has no file to come back from.
  if (mesh_ != nullptr && (mesh_->GetFlags() & kMeshFlagCustom) != 0) return false;
  // Data used in frame 100 is kept through frame 101 and may go from frame 102 on.
  return static_cast<uint32_t>(GetGlobalFrameNumber() - lastUseFrame) > 1;
}

// LOD 2 answers 2 while another LOD is loaded, but 27 when it is the last one, which sets a
// model's only loaded LOD apart from the rest.
uint32_t MeshLOD::GetReleasePriority() const {
  const bool others = mesh_ != nullptr && mesh_->CountLoadedLODs() > 1;
  return others ? index_ : index_ + 25u;
}

uint64_t MeshLOD::MemorySize() const {
  return IsLoaded() ? dataSize : 0;
}

uint64_t MeshLOD::Release() {
  // Read first, because MemorySize answers 0 once the data is released. The buffers are dropped
  // only if the release went through.
  const uint64_t size = MemorySize();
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
  // Of two threads releasing at once, the second finds the flag cleared here and frees nothing.
  if (loaded_.load(std::memory_order_seq_cst) == 0) return false;
  loaded_.store(0, std::memory_order_seq_cst);
  // A reader may have locked since CanRelease was asked: its arrays stay.
  if (lock_count_.load(std::memory_order_seq_cst) > 0) {
    loaded_.store(1, std::memory_order_seq_cst);
    return false;
  }
  for (MeshGeometry& geom : geoms_) {
    // A geometry that shares has no arrays of its own to free; its source is freed on its own
    // turn.
    if (geom.share_source < 0) geom.FreeLoadedArrays();
  }
  DropTraceTrees();
  return true;
}

// The shared pointer lets a trace finish on its tree even if DropTraceTrees empties the table
// meanwhile.
std::shared_ptr<const TriangleBvh> MeshLOD::TraceTree(
    uint32_t g, std::span<const uint16_t> indices, std::span<const MeshPosition> positions) const {
  // Traces run on several threads at once: one builds, the others wait for its tree.
  std::lock_guard<std::mutex> guard(trace_tree_mutex_);
  if (trace_trees_.size() < geoms_.size()) trace_trees_.resize(geoms_.size());
  if (g >= trace_trees_.size()) return nullptr;
  TraceTreeEntry& entry = trace_trees_[g];
  // A tree is recognised by the addresses and sizes of its arrays, not by their contents. Whoever
  // changes or frees arrays must therefore call DropTraceTrees: an edit in place, or new data at
  // an old address, would look unchanged.
  if (entry.tree == nullptr || entry.indices != indices.data() ||
      entry.index_count != indices.size() || entry.positions != positions.data() ||
      entry.position_count != positions.size()) {
    auto tree = std::make_shared<TriangleBvh>();
    tree->Build(indices, positions);
    entry = {std::move(tree), indices.data(), indices.size(), positions.data(), positions.size()};
  }
  return entry.tree;
}

void MeshLOD::DropTraceTrees() {
  std::lock_guard<std::mutex> guard(trace_tree_mutex_);
  trace_trees_.clear();
}

void MeshLOD::Clear() {
  // The job waits for a running read before it goes; it holds the model, so this is never
  // the model's last reference.
  if (pendingLoad != nullptr) delete pendingLoad;
  ReleaseGeometryData();
  DropBuffers();
  geoms_.clear();
  DropTraceTrees();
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

template <class T>
MeshLock<T> MeshLOD::LockArray(uint32_t g, MeshArray<T> MeshGeometry::*array, size_t first,
                               size_t count, bool read_only, uint16_t changes) {
  // An unknown geometry, or a start at or past the end of the array, gives an empty lock. That
  // includes arrays that have been freed.
  if (g >= geoms_.size()) return {};
  MeshGeometry& geom = geoms_[g];
  const auto source = static_cast<size_t>(geom.share_source);
  MeshArray<T>& data =
      geom.share_source >= 0 && source < geoms_.size() ? geoms_[source].*array : geom.*array;
  if (first >= data.size()) return {};
  if (!read_only) {
    DropTraceTrees();
    geom.flags |= changes;
    if ((changes & kGeomBoundsOutOfDate) != 0 && mesh_ != nullptr) mesh_->MarkBoundsOutOfDate();
  }
  // Starting at 90 of 100 elements with a count of 20 gives 10. Because `first` is below the size,
  // the subtraction cannot wrap, and SIZE_MAX simply means up to the end.
  return {this, std::span<T>(data).subspan(first, std::min(count, data.size() - first))};
}

// Moving positions also outdates the bounds, and the render vertices where the geometry has them.
MeshLock<MeshPosition> MeshLOD::LockPositions(uint32_t g, uint32_t first, bool read_only) {
  uint16_t changes = kGeomVertexDataChanged | kGeomBoundsOutOfDate;
  if (g < geoms_.size() && (geoms_[g].attribute_flags & kXobRenderVertices) != 0) {
    changes |= kGeomRenderVerticesChanged;
  }
  return LockArray(g, &MeshGeometry::positions, first, SIZE_MAX, read_only, changes);
}

// `first` and `count` are in indices, not triangles: triangle 5 starts at 15.
MeshLock<uint16_t> MeshLOD::LockIndices(uint32_t g, uint32_t first, uint32_t count,
                                        bool read_only) {
  return LockArray(g, &MeshGeometry::indices, first, count, read_only,
                   kGeomPositionTrianglesChanged);
}

MeshLock<uint16_t> MeshLOD::LockVertexTriangles(uint32_t g, uint32_t first, uint32_t count,
                                                bool read_only) {
  return LockArray(g, &MeshGeometry::vertex_indices, first, count, read_only,
                   kGeomVertexTrianglesChanged);
}

MeshLock<uint32_t> MeshLOD::LockNormals(uint32_t g, uint32_t first, bool read_only) {
  return LockArray(g, &MeshGeometry::packed_normals, first, SIZE_MAX, read_only,
                   kGeomVertexDataChanged);
}

MeshLock<MeshSkinWeight> MeshLOD::LockSkinWeights(uint32_t g, uint32_t first, bool read_only) {
  return LockArray(g, &MeshGeometry::skin_weights, first, SIZE_MAX, read_only,
                   kGeomVertexDataChanged | kGeomRenderVerticesChanged);
}

MeshLock<MeshUV> MeshLOD::LockUVs(uint32_t g, uint32_t vertex, bool read_only) {
  // The UV sets of a vertex lie side by side, so with 2 sets vertex 10 starts at element 20. An
  // unknown geometry gives 0 here and is turned down by LockArray.
  const size_t sets = g < geoms_.size() ? geoms_[g].uv_set_count : 0;
  return LockArray(g, &MeshGeometry::uvs, size_t{vertex} * sets, SIZE_MAX, read_only,
                   kGeomVertexDataChanged);
}

MeshLock<uint32_t> MeshLOD::LockRenderVertices(uint32_t g, uint32_t first, bool read_only) {
  // `first` counts vertices while the array holds words: at 3 words each, vertex 10 starts at word
  // 30.
  const size_t words = g < geoms_.size() ? geoms_[g].render_vertex_words : 0;
  return LockArray(g, &MeshGeometry::render_vertices, size_t{first} * words, SIZE_MAX, read_only,
                   kGeomRenderVerticesChanged);
}

}  // namespace tsr
