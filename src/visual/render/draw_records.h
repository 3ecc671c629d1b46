#pragma once
// The records a draw list item points at: the geometry draw record (what to draw: buffers,
// ranges, material) and the instance record (where: the transform relative to the camera, the
// component, the fade mask and the bone palette). Both live in the view's per-frame chunks, so
// the pointers an item holds are good until the view's next frame.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class GpuBuffer;
class Material;
class EntityVisual;

// Draw record kinds.
inline constexpr uint16_t kDrawIndexedTriangles = 4;

struct GeometryDrawRecord {
  uint16_t kind = kDrawIndexedTriangles;
  uint8_t strides[2] = {0, 0};
  // What stream 0 holds beyond position and UV set 0: the geometry's attribute flags (0x02
  // normal, 0x20 colour) and 0x10 for the skin words.
  uint32_t vertex_format = 0;
  const GpuBuffer* index_buffer = nullptr;
  const GpuBuffer* vertex_buffers[2] = {nullptr, nullptr};
  uint32_t stream_offsets[2] = {0, 0};
  // A decal record's alpha; 0 in the records of meshes.
  float decal_alpha = 0.0f;
  // First index of the geometry in the index buffer.
  uint32_t index_start = 0;
  uint32_t vertex_count = 0;
  uint32_t triangle_count = 0;
  Material* material = nullptr;
  // Written as 0.0 when a morphed stream replaced the geometry's vertices.
  float morph_value = 0.0f;
  // The geometry's first bone within its LOD's palette slice (running sum of the geometries'
  // skin bone counts), and how many it uses.
  uint16_t first_skin_bone = 0;
  uint8_t skin_bone_count = 0;
  uint8_t max_influences = 0;
  uint64_t reserved2 = 0;
  // UV ranges of sets 0 and 1: minima {u0, v0, u1, v1}, then maxima.
  float uv_min[4] = {0, 0, 0, 0};
  float uv_max[4] = {0, 0, 0, 0};
};
static_assert(sizeof(GeometryDrawRecord) == 112);
// What a per-instance copy takes over before its UV ranges.
inline constexpr size_t kDrawRecordHeadBytes = 80;

struct InstanceDrawRecord {
  // The entity transform with its position relative to the camera.
  Matrix34 transform;
  uint64_t reserved0 = 0;
  // The visual component drawn (a visual object's component).
  const EntityVisual* component = nullptr;
  int32_t minus_one = -1;
  uint32_t mask24 = 0xFFFFFF;
  uint16_t one = 1;
  // Which cross-faded LOD this instance shows (inverted for the second LOD).
  uint8_t fade_mask = 0;
  // Bit 5 picks which of the two further passes may draw the instance; pass_extra must be set
  // for the second.
  uint8_t pass_bits = 0x40;
  uint8_t pass_extra = 0;
  uint8_t reserved1[3] = {0, 0, 0};
  // One Matrix34 per skin bone of the drawn LOD, or null.
  const Matrix34* bone_palette = nullptr;
  uint64_t reserved2 = 0;
};
static_assert(sizeof(InstanceDrawRecord) == 96);

// One entry of a draw list: the word is the sort key shifted up by 16 with the low bits
// holding an item count (1, or the instance count of a batched item).
struct DrawItem {
  const GeometryDrawRecord* record = nullptr;
  const InstanceDrawRecord* instance = nullptr;
  uint64_t word = 0;

  uint64_t Key() const { return word >> 16; }
  uint32_t Count() const { return static_cast<uint32_t>(word & 0xFFFF); }
};
static_assert(sizeof(DrawItem) == 24);

}  // namespace tsr
