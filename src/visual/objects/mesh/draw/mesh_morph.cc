// MeshObject::ApplyMorphTargets: a geometry's positions moved by the component's weighted morph
// targets, written as stream 0 of the static layout into the renderer's dynamic vertex pool, so
// that one reader serves static, dynamic and morphed vertices alike.

#include "visual/objects/mesh/draw/mesh_morph.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "visual/device/dynamic_geometry_pool.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/draw/gpu_vertex_packing.h"
#include "visual/objects/mesh/draw/mesh_upload.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/render/draw_records.h"
#include "visual/render/render_view.h"

namespace tsr {
namespace {

// Morphs of all threads share one pool write at a time.
std::mutex g_morph_lock;
// A running total that is read without the lock. Relaxed order is enough because no other data is
// published through it.
std::atomic<uint64_t> g_morphed_bytes{0};

// One target with a non-zero weight. `ref` points into the geometry's `morph_refs`, so an entry
// must not outlive that array or see it resized.
struct MorphTarget {
  const MeshMorphRef* ref;
  float weight;
};

// Copies byte by byte because `out` need not be aligned for T, and moves the caller's pointer past
// the value.
template <class T>
void Put(uint8_t*& out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  out += sizeof value;
}

// The arrays the stream-0 writer reads cover every index it will use.
bool HasMorphInputs(const MeshGeometry& geom, uint32_t count) {
  const size_t positions = geom.vertex_count;
  const uint8_t f = geom.attribute_flags;
  // Render vertices must cover the record's count. The other arrays are measured by position
  // count, because word 0 of a render vertex indexes them. Skin records are left out here, since
  // the writer bounds each record index itself.
  return geom.render_vertex_words != 0 &&
         geom.render_vertices.size() >= size_t{count} * geom.render_vertex_words &&
         geom.positions.size() >= positions &&
         ((f & kXobNormals) == 0 || geom.packed_normals.size() >= positions) &&
         ((f & kXobColours) == 0 || geom.colours.size() >= positions) &&
         geom.uvs.size() >= positions * geom.uv_set_count;
}

// Writes one stream-0 vertex. The caller has already checked `p` against the position count. With
// normals, colours and skinning it fills 12 + 4 + 4 + 4 + 8 = 32 bytes, which has to equal the
// stride from GetVertexStreamSizes.
void WriteMorphedVertex(const MeshGeometry& geom, const MeshPosition& moved, uint32_t p,
                        uint8_t* out) {
  const uint8_t f = geom.attribute_flags;
  // Twelve bytes take x, y and z and leave out w, which holds a record index and not a coordinate.
  std::memcpy(out, &moved, 12);
  out += 12;
  if ((f & kXobNormals) != 0) Put(out, GpuPackVector(geom.packed_normals[p]));
  if ((f & kXobColours) != 0) Put(out, geom.colours[p]);
  if (geom.uv_set_count != 0) {
    // The UV sets of a position lie side by side, so with two sets position 3 starts at element 6,
    // its set 0.
    std::memcpy(out, &geom.uvs[size_t{p} * geom.uv_set_count], 4);
  } else {
    std::memset(out, 0, 4);
  }
  out += 4;
  if (!geom.skinned) return;
  const auto record = std::bit_cast<uint32_t>(geom.positions[p].w);
  if (record < geom.skin_weights.size()) {
    Put(out, PackSkinWeights(geom.skin_weights[record]));
    std::memcpy(out, geom.skin_weights[record].bones, 4);
  } else {
    std::memset(out, 0, 8);
  }
}

}  // namespace

uint64_t GetMorphedVertexBytes() {
  return g_morphed_bytes.load(std::memory_order_relaxed);
}

// False means that no morphed vertices were written and the draw record is as the caller passed
// it. The record is changed only after the whole range is filled.
bool MeshObject::ApplyMorphTargets(const MeshObject& /*mesh*/, RenderView& view,
                                   GeometryDrawRecord& record, MeshLOD& lod, uint32_t g,
                                   const MeshObjectAnimatedComponent& component) {
  if (g >= lod.GetGeomCount()) return false;
  const MeshGeometry& geom = lod.DataOf(g);
  const std::span<const float> weights = component.GetMorphWeights();
  std::vector<MorphTarget> active;
  for (const MeshMorphRef& ref : geom.morph_refs) {
    // A target beyond the component's weights counts as weight zero, so a short weight list is
    // accepted.
    if (ref.target < weights.size() && weights[ref.target] != 0.0f) {
      active.push_back({&ref, weights[ref.target]});
    }
  }
  if (active.empty() || view.vertex_pool == nullptr) return false;
  const uint32_t count = record.vertex_count;
  const uint32_t stride = GetVertexStreamSizes(geom).stream0;
  if (count == 0 || !HasMorphInputs(geom, count)) return false;

  // Taken after the cheap refusals, so a geometry without active morphs never waits for another
  // thread.
  std::lock_guard<std::mutex> lock(g_morph_lock);
  GPURingBufferBase::Allocation range;
  const DynamicGeometryPool::Result got =
      view.vertex_pool->Allocate(kPoolAlwaysAllocate, count, stride, range);
  // No return follows until the pool's Unlock; one added in between would skip it.
  if (got.status != DynamicGeometryPool::Status::kWrite) return false;
  g_morphed_bytes.fetch_add(uint64_t{count} * stride, std::memory_order_relaxed);

  // The deltas go onto a copy, so the geometry keeps its base shape and morphs don't pile up from
  // draw to draw. Targets that move the same vertex add up: x = 1 with deltas 2 at weight 0.5 and
  // 4 at 0.25 gives 3.
  std::vector<MeshPosition> moved(geom.positions.begin(),
                                  geom.positions.begin() + geom.vertex_count);
  for (const MorphTarget& target : active) {
    const size_t deltas = std::min<size_t>(target.ref->delta_count, target.ref->deltas.size());
    for (size_t d = 0; d < deltas; ++d) {
      const MeshMorphDelta& delta = target.ref->deltas[d];
      // Deltas of meshes built at run time may name any vertex.
      if (delta.position >= moved.size()) continue;
      MeshPosition& p = moved[delta.position];
      p.x += delta.delta[0] * target.weight;
      p.y += delta.delta[1] * target.weight;
      p.z += delta.delta[2] * target.weight;
    }
  }
  uint8_t* out = got.pointer;
  const uint32_t* vertex = geom.render_vertices.data();
  for (uint32_t v = 0; v < count; ++v, vertex += geom.render_vertex_words, out += stride) {
    const uint32_t p = vertex[0];
    if (p >= moved.size()) {
      // The slot is zeroed and not skipped, so later vertices keep their places and the indices
      // still fit.
      std::memset(out, 0, stride);
      continue;
    }
    WriteMorphedVertex(geom, moved[p], p, out);
  }
  view.vertex_pool->Unlock();
  // Only stream 0 is redirected; the record's other stream stays as it was. The weights are
  // already in the written positions, so the morph value goes to zero.
  record.vertex_buffers[0] = range.buffer;
  record.stream_offsets[0] = static_cast<uint32_t>(range.offset);
  record.morph_value = 0.0f;
  return true;
}

}  // namespace tsr
