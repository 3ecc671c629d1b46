/*
 * Turns one decal draw command back into world-space triangles. Both pool copies are resolved and
 * range-checked up front. Each 16-bit index is then checked against the vertex count, and its
 * vertex is unpacked, placed by the command's transform and appended to the caller's list.
 */
#include "host/render/decal_command_reader.h"

#include <cstring>

#include "platform/gpu_buffer.h"
#include "system/math/transform_math.h"

namespace tsr {
namespace {

template <class T>
T Read(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The bytes of a pool copy, or null when the copy is gone or shorter than `bytes`.
const uint8_t* CopyBytes(const GpuBufferPool& pool, const GpuPoolHandle& handle, uint64_t bytes) {
  const GpuBuffer* buffer = pool.Resolve(handle);
  // The sum is taken in 64 bits so that a large offset cannot wrap round and pass the size test.
  if (buffer == nullptr || uint64_t{handle.offset} + bytes > buffer->GetSize()) return nullptr;
  return buffer->GetData() + handle.offset;
}

}  // namespace

bool ReadDecalCommandTriangles(const DecalDrawCommand& command, const GpuBufferPool& pool,
                               std::vector<WorldVertex>& out) {
  const uint64_t index_count = 3ull * command.triangle_count;
  const uint8_t* indices = CopyBytes(pool, command.indices, index_count * 2);
  const uint8_t* vertices =
      CopyBytes(pool, command.vertices, uint64_t{command.vertex_count} * kDecalVertexBytes);
  if (indices == nullptr || vertices == nullptr) return false;
  for (uint64_t k = 0; k < index_count; ++k) {
    const uint16_t v = Read<uint16_t>(indices + k * 2);
    if (v >= command.vertex_count) return false;
    // The main parts lie back to back before the tangent frames, so the step is smaller than the
    // kDecalVertexBytes used for the range check.
    const uint8_t* vertex = vertices + size_t{v} * kDecalVertexMainBytes;
    const Vector3 normal =
        TransformVector(command.transform.axes, UnpackGpuVector(Read<uint32_t>(vertex + 12)));
    out.push_back({TransformPoint(command.transform, Read<Vector3>(vertex)), normal,
                   Read<uint32_t>(vertex + 16)});
  }
  return true;
}

}  // namespace tsr
