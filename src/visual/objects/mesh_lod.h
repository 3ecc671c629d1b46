#pragma once
// MeshLOD: one level of detail of a mesh, CPU side: its geometries (vertex positions, UV sets,
// 16-bit indices, normals and tangents) and the count of locks open on its data.
//
//   {
//     MeshLock<MeshPosition> positions = lod.LockPositions(g);
//     for (MeshPosition& p : positions.data()) ...
//   }  // unlocked here
//   lod.RecomputeNormals(g);

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

// A vertex position record (w is padding, kept 1).
struct MeshPosition {
  float x;
  float y;
  float z;
  float w;
};
static_assert(sizeof(MeshPosition) == 16);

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

struct MeshGeometry {
  uint32_t vertex_count = 0;
  uint32_t index_count = 0;
  uint32_t triangle_count = 0;
  uint32_t uv_set_count = 1;
  // Kept in 8 bits: slot numbers repeat after 256.
  uint8_t material_slot = 0;
  MeshUVRange uv_range{0, 0, 1, 1};
  std::vector<MeshPosition> positions;
  // Interleaved: set s of vertex i is element i * uv_set_count + s.
  std::vector<MeshUV> uvs;
  std::vector<uint16_t> indices;
  std::vector<Vector3> normals;
  // Unit tangent in x, y, z; w is the handedness of the bitangent (1 or -1).
  std::vector<Vector4> tangents;
};

class MeshLOD;

// A counted lock on part of a LOD's data; the count drops when the lock goes.
template <class T>
class MeshLock {
 public:
  MeshLock(MeshLOD* lod, std::span<T> data);
  ~MeshLock();
  MeshLock(MeshLock&& other) noexcept
      : lod_(std::exchange(other.lod_, nullptr)), data_(other.data_) {}
  MeshLock(const MeshLock&) = delete;
  MeshLock& operator=(const MeshLock&) = delete;
  MeshLock& operator=(MeshLock&&) = delete;

  // Empty when the request named nothing that exists.
  std::span<T> data() const { return data_; }

 private:
  MeshLOD* lod_;
  std::span<T> data_;
};

class MeshLOD {
 public:
  explicit MeshLOD(uint32_t geom_count) : geoms_(geom_count) {}

  uint32_t GetGeomCount() const { return static_cast<uint32_t>(geoms_.size()); }
  // Nonzero once a geometry's storage was made (InitGeom); the update paths need it.
  uint32_t GetGeometryDataWord() const { return geometry_data_; }
  bool HasGeometryData() const { return geometry_data_ != 0; }

  // Makes geometry g's storage: zeroed positions (w 1), UVs, indices, normals and tangents;
  // the triangle count is index_count / 3. Ignored for g past the end.
  void InitGeom(uint32_t g, uint32_t vertex_count, uint32_t index_count, uint32_t material_slot,
                const MeshUVRange& uv_range);

  // 0 for g past the end.
  uint32_t GetGeomTriangleCount(uint32_t g) const;
  uint32_t GetGeomVertexCount(uint32_t g) const;
  uint32_t GetGeomUVSetCount(uint32_t g) const;
  // Geometry g; g must be below GetGeomCount().
  const MeshGeometry& GetGeom(uint32_t g) const { return geoms_[g]; }

  // Each lock counts on the LOD until it goes. Past the end the data is empty.
  MeshLock<MeshPosition> LockPositions(uint32_t g);
  // From set `set` of the first vertex on: the set's pair of vertex i is element
  // i * GetGeomUVSetCount(g).
  MeshLock<MeshUV> LockUVs(uint32_t g, uint32_t set);
  // Indices first .. first + count - 1, cut at the geometry's index count.
  MeshLock<uint16_t> LockIndices(uint32_t g, uint32_t first, uint32_t count);
  int32_t GetLockCount() const { return lock_count_; }

  // Area-weighted vertex normals from the triangles; triangles naming a vertex the geometry
  // does not have are left out, and a vertex no triangle reaches gets +Y.
  void RecomputeNormals(uint32_t g);
  // Tangents along +U from the triangles' UVs, made orthogonal to the normals; where the UVs
  // give no direction, any unit vector at right angles to the normal.
  void RecomputeTangents(uint32_t g);

 private:
  template <class T>
  friend class MeshLock;

  void Lock() { ++lock_count_; }
  void Unlock() { --lock_count_; }

  std::vector<MeshGeometry> geoms_;
  uint32_t geometry_data_ = 0;
  int32_t lock_count_ = 0;
};

template <class T>
MeshLock<T>::MeshLock(MeshLOD* lod, std::span<T> data) : lod_(lod), data_(data) {
  lod_->Lock();
}

template <class T>
MeshLock<T>::~MeshLock() {
  if (lod_ != nullptr) lod_->Unlock();
}

}  // namespace tsr
