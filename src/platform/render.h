#pragma once
// The renderer as the engine's services query it: graphics adapters, their
// outputs and display modes, the current adapter, output and rendering size.
// There is no GPU here; hosts and tests install a renderer (the recording
// stand-in of platform/render), and GetRenderer answers null until one is.
//
//   RecordingRenderer renderer;
//   renderer.AddAdapter("Adapter 0").outputs.push_back({{1920, 1080}});
//   SetRenderer(&renderer);

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu_buffer.h"
#include "platform/render_target_copy.h"

namespace tsr {

// One display mode of an output. Modes marked hidden exist on the output but
// are never offered to scripts.
struct RenderDisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh_rate = 0;
  bool hidden = false;
};

// The native mode of an output, as the device reports it: 16-bit sizes.
struct RenderNativeMode {
  uint16_t width = 0;
  uint16_t height = 0;
};

// The width and height of one output, as its per-output record holds them.
struct RenderOutputSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The name of adapter `adapter`; false when there is no such adapter.
  virtual bool GetAdapterName(uint32_t adapter, std::string& name) const = 0;
  virtual uint32_t GetAdapterCount() const = 0;
  // 0 for an adapter that does not exist.
  virtual uint32_t GetOutputCount(uint32_t adapter) const = 0;
  // Mode `mode` of the output into `out` (which may be null); false past the
  // last mode or for an adapter or output that does not exist.
  virtual bool GetDisplayMode(uint32_t adapter, uint32_t output, uint32_t mode,
                              RenderDisplayMode* out) const = 0;
  // The native mode of the output; false when it is not known.
  virtual bool GetNativeResolution(uint32_t adapter, uint32_t output,
                                   RenderNativeMode& out) const = 0;

  // The record of output `output` (the process-wide outputs, indexed like
  // currentOutput); 0 x 0 for one that does not exist, and by default.
  virtual RenderOutputSize GetOutputSize(uint32_t /*output*/) const { return {}; }
  RenderOutputSize GetCurrentOutputSize() const { return GetOutputSize(currentOutput); }
  // A copy of the current render target, or null when it cannot be copied
  // (always, by default). Defined in the render library, where the copy's
  // type is complete.
  virtual std::unique_ptr<RenderTargetCopy> CopyRenderTarget(bool wait_for_gpu);

  // Grows by one per rendered frame; buffers and materials stamp themselves with it.
  uint32_t GetFrameCounter() const { return frame_counter_.load(std::memory_order_acquire); }
  void AdvanceFrame() { frame_counter_.fetch_add(1, std::memory_order_acq_rel); }

  // A buffer of `element_count` 16-byte elements (the structured kind), or one of `kind` with
  // `size` bytes in elements of `element_size`; null when the device cannot make it. By default
  // the buffer lives in memory and is CPU-writable.
  virtual GpuBufferRef CreateBuffer(uint32_t element_count, uint32_t flags);
  virtual GpuBufferRef CreateBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                                    uint32_t flags);
  // Static buffers made with their contents, for geometry drawn many times: `count` indices of
  // `element_size` bytes, or a vertex buffer of `size` bytes in elements of `element_size`,
  // copied from `data` and named `debug_name` for tools. Null when the device cannot make it.
  // By default the buffer keeps its bytes in memory.
  virtual GpuBufferRef CreateIndexBuffer(uint32_t kind, uint32_t element_size, uint32_t count,
                                         const void* data, const char* debug_name);
  virtual GpuBufferRef CreateVertexBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                                          const void* data, const char* debug_name);
  // Whether geometry keeps its CPU copies after its buffers are made (a renderer that reads
  // them back, for instance); off by default.
  bool KeepsCpuData() const { return keep_cpu_data_.load(std::memory_order_relaxed); }
  void SetKeepCpuData(bool keep) { keep_cpu_data_.store(keep, std::memory_order_relaxed); }

  // Whether the GPU is done with the buffer: by default, unused in this frame and the last.
  virtual bool IsBufferIdle(const GpuBuffer& buffer) const;
  // Called when the CPU has finished writing a mapped buffer; memory buffers need nothing.
  virtual void UnmapBuffer(GpuBuffer& /*buffer*/) {}

  // Usage records: one count each, numbered from 1 (0 names none).
  uint32_t AddUsageRecord(uint32_t count);
  // 0 for a record that does not exist.
  uint32_t GetUsageCount(uint32_t record) const;
  // One use less of `record`, never below 0; false for a record that does not exist.
  bool DecrementUsage(uint32_t record);

  uint32_t currentAdapter = 0;
  uint32_t currentOutput = 0;
  uint32_t currentWidth = 0;
  uint32_t currentHeight = 0;

 private:
  std::atomic<uint32_t> frame_counter_{0};
  std::atomic<bool> keep_cpu_data_{false};
  mutable std::mutex usage_lock_;
  std::vector<uint32_t> usage_counts_;
};

// The structured buffer kind: 16-byte elements, made by element count.
inline constexpr uint32_t kStructuredBufferKind = 2;
// The kinds of the static geometry buffers.
inline constexpr uint32_t kIndexBufferKind = 1;
inline constexpr uint32_t kVertexBufferKind = 2;

// The installed renderer, or null.
Renderer* GetRenderer();
// Installs `renderer` (null removes it) and returns the one it replaces. The
// caller keeps ownership and keeps it alive while installed.
Renderer* SetRenderer(Renderer* renderer);

}  // namespace tsr
