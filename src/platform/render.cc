/*
 * Holds the process-wide renderer pointer and the defaults a renderer inherits when it overrides
 * nothing. Buffers are made in system memory once their sizes pass a check, and a refused size
 * gives null. The idle test compares a buffer's frame stamp with the frame counter, while usage
 * records live in one list under a mutex.
 */
#include "platform/render.h"

#include <atomic>

namespace tsr {
namespace {

std::atomic<Renderer*> g_renderer{nullptr};

}  // namespace

Renderer* GetRenderer() {
  return g_renderer.load(std::memory_order_acquire);
}

Renderer* SetRenderer(Renderer* renderer) {
  return g_renderer.exchange(renderer, std::memory_order_acq_rel);
}

std::unique_ptr<RenderTargetCopy> Renderer::CopyRenderTarget(bool /*wait_for_gpu*/) {
  return nullptr;
}

GpuBufferRef Renderer::CreateBuffer(uint32_t element_count, uint32_t /*flags*/) {
  constexpr uint32_t kElementSize = 16;
  // Tested before multiplying: 268435456 elements of 16 bytes would be 2^32 and wrap to a size of
  // 0.
  if (element_count > UINT32_MAX / kElementSize) return nullptr;
  return std::make_shared<GpuBuffer>(kStructuredBufferKind, element_count * kElementSize,
                                     kElementSize, kGpuBufferCpuWritable);
}

GpuBufferRef Renderer::CreateBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                                    uint32_t /*flags*/) {
  if (element_size == 0) return nullptr;
  return std::make_shared<GpuBuffer>(kind, size, element_size, kGpuBufferCpuWritable);
}

GpuBufferRef Renderer::CreateIndexBuffer(uint32_t kind, uint32_t element_size, uint32_t count,
                                         const void* data, const char* debug_name) {
  // Multiplied in 64 bits so that 2^30 indices of 4 bytes are seen as too large instead of
  // wrapping to 0. Null data is accepted only for an empty buffer.
  const uint64_t size = uint64_t{element_size} * count;
  if (element_size == 0 || size > UINT32_MAX || (size != 0 && data == nullptr)) return nullptr;
  return std::make_shared<GpuBuffer>(kind, static_cast<uint32_t>(size), element_size, data,
                                     debug_name != nullptr ? debug_name : "");
}

GpuBufferRef Renderer::CreateVertexBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                                          const void* data, const char* debug_name) {
  if (element_size == 0 || (size != 0 && data == nullptr)) return nullptr;
  return std::make_shared<GpuBuffer>(kind, size, element_size, data,
                                     debug_name != nullptr ? debug_name : "");
}

bool Renderer::IsBufferIdle(const GpuBuffer& buffer) const {
  // Frames in flight: the one being recorded and the one before it.
  const uint32_t last_used = buffer.last_used_frame.load(std::memory_order_acquire);
  // In frame 10 a buffer last used in frame 9 is busy and one from frame 8 is idle. The unsigned
  // difference stays right when the counter wraps past 0.
  return GetFrameCounter() - last_used >= 2;
}

uint32_t Renderer::AddUsageRecord(uint32_t count) {
  std::lock_guard<std::mutex> lock(usage_lock_);
  usage_counts_.push_back(count);
  // The number is the list position plus one; records are not removed, so it stays valid.
  return static_cast<uint32_t>(usage_counts_.size());
}

uint32_t Renderer::GetUsageCount(uint32_t record) const {
  std::lock_guard<std::mutex> lock(usage_lock_);
  return record != 0 && record <= usage_counts_.size() ? usage_counts_[record - 1] : 0;
}

bool Renderer::DecrementUsage(uint32_t record) {
  std::lock_guard<std::mutex> lock(usage_lock_);
  if (record == 0 || record > usage_counts_.size()) return false;
  uint32_t& count = usage_counts_[record - 1];
  if (count > 0) --count;
  return true;
}

}  // namespace tsr
