/*
 * Backs each buffer with ordinary zero-filled memory and hands out write pointers into it,
 * stamping the frame on success.
 */
#include "platform/gpu_buffer.h"

#include <cstring>
#include <utility>

namespace tsr {

GpuBuffer::GpuBuffer(uint32_t kind, uint32_t size, uint32_t stride_bytes, uint32_t access)
    : access_flags(access), stride(stride_bytes), kind_(kind), memory_(size) {
  mapped = memory_.data();
}

GpuBuffer::GpuBuffer(uint32_t kind, uint32_t size, uint32_t stride_bytes, const void* data,
                     std::string debug_name)
    : stride(stride_bytes), kind_(kind), memory_(size), debug_name_(std::move(debug_name)) {
  // `mapped` stays null here, so MapAt refuses the buffer.
  if (size != 0) std::memcpy(memory_.data(), data, size);
}

uint8_t* GpuBuffer::MapAt(uint32_t element_offset, uint32_t frame) {
  if ((access_flags & kGpuBufferCpuWritable) == 0 || mapped == nullptr) return nullptr;
  // Widened before multiplying so a large offset cannot wrap. With stride 16 and 64 bytes, element
  // 3 starts at 48; element 4 gives null.
  const uint64_t byte_offset = static_cast<uint64_t>(element_offset) * stride;
  if (byte_offset >= memory_.size()) return nullptr;
  last_used_frame = frame;
  return mapped + byte_offset;
}

}  // namespace tsr
