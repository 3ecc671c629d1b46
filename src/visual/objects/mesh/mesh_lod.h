#pragma once
// MeshLOD: one level of detail of a mesh, CPU side: its geometries (positions, UV sets, 16-bit
// triangles over the positions and over the render vertices, packed normals and tangent frames,
// skin weights and morph deltas), its bone boxes, the count of locks open on its data, and the
// GPU buffers its first draw makes (mesh_upload.h). A loaded model's LOD is its own
// ResourceRef: it is loaded on request (MeshObject::RequestLODs) and released again by the
// resource manager when nobody drew it for two frames and nobody holds a lock. A LOD built at
// run time gets its geometries from InitGeometry.
//
//   {
//     MeshLock<MeshPosition> positions = lod.LockPositions(g, 0, /*read_only=*/false);
//     for (MeshPosition& p : positions.data()) ...
//   }  // unlocked here; the geometry and the model know their bounds are out of date
//   RecomputeNormals(lod, g);

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/gpu_buffer.h"
#include "system/containers/default_init_allocator.h"
#include "system/math/math_types.h"
#include "system/resources/resource_ref.h"
#include "system/threads/spin_lock.h"
#include "visual/model/mesh_position.h"

namespace tsr {

// The arrays a model load fills: resize(n) allocates without zeroing, as the load writes every
// element at once. Give a value (assign(n, v), resize(n, v)) wherever the contents must start
// defined.
template <class T>
using MeshArray = std::vector<T, DefaultInitAllocator<T>>;

// Gives the array's memory back (clear() would keep it).
template <class T>
void FreeMeshArray(MeshArray<T>& array) {
  MeshArray<T>().swap(array);
}

// A UV pair quantised over the geometry's UV range: -32767 is its start, 32767 its end.
struct MeshUV {
  int16_t u;
  int16_t v;
};

struct MeshUVRange {
  float min_u;
  float min_v;
  float max_u;
  float max_v;
};

// Geometry flags.
inline constexpr uint16_t kGeomBoundsOutOfDate = 0x01;
inline constexpr uint16_t kGeomVertexDataChanged = 0x08;
inline constexpr uint16_t kGeomRenderVerticesChanged = 0x10;
inline constexpr uint16_t kGeomPositionTrianglesChanged = 0x20;
inline constexpr uint16_t kGeomVertexTrianglesChanged = 0x40;
// Built at run time: positionTriangles are the only triangles and the positions are the render
// vertices.
inline constexpr uint16_t kGeomBuiltAtRunTime = 0x80;
inline constexpr uint16_t kGeomOrientedBox = 0x100;
// The CPU copies the GPU buffers made redundant were released.
inline constexpr uint16_t kGeomCpuCopiesReleased = 0x200;
// The geometry draws an optional part of the model, hidden until shown.
inline constexpr uint16_t kGeomHiddenPart = 0x800;
inline constexpr uint16_t kGeomPassVariant = 0x1000;
inline constexpr uint16_t kGeomPassVariantOnly = 0x2000;
inline constexpr uint16_t kGeomPassVariantAlt = 0x4000;

// Four geometry-local bone numbers and three weights (the fourth is what is left).
struct MeshSkinWeight {
  uint8_t bones[4];
  float weights[3];
};
static_assert(sizeof(MeshSkinWeight) == 16);

struct MeshMorphDelta {
  uint32_t position;
  float delta[3];
  uint32_t kept;
};
static_assert(sizeof(MeshMorphDelta) == 20);

struct MeshMorphRef {
  uint32_t target = 0;
  uint32_t delta_count = 0;
  MeshArray<MeshMorphDelta> deltas;
};

struct MeshOrientedBox {
  Matrix33 axes;
  Vector3 centre;
  float value = 0.0f;
};

struct MeshBoneBox {
  Aabb box{{3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f},
           {-3.402823466e+38f, -3.402823466e+38f, -3.402823466e+38f}};
  int32_t kept = -1;
  int32_t bone = -1;
};

// The packed form of the zero vector (see XobPackVector): what normals and tangent frames of
// new run-time geometry start as.
inline constexpr uint32_t kPackedZeroVector = 0x7FEFFDFF;
// Positions a geometry may have: triangles name them with 16-bit indices.
inline constexpr uint32_t kMaxGeometryVertices = 65535;

struct MeshGeometry {
  // Positions (the position count).
  uint32_t vertex_count = 0;
  uint32_t index_count = 0;
  uint32_t triangle_count = 0;
  uint32_t uv_set_count = 1;
  // Kept in 8 bits: slot numbers repeat after 256.
  uint8_t material_slot = 0;
  MeshUVRange uv_range{0, 0, 1, 1};
  MeshArray<MeshPosition> positions;
  // Interleaved: set s of vertex i is element i * uv_set_count + s.
  MeshArray<MeshUV> uvs;
  // Triangles over the positions.
  MeshArray<uint16_t> indices;

  // What a loaded model adds. A geometry that shares (share_source >= 0) has no arrays of its
  // own: MeshLOD::DataOf gives the source's.
  bool skinned = false;
  uint8_t attribute_flags = 0;
  uint16_t flags = 0;
  uint8_t material_usage = 0;
  uint8_t part_index = 0;
  int16_t kept_index = -1;
  int32_t material_index = -1;
  uint32_t render_vertex_count = 0;
  uint32_t skin_weight_count = 0;
  int16_t share_source = -1;
  uint32_t index_start = 0;
  uint32_t vertex_offset = 0;
  // Byte offsets of the geometry's elements in vertex stream 0 and stream 1.
  uint32_t stream_offsets[2] = {0, 0};
  uint32_t skin_bone_count = 0;
  uint8_t max_influences = 0;
  std::vector<uint16_t> skin_bones;
  Aabb bounds{{0, 0, 0}, {0, 0, 0}};
  MeshUVRange uv_ranges[2] = {{0, 0, 1, 1}, {0, 0, 1, 1}};
  float uv_scales[2] = {0, 0};
  std::unique_ptr<MeshOrientedBox> oriented_box;
  std::vector<MeshMorphRef> morph_refs;
  // Triangles over the render vertices (`indices` are over the positions).
  MeshArray<uint16_t> vertex_indices;
  MeshArray<uint32_t> packed_normals;
  MeshArray<uint32_t> colours;
  // render_vertex_words words per render vertex: the position index, then the packed frame of
  // UV set 0 (and of set 1 with five words).
  MeshArray<uint32_t> render_vertices;
  uint32_t render_vertex_words = 3;
  MeshArray<MeshSkinWeight> skin_weights;

  // Bytes of the CPU arrays (what a release gives back).
  uint64_t DataSize() const;
  // Frees the arrays that a load fills.
  void FreeLoadedArrays();
};

class MeshLOD;
class MeshObject;
class TriangleBvh;

// Block kinds of a LOD's data.
inline constexpr uint8_t kLODBlockStored = 0;
inline constexpr uint8_t kLODBlockLz4 = 2;

// A counted lock on part of a LOD's data; the count drops when the lock goes.
template <class T>
class MeshLock {
 public:
  // Holds nothing and counts nothing.
  MeshLock() : lod_(nullptr) {}
  // Counts on `lod` until it goes.
  MeshLock(MeshLOD* lod, std::span<T> data);
  ~MeshLock();
  MeshLock(MeshLock&& other) noexcept
      : lod_(std::exchange(other.lod_, nullptr)), data_(other.data_) {}
  MeshLock(const MeshLock&) = delete;
  MeshLock& operator=(const MeshLock&) = delete;
  MeshLock& operator=(MeshLock&&) = delete;

  // Empty when the request named nothing that exists (and then nothing was counted).
  std::span<T> data() const { return data_; }
  explicit operator bool() const { return lod_ != nullptr; }

 private:
  MeshLOD* lod_;
  std::span<T> data_;
};

class MeshLOD : public ResourceRef {
 public:
  // A LOD of `mesh`: a loaded model's geometries come from the model file, a run-time mesh's
  // `geom_count` geometries from InitGeometry.
  MeshLOD(MeshObject* mesh, uint16_t index, uint32_t geom_count = 0)
      : geoms_(geom_count), mesh_(mesh), index_(index) {}
  // The file handle is the model's: it is not given back here.
  ~MeshLOD() override;

  uint32_t GetGeomCount() const { return static_cast<uint32_t>(geoms_.size()); }
  // Nonzero once the geometry data is present (a run-time LOD from its allocation, a loaded one
  // once its load finished); the update paths need it.
  uint32_t GetGeometryDataWord() const { return loaded_.load(std::memory_order_acquire); }
  bool HasGeometryData() const { return GetGeometryDataWord() != 0; }
  bool IsLoaded() const { return HasGeometryData(); }
  void SetLoaded() { loaded_.store(1, std::memory_order_release); }

  MeshObject* GetMesh() const { return mesh_; }
  void SetMesh(MeshObject* mesh) { mesh_ = mesh; }
  uint16_t GetIndex() const { return index_; }
  // The arrays geometry g reads: its source's when it shares them.
  const MeshGeometry& DataOf(uint32_t g) const;
  // Writable access may change positions or triangles: the trace trees go.
  MeshGeometry& GetGeomForLoad(uint32_t g) {
    DropTraceTrees();
    return geoms_[g];
  }
  std::vector<MeshGeometry>& Geoms() {
    DropTraceTrees();
    return geoms_;
  }
  // The trace tree of geometry g over exactly these arrays (what its trace reads), built on the
  // first ask after the geometry changed. Traces call it under a data lock.
  std::shared_ptr<const TriangleBvh> TraceTree(uint32_t g, std::span<const uint16_t> indices,
                                               std::span<const MeshPosition> positions) const;
  // Forgets every trace tree; the next trace of each geometry builds its tree again.
  void DropTraceTrees();
  std::vector<MeshBoneBox>& BoneBoxes() { return bone_boxes_; }
  const std::vector<MeshBoneBox>& GetBoneBoxes() const { return bone_boxes_; }
  // The bones a pose drawn at this LOD needs, parents before children; empty when it needs
  // them all. Model files give none: who builds a reduced skeleton for a LOD sets it.
  const std::vector<uint16_t>& GetBoneList() const { return bone_list_; }
  void SetBoneList(std::vector<uint16_t> bones) { bone_list_ = std::move(bones); }

  // Takes a read lock on the arrays when they are present: the data cannot be released until
  // UnlockData. False (nothing held) when the LOD is not loaded.
  bool TryLockData();
  void UnlockData() { lock_count_.fetch_sub(1, std::memory_order_acq_rel); }

  // A loaded LOD whose last use was neither this frame nor the one before, with no load pending
  // and no lock open; never one of a mesh built at run time.
  bool CanRelease() const;
  bool CanUnload() const override { return CanRelease(); }
  // The LOD index while the model has more than one LOD loaded, else index + 25: the last LOD
  // goes last.
  uint32_t GetReleasePriority() const;
  // dataSize when loaded, else 0.
  uint64_t MemorySize() const;
  uint64_t GetMemorySize() const override { return MemorySize(); }
  // Frees the geometry data and drops the GPU buffers; answers the bytes freed (0 when nothing
  // could be).
  uint64_t Release();
  void DropBuffers();
  uint64_t ReleaseData() override { return Release(); }
  // Frees the CPU arrays under the LOD lock, unless a lock is open; false when they stay.
  bool ReleaseGeometryData();
  // ReleaseGeometryData, then the geometries and bone boxes themselves, and the file identity.
  void Clear();
  const ResourceName& GetResourceName() const override;

  SpinLock& LodLock() { return lod_lock_; }
  // Guards making the GPU buffers (and the draw side's per-view records).
  SpinLock& UploadLock() { return upload_lock_; }
  // What a load adds on the arrays it fills: they are not released under it.
  void BeginLoad() { lock_count_.fetch_add(1, std::memory_order_acq_rel); }
  void EndLoad() { lock_count_.fetch_sub(1, std::memory_order_acq_rel); }

  uint32_t indexTotal = 0;
  uint32_t positionTotal = 0;
  uint32_t vertexBufferSize = 0;
  uint32_t skinBoneTotal = 0;
  uint8_t maxInfluences = 0;
  uint8_t blockKind = kLODBlockStored;
  uint64_t dataSize = 0;
  uint32_t dataPosition = 0;
  uint32_t storedSize = 0;
  uint32_t unpackedSize = 0;
  // Made by the first draw (Upload); dropped with the data.
  GpuBufferRef indexBuffer;
  GpuBufferRef vertexBuffer;

  // Makes run-time geometry g: zeroed positions, UVs and triangles, render vertices one to one
  // with the positions, zero normals and frames, and for a skinned geometry (both skin counts
  // set) zeroed skin weights over bones 0 .. skin_bone_count - 1. The LOD's index and vertex
  // buffer totals grow by the geometry's. `uv_range` null gives the default narrow range.
  // False, and nothing made, for g past the end, more than kMaxGeometryVertices vertices or
  // totals past 32 bits.
  bool InitGeometry(uint32_t g, uint32_t vertex_count, uint32_t index_count,
                    uint32_t skin_weight_count, uint32_t skin_bone_count, uint32_t material_usage,
                    const MeshUVRange* uv_range);

  // 0 for g past the end.
  uint32_t GetGeomTriangleCount(uint32_t g) const;
  uint32_t GetGeomVertexCount(uint32_t g) const;
  uint32_t GetGeomUVSetCount(uint32_t g) const;
  // Geometry g; g must be below GetGeomCount().
  const MeshGeometry& GetGeom(uint32_t g) const { return geoms_[g]; }

  // Locks on geometry g's arrays from element `first` on (a geometry that shares another's
  // arrays locks those). Each lock counts on the LOD until it goes; one on an array the geometry
  // does not have, or past its end, is empty and counts nothing. A lock that may write marks
  // what changed in the geometry's flags (positions also mark the model's bounds out of date).
  MeshLock<MeshPosition> LockPositions(uint32_t g, uint32_t first = 0, bool read_only = true);
  // Indices first .. first + count - 1, cut at the end of the triangles over the positions.
  MeshLock<uint16_t> LockIndices(uint32_t g, uint32_t first, uint32_t count, bool read_only = true);
  MeshLock<uint32_t> LockNormals(uint32_t g, uint32_t first = 0, bool read_only = true);
  MeshLock<MeshSkinWeight> LockSkinWeights(uint32_t g, uint32_t first = 0, bool read_only = true);
  // From vertex `vertex` on: the pairs of all UV sets of a vertex lie together.
  MeshLock<MeshUV> LockUVs(uint32_t g, uint32_t vertex = 0, bool read_only = true);
  // Triangles over the render vertices (a loaded geometry's), as LockIndices.
  MeshLock<uint16_t> LockVertexTriangles(uint32_t g, uint32_t first, uint32_t count,
                                         bool read_only = true);
  // The words of render vertices `first` on (render_vertex_words each).
  MeshLock<uint32_t> LockRenderVertices(uint32_t g, uint32_t first = 0, bool read_only = true);
  int32_t GetLockCount() const { return lock_count_.load(std::memory_order_acquire); }

 private:
  template <class T>
  friend class MeshLock;

  template <class T>
  MeshLock<T> LockArray(uint32_t g, MeshArray<T> MeshGeometry::*array, size_t first, size_t count,
                        bool read_only, uint16_t changes);
  void Lock() { lock_count_.fetch_add(1, std::memory_order_acq_rel); }
  void Unlock() { lock_count_.fetch_sub(1, std::memory_order_acq_rel); }

  std::vector<MeshGeometry> geoms_;
  std::vector<MeshBoneBox> bone_boxes_;
  std::vector<uint16_t> bone_list_;
  MeshObject* mesh_ = nullptr;
  uint16_t index_ = 0;
  SpinLock lod_lock_;
  SpinLock upload_lock_;
  std::atomic<int32_t> lock_count_{0};
  // A tree and the arrays it was built over: arrays that moved or resized need a new one.
  struct TraceTreeEntry {
    std::shared_ptr<const TriangleBvh> tree;
    const uint16_t* indices = nullptr;
    size_t index_count = 0;
    const MeshPosition* positions = nullptr;
    size_t position_count = 0;
  };
  mutable std::mutex trace_tree_mutex_;
  mutable std::vector<TraceTreeEntry> trace_trees_;
  std::atomic<uint32_t> loaded_{0};
};

template <class T>
MeshLock<T>::MeshLock(MeshLOD* lod, std::span<T> data) : lod_(lod), data_(data) {
  if (lod_ != nullptr) lod_->Lock();
}

template <class T>
MeshLock<T>::~MeshLock() {
  if (lod_ != nullptr) lod_->Unlock();
}

}  // namespace tsr
