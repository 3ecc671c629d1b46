/*
 * Draws a decal on a skinned mesh by giving each decal vertex the position and skin data of the
 * mesh vertex it names, so that it deforms with the mesh. DrawSkinnedDecal first drops decals that
 * are faded out or empty. It then reuses or renews the decal's indices in the static pool and
 * writes its vertices afresh into the transient pool through WriteVertices. Last it queues a copy
 * of the mesh's draw record that points at the decal's buffers and material.
 */
#include "visual/objects/mesh/draw/skinned_decal_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/numbers/saturating_cast.h"
#include "system/math/transform_math.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_drawing.h"
#include "visual/materials/material.h"
#include "visual/objects/mesh/draw/gpu_vertex_packing.h"
#include "visual/objects/mesh/mesh_lod.h"
#include "visual/render/decal_renderer.h"
#include "visual/render/draw_lists.h"
#include "visual/render/draw_records.h"
#include "visual/render/render_view.h"

namespace tsr {
namespace {

// Stream 0 holds a normal, a colour and skin words.
constexpr uint32_t kSkinnedDecalFormat = 0x02 | 0x20 | 0x10;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Keeps the distance positive when the camera is inside the decal's radius.
constexpr float kMinDistance = 0.01f;
constexpr float kMinAlpha = 0.0001f;
constexpr float kUvLimit = 32767.0f;

template <class T>
uint8_t* AppendBytes(uint8_t* out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

// Maps [low, high] onto the signed 16-bit range.
struct UvQuantiser {
  float scale;
  float offset;

  // For a range of 0 to 2 the scale and the offset are both 32767, so 0 maps to -32767, 1 to 0 and
  // 2 to 32767. An empty or reversed range gets scale 0, which avoids the division and sends
  // finite coordinates to -32767.
  UvQuantiser(float low, float high) {
    const float span = high - low;
    scale = span > 0.0f ? 2.0f * kUvLimit / span : 0.0f;
    offset = low * scale + kUvLimit;
  }
  int16_t operator()(float t) const {
    // NaN passes the clamp and rounds to 0.
    return SaturatingRound<int16_t>(std::clamp(t * scale - offset, -kUvLimit, kUvLimit));
  }
};

// The decal's vertices: stream 0 {position, first axis, white, UV, skin weights, bone bytes}
// for all of them, then stream 1 {third axis, second axis}.
bool WriteVertices(const DynamicDecal& decal, const MeshGeometry& geometry, uint8_t* out) {
  const uint32_t count = decal.vertices.Count();
  // One frame serves the whole decal, so its axes are packed once and repeated in each vertex.
  const uint32_t first_axis = PackDecalVector(decal.frame.right);
  const uint32_t second_axis = PackDecalVector(decal.frame.up);
  const uint32_t third_axis = PackDecalVector(decal.frame.forward);
  const UvQuantiser u(decal.uv_rect.min_u, decal.uv_rect.max_u);
  const UvQuantiser v(decal.uv_rect.min_v, decal.uv_rect.max_v);
  const auto records = static_cast<uint32_t>(geometry.skin_weights.size());
  // Stream 1 begins right after the last stream-0 vertex; DrawSkinnedDecal computes the same place
  // for `stream_offsets[1]`.
  uint8_t* stream1 = out + size_t{count} * kSkinnedDecalStream0Bytes;
  for (uint32_t i = 0; i < count; ++i) {
    const DynamicDecalVertex& vertex = decal.vertices[i];
    // Stops with the range half written. The caller then gives up the draw, so the unfinished
    // vertices are not used.
    if (vertex.mesh_vertex >= geometry.positions.size()) return false;
    const MeshPosition& position = geometry.positions[vertex.mesh_vertex];
    out = AppendBytes(out, Vector3{position.x, position.y, position.z});
    out = AppendBytes(out, first_axis);
    out = AppendBytes(out, kWhite);
    out = AppendBytes(out, u(vertex.u));
    out = AppendBytes(out, v(vertex.v));
    // The bits of w are the index of the skin record. An index past the records gets zero weights
    // and bones, still 8 bytes, so the stride holds.
    const auto record = std::bit_cast<uint32_t>(position.w);
    if (record < records) {
      out = AppendBytes(out, PackSkinWeights(geometry.skin_weights[record]));
      std::memcpy(out, geometry.skin_weights[record].bones, 4);
      out += 4;
    } else {
      std::memset(out, 0, 8);
      out += 8;
    }
    stream1 = AppendBytes(stream1, third_axis);
    stream1 = AppendBytes(stream1, second_axis);
  }
  return true;
}

}  // namespace

// True only when a draw item was queued. The steps run from cheap tests to pool writes, and the
// draw record is taken last, so a refused decal uses up no record.
bool DrawSkinnedDecal(DynamicDecal& decal, RenderView& view,
                      const GeometryDrawRecord& geometry_record, const InstanceDrawRecord& instance,
                      const MeshGeometry& geometry, const Matrix34& world) {
  DecalRenderer* renderer = view.decal_renderer;
  Material* material = decal.material.Get();
  if (renderer == nullptr || material == nullptr) return false;
  // Measured to the surface of the decal's sphere: a centre 5 away with radius 2 gives 3.
  const float distance =
      std::max(std::sqrt(LengthSq(TransformPoint(world, decal.center) - view.camera_position)) -
                   decal.radius,
               kMinDistance);
  const float alpha = DistanceFade(view, kSkinnedDecalFadeRange, distance) * DecalLifeFade(decal);
  // Written as a negated comparison so that a NaN alpha is refused as well.
  if (!(alpha >= kMinAlpha)) return false;
  const float uv_scale = decal.uv_world_scale;
  material->RequestDetail(&uv_scale, 1, 1.0f, distance * distance, view.pixel_size_factor);

  const uint32_t index_count = decal.indices.Count();
  const uint32_t vertex_count = decal.vertices.Count();
  if (index_count < 3 || vertex_count == 0) return false;
  // The indices change only with the decal: they keep their static copy.
  GpuBufferPool& statics = renderer->StaticPool();
  GpuPoolHandle indices{decal.index_buffer.address, decal.index_buffer.offset,
                        decal.index_buffer.slot};
  // The handle is kept in the decal between draws. When the pool no longer holds that copy, the
  // indices are copied again and the new handle is stored.
  if (!statics.IsValid(indices)) {
    if (!statics.Copy(decal.indices.Data(), index_count * 2, indices)) return false;
    decal.index_buffer.address = indices.address;
    decal.index_buffer.offset = indices.offset;
    decal.index_buffer.slot = indices.slot;
  }
  GpuPoolHandle vertices;
  // The callback returns nothing to Fill, so this flag carries its result out. It stays false if
  // the callback never runs.
  bool written = false;
  const uint32_t bytes = vertex_count * (kSkinnedDecalStream0Bytes + kSkinnedDecalStream1Bytes);
  if (!renderer->TransientVertices().Fill(
          bytes, vertices, [&](uint8_t* out) { written = WriteVertices(decal, geometry, out); }) ||
      !written) {
    return false;
  }

  GeometryDrawRecord* record = view.AllocateDrawRecord();
  if (record == nullptr) return false;
  *record = geometry_record;
  // Fields not set below keep the values of the mesh's own record.
  record->kind = kDrawIndexedTriangles;
  record->strides[0] = kSkinnedDecalStream0Bytes;
  record->strides[1] = kSkinnedDecalStream1Bytes;
  record->vertex_format = kSkinnedDecalFormat;
  record->index_buffer = statics.Resolve(indices);
  // The pool's offset is in bytes and the record counts 16-bit indices, so byte offset 600 becomes
  // index 300.
  record->index_start = indices.offset / 2;
  const GpuBuffer* buffer = renderer->TransientVertices().Resolve(vertices);
  // Both streams lie in one buffer and differ only in their offsets.
  record->vertex_buffers[0] = buffer;
  record->vertex_buffers[1] = buffer;
  record->stream_offsets[0] = vertices.offset;
  record->stream_offsets[1] = vertices.offset + vertex_count * kSkinnedDecalStream0Bytes;
  record->vertex_count = vertex_count;
  record->triangle_count = index_count / 3;
  record->material = material;
  record->decal_alpha = alpha;
  // The vertices hold UVs scaled to this rectangle, so the record has to carry the same bounds
  // that WriteVertices used.
  record->uv_min[0] = decal.uv_rect.min_u;
  record->uv_min[1] = decal.uv_rect.min_v;
  record->uv_max[0] = decal.uv_rect.max_u;
  record->uv_max[1] = decal.uv_rect.max_v;
  PushDrawItem(view.Lists(), record, &instance, kDecalList,
               static_cast<uint64_t>(material->GetSortKey(0)), 0);
  return true;
}

}  // namespace tsr
