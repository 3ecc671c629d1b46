/*
 * Turns the CPU arrays of a LOD into an index buffer and a vertex buffer, then frees the arrays
 * that are no longer needed. Upload holds the LOD's data and its upload lock while it makes the
 * missing buffers, indices first. The vertex buffer holds stream 0 of the geometries, then stream
 * 1. VertexStreamBytes sizes the scratch memory that FillVertexStream fills, so both must skip the
 * same geometries and agree on vertex counts and strides. Arrays are released last, because the
 * stream writers read them.
 */
#include "visual/objects/mesh/draw/mesh_upload.h"

#include <bit>
#include <cstring>
#include <memory>
#include <span>

#include "platform/render.h"
#include "system/resources/resource_name.h"
#include "system/threads/spin_lock.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/draw/gpu_vertex_packing.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

// Scratch up to these sizes lives on the stack; larger uploads take it from the heap.
constexpr size_t kStackIndices = 0x10000;
// In bytes, 256 KiB, while the limit above counts 16-bit indices and so stands for 128 KiB.
constexpr size_t kStackVertexBytes = 0x40000;

// Room for `count` elements: the inline array when it is large enough, else a heap block
// (malloc's blocks are 16-byte aligned, which is all the streams need).
template <class T, size_t kInline>
class Scratch {
 public:
  // The heap block is left uninitialised, as is the inline array, so a caller must write elements
  // before it reads them.
  explicit Scratch(size_t count) {
    if (count > kInline) heap_.reset(new T[count]);
  }
  T* data() { return heap_ != nullptr ? heap_.get() : inline_; }

 private:
  // Part of the object even when the heap block is used, so each Scratch costs its full inline
  // size of stack.
  alignas(16) T inline_[kInline];
  std::unique_ptr<T[]> heap_;
};

bool HasTwoUVSets(const MeshGeometry& geom) {
  return geom.uv_set_count >= 2;
}

// Render vertices the geometry can write: none when its arrays do not cover its counts (a
// geometry whose copies are gone, or one without render vertices).
uint32_t WritableVertexCount(const MeshGeometry& geom) {
  const uint8_t f = geom.attribute_flags;
  const size_t positions = geom.vertex_count;
  const uint32_t words = geom.render_vertex_words;
  // Word 0 of a render vertex is its position index, words 1 and 2 are the frame of UV set 0, and
  // words 3 and 4 that of set 1. Hence at least three words, or five with two sets.
  const bool covered = words >= (HasTwoUVSets(geom) ? 5u : 3u) &&
                       geom.render_vertices.size() >= size_t{geom.render_vertex_count} * words &&
                       geom.positions.size() >= positions &&
                       ((f & kXobNormals) == 0 || geom.packed_normals.size() >= positions) &&
                       ((f & kXobColours) == 0 || geom.colours.size() >= positions) &&
                       geom.uvs.size() >= positions * geom.uv_set_count;
  // All or nothing: a single short array makes the count 0, and the geometry then takes no room in
  // either stream.
  return covered ? geom.render_vertex_count : 0;
}

template <class T>
void Put(uint8_t*& out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  out += sizeof value;
}

// The attributes are template parameters, so the loop does not test them for each vertex. The
// bytes written per vertex must equal `stream0` of GetVertexStreamSizes, and the order must match
// WriteMorphedVertex, which writes the same layout.
template <bool kNormals, bool kColours, bool kSkinned>
uint8_t* WriteStream0(const MeshGeometry& geom, uint32_t count, uint8_t* dst) {
  const uint32_t* vertex = geom.render_vertices.data();
  const uint32_t words = geom.render_vertex_words;
  const uint32_t uv_stride = geom.uv_set_count;
  const MeshSkinWeight* records = geom.skin_weights.data();
  const auto record_count = static_cast<uint32_t>(geom.skin_weights.size());
  for (uint32_t v = 0; v < count; ++v, vertex += words) {
    const uint32_t p = vertex[0];
    const MeshPosition& position = geom.positions[p];
    std::memcpy(dst, &position, 12);
    dst += 12;
    if constexpr (kNormals) Put(dst, GpuPackVector(geom.packed_normals[p]));
    if constexpr (kColours) Put(dst, geom.colours[p]);
    if (uv_stride != 0) {
      std::memcpy(dst, &geom.uvs[size_t{p} * uv_stride], 4);
    } else {
      std::memset(dst, 0, 4);
    }
    dst += 4;
    if constexpr (kSkinned) {
      // A run-time mesh's record index is whatever was written: one past the records weighs
      // nothing rather than reading beyond them.
      const auto record = std::bit_cast<uint32_t>(position.w);
      if (record < record_count) {
        Put(dst, PackSkinWeights(records[record]));
        std::memcpy(dst, records[record].bones, 4);
        dst += 4;
      } else {
        std::memset(dst, 0, 8);
        dst += 8;
      }
    }
  }
  return dst;
}

using Stream0Writer = uint8_t* (*)(const MeshGeometry&, uint32_t, uint8_t*);

// Indexed by normals | colours << 1 | skinned << 2.
constexpr Stream0Writer kStream0Writers[8] = {
    WriteStream0<false, false, false>, WriteStream0<true, false, false>,
    WriteStream0<false, true, false>,  WriteStream0<true, true, false>,
    WriteStream0<false, false, true>,  WriteStream0<true, false, true>,
    WriteStream0<false, true, true>,   WriteStream0<true, true, true>,
};

// Writes 8 bytes per vertex with fewer than two UV sets, and 4 + 16 = 20 with two or more. Sets
// after the second are not written.
uint8_t* WriteStream1(const MeshGeometry& geom, uint32_t count, uint8_t* dst) {
  const uint32_t* vertex = geom.render_vertices.data();
  const uint32_t words = geom.render_vertex_words;
  if (!HasTwoUVSets(geom)) {
    for (uint32_t v = 0; v < count; ++v, vertex += words) {
      Put(dst, GpuPackVector(vertex[2]));
      Put(dst, GpuPackVector(vertex[1]));
    }
    return dst;
  }
  const uint32_t uv_stride = geom.uv_set_count;
  for (uint32_t v = 0; v < count; ++v, vertex += words) {
    // The added 1 picks UV set 1: with two sets, position 3 reads element 7.
    std::memcpy(dst, &geom.uvs[size_t{vertex[0]} * uv_stride + 1], 4);
    dst += 4;
    for (uint32_t word : {2u, 1u, 4u, 3u}) Put(dst, GpuPackVector(vertex[word]));
  }
  return dst;
}

// Returns `dst` unchanged when there is nothing to write, so the next geometry starts at the same
// place.
uint8_t* WriteGeometryStream(const MeshGeometry& geom, uint8_t* dst, uint32_t stream) {
  const uint32_t count = WritableVertexCount(geom);
  if (count == 0) return dst;
  if (stream != 0)
    return GetVertexStreamSizes(geom).stream1 != 0 ? WriteStream1(geom, count, dst) : dst;
  const uint8_t f = geom.attribute_flags;
  // Normals with skinning but no colours give 1 | 4 = 5, the entry WriteStream0<true, false,
  // true>. The bits must stay in step with the table's order.
  const uint32_t writer =
      ((f & kXobNormals) != 0 ? 1 : 0) | ((f & kXobColours) != 0 ? 2 : 0) | (geom.skinned ? 4 : 0);
  return kStream0Writers[writer](geom, count, dst);
}

const char* DebugNameOf(const MeshLOD& lod) {
  const MeshObject* mesh = lod.GetMesh();
  return mesh != nullptr ? ResourceName::GetPath(mesh->GetName()).c_str() : "";
}

bool MakeIndexBuffer(MeshLOD& lod, Renderer& renderer) {
  const uint32_t total = lod.indexTotal;
  Scratch<uint16_t, kStackIndices> scratch(total);
  uint16_t* indices = scratch.data();
  // Ranges no geometry fills (a damaged layout) are drawn as nothing rather than as garbage.
  std::memset(indices, 0, size_t{total} * sizeof(uint16_t));
  for (const MeshGeometry& geom : lod.Geoms()) {
    if (geom.share_source >= 0) continue;
    const MeshArray<uint16_t>& source =
        (geom.flags & kGeomBuiltAtRunTime) != 0 ? geom.indices : geom.vertex_indices;
    const size_t count = size_t{geom.triangle_count} * 3;
    // The start is compared with the total first, so the subtraction cannot wrap. With a total of
    // 300 and a start of 290, a count of 12 exceeds the 10 left and the geometry is skipped.
    if (source.size() < count || geom.index_start > total || count > total - geom.index_start) {
      continue;
    }
    std::memcpy(indices + geom.index_start, source.data(), count * sizeof(uint16_t));
  }
  lod.indexBuffer = renderer.CreateIndexBuffer(kIndexBufferKind, sizeof(uint16_t), total, indices,
                                               DebugNameOf(lod));
  return lod.indexBuffer != nullptr;
}

bool MakeVertexBuffer(MeshLOD& lod, Renderer& renderer) {
  const uint64_t size = VertexStreamBytes(lod, 0) + VertexStreamBytes(lod, 1);
  // The buffer size and the stored stream offsets are 32-bit, so a larger sum is refused before it
  // could be cut short.
  if (size > UINT32_MAX) return false;
  Scratch<uint8_t, kStackVertexBytes> scratch(size);
  uint8_t* base = scratch.data();
  uint8_t* end = FillVertexStream(lod, base, base, 0);
  // Stream 1 goes on where stream 0 ended, but its offsets are still measured from `base`, the
  // start of the one shared buffer.
  end = FillVertexStream(lod, end, base, 1);
  lod.vertexBuffer = renderer.CreateVertexBuffer(
      kVertexBufferKind, static_cast<uint32_t>(end - base), 1, base, DebugNameOf(lod));
  return lod.vertexBuffer != nullptr;
}

}  // namespace

VertexStreamSizes GetVertexStreamSizes(const MeshGeometry& geom) {
  const uint8_t f = geom.attribute_flags;
  VertexStreamSizes sizes;
  // The fixed 16 bytes are the position and one UV pair, which is written as zeros when the
  // geometry has no UVs.
  sizes.stream0 = 16 + ((f & kXobNormals) != 0 ? 4 : 0) + ((f & kXobColours) != 0 ? 4 : 0) +
                  (geom.skinned ? 8 : 0);
  // The flag's own bit value serves as a byte count. It matches the 8 bytes WriteStream1 writes
  // for one frame only if that flag is 8; a second UV set adds 4 for the UV and 8 for its frame.
  sizes.stream1 = (f & kXobRenderVertices) + (HasTwoUVSets(geom) ? 12 : 0);
  return sizes;
}

uint64_t VertexStreamBytes(const MeshLOD& lod, uint32_t stream) {
  uint64_t bytes = 0;
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    const MeshGeometry& geom = lod.GetGeom(g);
    if (geom.share_source >= 0) continue;
    const VertexStreamSizes sizes = GetVertexStreamSizes(geom);
    // Widened to 64 bits before the multiplication, so MakeVertexBuffer sees the true size when it
    // compares with the 32-bit limit.
    bytes += uint64_t{WritableVertexCount(geom)} * (stream == 0 ? sizes.stream0 : sizes.stream1);
  }
  return bytes;
}

uint8_t* FillVertexStream(MeshLOD& lod, uint8_t* dst, const uint8_t* base, uint32_t stream) {
  std::vector<MeshGeometry>& geoms = lod.Geoms();
  for (MeshGeometry& geom : geoms) {
    if (geom.share_source >= 0) {
      const auto source = static_cast<size_t>(geom.share_source);
      // The copied offset is the one set earlier in this pass, so a source must stand before the
      // geometries that share it. A source index past the list gives 0.
      geom.stream_offsets[stream] =
          source < geoms.size() ? geoms[source].stream_offsets[stream] : 0;
      continue;
    }
    geom.stream_offsets[stream] = static_cast<uint32_t>(dst - base);
    dst = WriteGeometryStream(geom, dst, stream);
  }
  return dst;
}

bool Upload(MeshLOD& lod) {
  Renderer* renderer = GetRenderer();
  if (renderer == nullptr || !lod.TryLockData()) return false;
  bool made = true;
  {
    // The buffers are tested under this lock, so a second thread that waited here finds them made
    // and does not create them again.
    SpinLockGuard guard(lod.UploadLock());
    if (lod.indexBuffer == nullptr) made = MakeIndexBuffer(lod, *renderer);
    const MeshObject* mesh = lod.GetMesh();
    const bool dynamic = mesh != nullptr && (mesh->GetFlags() & kMeshFlagDynamicVertexes) != 0;
    // Skipped when the index buffer failed. A later call tries again, and makes only what is still
    // missing.
    if (made && !dynamic && lod.vertexBuffer == nullptr) {
      made = MakeVertexBuffer(lod, *renderer);
      if (made) {
        for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
          // The new buffer holds the current render vertices, so the mark for changed ones is
          // cleared. Arrays are released only after success, which leaves a failed upload its data
          // for the next attempt.
          lod.Geoms()[g].flags &= static_cast<uint16_t>(~kGeomRenderVerticesChanged);
          ReleaseCPUCopies(lod, g);
        }
      }
    }
  }
  lod.UnlockData();
  return made;
}

void ReleaseCPUCopies(MeshLOD& lod, uint32_t g) {
  if (g >= lod.GetGeomCount()) return;
  MeshGeometry& geom = lod.Geoms()[g];
  const MeshObject* mesh = lod.GetMesh();
  // A LOD without a mesh is treated as custom, so it keeps its arrays.
  const uint32_t mesh_flags = mesh != nullptr ? mesh->GetFlags() : kMeshFlagCustom;
  if ((geom.flags & (kGeomCpuCopiesReleased | kGeomBuiltAtRunTime)) != 0 ||
      (mesh_flags & (kMeshFlagCustom | kMeshFlagDynamicVertexes)) != 0) {
    return;
  }
  // Set before the sharing test, so geometries that share are marked as well and later calls
  // return early.
  geom.flags |= kGeomCpuCopiesReleased;
  // A geometry that shares another's arrays holds none of its own to drop.
  if (geom.share_source >= 0) return;
  const Renderer* renderer = GetRenderer();
  const bool keep = renderer != nullptr && renderer->KeepsCpuData();
  // LOD 0 keeps `indices` and `positions` even when the renderer does not ask for CPU data.
  const bool drop_triangles = !keep && lod.GetIndex() != 0;
  if (drop_triangles) FreeMeshArray(geom.indices);
  // A morphed geometry keeps its positions, normals, colours, UVs and render vertices, because
  // HasMorphInputs requires them at each morphed draw.
  if (geom.morph_refs.empty()) {
    if (drop_triangles) FreeMeshArray(geom.positions);
    if (!keep) FreeMeshArray(geom.packed_normals);
    // Colours go even when the renderer keeps CPU data; normals, UVs and render vertices then
    // stay.
    FreeMeshArray(geom.colours);
    if (keep) return;
    FreeMeshArray(geom.uvs);
    FreeMeshArray(geom.render_vertices);
  } else if (keep) {
    return;
  }
  // MakeIndexBuffer has already copied these into the index buffer.
  FreeMeshArray(geom.vertex_indices);
}

// Works from flags and counts, not from array sizes, so it gives the full size even after arrays
// were freed. With 100 positions, normals and one UV set it adds 1600 + 400 + 400 bytes to the 12
// per triangle.
uint64_t GeometryDataSize(const MeshGeometry& geom) {
  const uint8_t f = geom.attribute_flags;
  const uint64_t positions = geom.vertex_count;
  uint64_t size = 12ull * geom.triangle_count;
  if (f & kXobPositions) size += 16 * positions;
  if (f & kXobNormals) size += 4 * positions;
  if (f & kXobColours) size += 4 * positions;
  if (f & kXobUVs) size += 4ull * geom.uv_set_count * positions;
  if (f & kXobRenderVertices) {
    // Three or five 4-byte words per render vertex, the same widths WritableVertexCount asks for.
    size += uint64_t{geom.uv_set_count < 2 ? 12u : 20u} * geom.render_vertex_count;
  }
  if (f & kXobSkinned) size += 16ull * geom.skin_weight_count;
  for (const MeshMorphRef& ref : geom.morph_refs) size += 20ull * ref.delta_count;
  return size;
}

// Geometries that share another's arrays count too, unlike in VertexStreamBytes.
uint32_t LodTriangleCount(const MeshLOD& lod) {
  uint32_t triangles = 0;
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) triangles += lod.GetGeom(g).triangle_count;
  return triangles;
}

}  // namespace tsr
