/*
 * Rebuilds the world-space triangles of one draw record from raw index and vertex bytes. The
 * ranges are checked once before the loop, while vertex indices and bone indices are checked as
 * they are met. Each vertex goes from model space through its blended bone matrix, if the format
 * is skinned, and then through the instance transform. UnpackGpuVector also serves the decal
 * reader.
 */
#include "host/render/draw_item_reader.h"

#include <cstring>

#include "platform/gpu_buffer.h"
#include "system/math/transform_math.h"

namespace tsr {
namespace {

// Stream 0 format bits of a draw record.
constexpr uint32_t kFormatNormal = 0x02;
constexpr uint32_t kFormatSkinned = 0x10;
constexpr uint32_t kFormatColour = 0x20;

template <class T>
T ReadValue(const uint8_t* at) {
  // Copied rather than cast, since vertex bytes need not be aligned for T.
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void AddScaled(Matrix34& sum, const Matrix34& m, float w) {
  sum.axes.right = sum.axes.right + m.axes.right * w;
  sum.axes.up = sum.axes.up + m.axes.up * w;
  sum.axes.forward = sum.axes.forward + m.axes.forward * w;
  sum.position = sum.position + m.position * w;
}

// The blended bone matrix of a skinned vertex; false when a bone is outside the palette slice.
bool SkinMatrix(const GeometryDrawRecord& record, const InstanceDrawRecord& instance,
                const uint8_t* vertex, uint32_t stride, Matrix34& out) {
  // The skin words are found from the end of the vertex, so their place does not depend on which
  // optional fields come before them: weights first, then four bone bytes.
  const uint32_t weights = ReadValue<uint32_t>(vertex + stride - 8);
  uint8_t bones[4];
  std::memcpy(bones, vertex + stride - 4, 4);
  const Matrix34* palette = instance.bone_palette + record.first_skin_bone;
  // The first weight sits in the highest of the three 10-bit fields, and 1023 stands for 1.0. A
  // word of 1023 << 20 gives {1, 0, 0}, which leaves 0 for a fourth bone.
  const float w[3] = {static_cast<float>((weights >> 20) & 0x3FF) / 1023.0f,
                      static_cast<float>((weights >> 10) & 0x3FF) / 1023.0f,
                      static_cast<float>(weights & 0x3FF) / 1023.0f};
  const uint32_t influences = record.max_influences <= 1 ? 1 : record.max_influences;
  // AddScaled accumulates, so the sum has to start from zero.
  std::memset(&out, 0, sizeof out);
  for (uint32_t i = 0; i < influences && i < 4; ++i) {
    // Bone bytes count from first_skin_bone, so they are tested against the record's slice and not
    // the whole palette.
    if (bones[i] >= record.skin_bone_count) return false;
    // One influence takes its bone whole; with four, the last weight is what the others leave.
    const float weight = influences == 1 ? 1.0f : i < 3 ? w[i] : 1.0f - w[0] - w[1] - w[2];
    AddScaled(out, palette[bones[i]], weight);
  }
  return true;
}

}  // namespace

Vector3 UnpackGpuVector(uint32_t word) {
  auto field = [word](uint32_t shift) {
    // Maps 0 to -1 and 1023 to +1. Zero itself has no exact code: 511 and 512 give about -0.001
    // and +0.001.
    return static_cast<float>((word >> shift) & 0x3FF) / 511.5f - 1.0f;
  };
  return {field(0), field(10), field(20)};
}

bool ReadDrawItemTriangles(const GeometryDrawRecord& record, const InstanceDrawRecord& instance,
                           const Vector3& camera_position, std::vector<WorldVertex>& out) {
  const GpuBuffer* indices = record.index_buffer;
  const GpuBuffer* vertices = record.vertex_buffers[0];
  const uint32_t stride = record.strides[0];
  if (indices == nullptr || vertices == nullptr || stride < 16) return false;
  const bool skinned = (record.vertex_format & kFormatSkinned) != 0;
  if (skinned && (instance.bone_palette == nullptr || stride < 24)) return false;
  // Computed in 64 bits so that large counts cannot wrap. A start of 6 with 2 triangles ends at (6
  // + 6) * 2 = 24 bytes.
  const uint64_t index_end = (uint64_t{record.index_start} + 3ull * record.triangle_count) * 2;
  const uint64_t vertex_end =
      uint64_t{record.stream_offsets[0]} + uint64_t{record.vertex_count} * stride;
  if (index_end > indices->GetSize() || vertex_end > vertices->GetSize()) return false;

  Matrix34 world = instance.transform;
  world.position = world.position + camera_position;
  const uint8_t* index_bytes = indices->GetData() + size_t{record.index_start} * 2;
  const uint8_t* stream = vertices->GetData() + record.stream_offsets[0];
  for (uint32_t k = 0; k < 3 * record.triangle_count; ++k) {
    const uint16_t v = ReadValue<uint16_t>(index_bytes + size_t{k} * 2);
    // This can stop in the middle of a triangle, so after a false return the number of vertices in
    // `out` need not be a multiple of three.
    if (v >= record.vertex_count) return false;
    const uint8_t* vertex = stream + size_t{v} * stride;
    Vector3 position = ReadValue<Vector3>(vertex);
    uint32_t offset = 12;
    Vector3 normal{0, 0, 0};
    if ((record.vertex_format & kFormatNormal) != 0) {
      normal = UnpackGpuVector(ReadValue<uint32_t>(vertex + offset));
      offset += 4;
    }
    // The colour follows the normal when there is one: byte 16 with a normal, byte 12 without.
    const uint32_t color =
        (record.vertex_format & kFormatColour) != 0 ? ReadValue<uint32_t>(vertex + offset) : 0;
    if (skinned) {
      Matrix34 skin;
      if (!SkinMatrix(record, instance, vertex, stride, skin)) return false;
      position = TransformPoint(skin, position);
      normal = TransformVector(skin.axes, normal);
    }
    normal = TransformVector(world.axes, normal);
    out.push_back({TransformPoint(world, position), normal, color});
  }
  return true;
}

}  // namespace tsr
