#pragma once
// RecordingRenderer: the renderer stand-in. It answers the queries from the
// adapters, outputs and modes a host or test gives it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/render_target_copy.h"

namespace tsr {

class RecordingRenderer : public Renderer {
 public:
  struct Output {
    std::vector<RenderDisplayMode> modes;
    std::optional<RenderNativeMode> native_mode;
  };
  struct Adapter {
    std::string name;
    std::vector<Output> outputs;
  };

  // Appends an adapter without outputs and returns it for filling in.
  Adapter& AddAdapter(const std::string& name);

  bool GetAdapterName(uint32_t adapter, std::string& name) const override;
  uint32_t GetAdapterCount() const override;
  uint32_t GetOutputCount(uint32_t adapter) const override;
  bool GetDisplayMode(uint32_t adapter, uint32_t output, uint32_t mode,
                      RenderDisplayMode* out) const override;
  bool GetNativeResolution(uint32_t adapter, uint32_t output, RenderNativeMode& out) const override;
  RenderOutputSize GetOutputSize(uint32_t output) const override;
  // A copy of `target_image`; null while it is unset.
  std::unique_ptr<RenderTargetCopy> CopyRenderTarget(bool wait_for_gpu) override;

  // Buffers are made in memory as by any renderer, and each request is recorded. A buffer is
  // idle as a test says (SetBufferIdle), else as `buffers_idle` says; a new buffer starts
  // without a mark, even where a freed one had one.
  GpuBufferRef CreateBuffer(uint32_t element_count, uint32_t flags) override;
  GpuBufferRef CreateBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                            uint32_t flags) override;
  GpuBufferRef CreateIndexBuffer(uint32_t kind, uint32_t element_size, uint32_t count,
                                 const void* data, const char* debug_name) override;
  GpuBufferRef CreateVertexBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                                  const void* data, const char* debug_name) override;
  bool IsBufferIdle(const GpuBuffer& buffer) const override;
  void UnmapBuffer(GpuBuffer& buffer) override;
  void SetBufferIdle(const GpuBuffer& buffer, bool idle) { idle_buffers_[&buffer] = idle; }

  struct BufferRequest {
    uint32_t kind = 0;
    uint32_t size = 0;
    uint32_t element_size = 0;
    uint32_t flags = 0;
  };

  // A static buffer made with its contents; the bytes are the buffer's own (GetData). The
  // record names the buffer without holding it: the software renderer records too, and its
  // buffers must go with their models.
  struct StaticBufferRequest {
    bool index = false;
    uint32_t kind = 0;
    uint32_t element_size = 0;
    // Elements for an index buffer, bytes for a vertex buffer, as asked.
    uint32_t count = 0;
    std::string debug_name;
    const GpuBuffer* buffer = nullptr;
  };

  std::vector<Adapter> adapters;
  // The per-output records, indexed by output number.
  std::vector<RenderOutputSize> output_sizes;
  // What the current render target holds; unset makes every copy fail.
  std::optional<RenderTargetCopy> target_image;
  // How often a copy was asked for, and the argument of the last request.
  uint32_t copy_requests = 0;
  bool last_copy_wait = false;
  std::vector<BufferRequest> buffer_requests;
  std::vector<StaticBufferRequest> static_buffer_requests;
  bool buffers_idle = false;
  uint32_t unmap_calls = 0;

 private:
  const Output* FindOutput(uint32_t adapter, uint32_t output) const;
  // A buffer just made, with any idle mark at its address dropped.
  GpuBufferRef Made(GpuBufferRef buffer);

  std::map<const GpuBuffer*, bool> idle_buffers_;
};

}  // namespace tsr
