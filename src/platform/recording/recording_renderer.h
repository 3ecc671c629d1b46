#pragma once
// RecordingRenderer: the renderer stand-in. It answers the queries from the
// adapters, outputs and modes a host or test gives it.

#include <cstdint>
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

  std::vector<Adapter> adapters;
  // The per-output records, indexed by output number.
  std::vector<RenderOutputSize> output_sizes;
  // What the current render target holds; unset makes every copy fail.
  std::optional<RenderTargetCopy> target_image;
  // How often a copy was asked for, and the argument of the last request.
  uint32_t copy_requests = 0;
  bool last_copy_wait = false;

 private:
  const Output* FindOutput(uint32_t adapter, uint32_t output) const;
};

}  // namespace tsr
