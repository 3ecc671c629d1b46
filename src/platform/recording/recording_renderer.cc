/*
 * Plays a renderer from prepared data: adapter, output and size queries read the fields a test
 * fills in, with out-of-range indexes answered by false, 0, null or an empty value. Buffer
 * creation is passed on to the base Renderer, while the arguments are logged and the new buffer
 * goes through Made, which drops any old idle mark. Idle queries then look at those marks before
 * the general default.
 */
#include "platform/recording/recording_renderer.h"

namespace tsr {

RecordingRenderer::Adapter& RecordingRenderer::AddAdapter(const std::string& name) {
  adapters.push_back(Adapter{name, {}});
  return adapters.back();
}

bool RecordingRenderer::GetAdapterName(uint32_t adapter, std::string& name) const {
  if (adapter >= adapters.size()) return false;
  name = adapters[adapter].name;
  return true;
}

uint32_t RecordingRenderer::GetAdapterCount() const {
  return static_cast<uint32_t>(adapters.size());
}

uint32_t RecordingRenderer::GetOutputCount(uint32_t adapter) const {
  if (adapter >= adapters.size()) return 0;
  return static_cast<uint32_t>(adapters[adapter].outputs.size());
}

const RecordingRenderer::Output* RecordingRenderer::FindOutput(uint32_t adapter,
                                                               uint32_t output) const {
  // The adapter is checked first, because the second test already indexes with it. The pointer
  // refers into the adapter's own output list, so it is good only while that list is unchanged.
  if (adapter >= adapters.size() || output >= adapters[adapter].outputs.size()) return nullptr;
  return &adapters[adapter].outputs[output];
}

bool RecordingRenderer::GetDisplayMode(uint32_t adapter, uint32_t output, uint32_t mode,
                                       RenderDisplayMode* out) const {
  const Output* found = FindOutput(adapter, output);
  if (found == nullptr || mode >= found->modes.size()) return false;
  // A null `out` turns the call into a test of whether the mode exists, so a caller can count
  // modes by raising the index until it gets false.
  if (out != nullptr) *out = found->modes[mode];
  return true;
}

bool RecordingRenderer::GetNativeResolution(uint32_t adapter, uint32_t output,
                                            RenderNativeMode& out) const {
  const Output* found = FindOutput(adapter, output);
  // An output without a native mode fails like a missing one, and `out` keeps its old value.
  if (found == nullptr || !found->native_mode) return false;
  out = *found->native_mode;
  return true;
}

RenderOutputSize RecordingRenderer::GetOutputSize(uint32_t output) const {
  // Output sizes have their own list, indexed without an adapter and independent of the outputs
  // listed under the adapters.
  return output < output_sizes.size() ? output_sizes[output] : RenderOutputSize{};
}

std::unique_ptr<RenderTargetCopy> RecordingRenderer::CopyRenderTarget(bool wait_for_gpu) {
  // The request is counted and its wait flag kept before the image is checked, so a copy that
  // yields null is recorded as well.
  ++copy_requests;
  last_copy_wait = wait_for_gpu;
  if (!target_image) return nullptr;
  return std::make_unique<RenderTargetCopy>(*target_image);
}

GpuBufferRef RecordingRenderer::Made(GpuBufferRef buffer) {
  // Marks are kept by address: one left by a freed buffer would pass to a new one the
  // allocator puts in its place.
  idle_buffers_.erase(buffer.get());
  return buffer;
}

GpuBufferRef RecordingRenderer::CreateBuffer(uint32_t element_count, uint32_t flags) {
  // This overload takes no element size and logs 16 bytes per element: 10 elements are recorded as
  // 160 bytes.
  buffer_requests.push_back({kStructuredBufferKind, element_count * 16u, 16, flags});
  return Made(Renderer::CreateBuffer(element_count, flags));
}

GpuBufferRef RecordingRenderer::CreateBuffer(uint32_t kind, uint32_t size, uint32_t element_size,
                                             uint32_t flags) {
  buffer_requests.push_back({kind, size, element_size, flags});
  return Made(Renderer::CreateBuffer(kind, size, element_size, flags));
}

GpuBufferRef RecordingRenderer::CreateIndexBuffer(uint32_t kind, uint32_t element_size,
                                                  uint32_t count, const void* data,
                                                  const char* debug_name) {
  GpuBufferRef buffer =
      Made(Renderer::CreateIndexBuffer(kind, element_size, count, data, debug_name));
  // Logged only after creation, since the entry includes the new buffer's address. A null debug
  // name is stored as an empty text.
  static_buffer_requests.push_back(
      {true, kind, element_size, count, debug_name != nullptr ? debug_name : "", buffer.get()});
  return buffer;
}

GpuBufferRef RecordingRenderer::CreateVertexBuffer(uint32_t kind, uint32_t size,
                                                   uint32_t element_size, const void* data,
                                                   const char* debug_name) {
  GpuBufferRef buffer =
      Made(Renderer::CreateVertexBuffer(kind, size, element_size, data, debug_name));
  // The fourth value is the `size` argument here, whereas index buffer entries hold an element
  // count there; the leading false tells the two apart.
  static_buffer_requests.push_back(
      {false, kind, element_size, size, debug_name != nullptr ? debug_name : "", buffer.get()});
  return buffer;
}

bool RecordingRenderer::IsBufferIdle(const GpuBuffer& buffer) const {
  auto found = idle_buffers_.find(&buffer);
  // A mark set for this buffer wins, whether true or false; `buffers_idle` decides only for
  // unmarked buffers.
  return found != idle_buffers_.end() ? found->second : buffers_idle;
}

void RecordingRenderer::UnmapBuffer(GpuBuffer& /*buffer*/) {
  ++unmap_calls;
}

}  // namespace tsr
