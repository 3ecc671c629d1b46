#pragma once
// GpuBuffer: a renderer buffer that per-frame geometry is written into. The renderer makes it
// (Renderer::CreateBuffer); the CPU writes through the mapped pointer, and each use stamps the
// renderer's frame counter so the renderer can tell when the GPU is done with it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tsr {

// Access flags: either bit makes the buffer writable from the CPU.
inline constexpr uint32_t kGpuBufferCpuWritable = 0xC;
// Creation flags the ring buffers add to their own: a dynamic buffer, rewritten every frame.
inline constexpr uint32_t kGpuBufferDynamic = 4;

class GpuBuffer {
 public:
  // A buffer of `size` bytes in memory, `stride` bytes per element.
  GpuBuffer(uint32_t kind, uint32_t size, uint32_t stride, uint32_t access_flags);
  // A static buffer made with its contents: `size` bytes copied from `data`, not CPU-writable.
  GpuBuffer(uint32_t kind, uint32_t size, uint32_t stride, const void* data,
            std::string debug_name);
  GpuBuffer(const GpuBuffer&) = delete;
  GpuBuffer& operator=(const GpuBuffer&) = delete;
  virtual ~GpuBuffer() = default;

  // The write pointer of element `element_offset`, stamping the buffer as used in `frame`; null
  // when the buffer is not CPU-writable, not mapped, or the element lies outside it.
  uint8_t* MapAt(uint32_t element_offset, uint32_t frame);
  void Touch(uint32_t frame) { last_used_frame = frame; }

  uint32_t GetKind() const { return kind_; }
  uint32_t GetSize() const { return static_cast<uint32_t>(memory_.size()); }
  const uint8_t* GetData() const { return memory_.data(); }
  // What tools show the buffer as; empty when it was made without a name.
  const std::string& GetDebugName() const { return debug_name_; }

  uint8_t* mapped = nullptr;
  uint32_t access_flags = 0;
  uint32_t stride = 0;
  std::atomic<uint32_t> last_used_frame{0};
  // Grows each time the buffer is recycled; ranges handed out before are stale afterwards.
  int32_t generation = 0;

 private:
  uint32_t kind_;
  std::vector<uint8_t> memory_;
  std::string debug_name_;
};

using GpuBufferRef = std::shared_ptr<GpuBuffer>;

}  // namespace tsr
