#pragma once
// SoftwareRendererDevice: the render device over the software renderer. Its targets are the
// renderer's own, so that widgets draw into a bound target as into the screen and image widgets
// show one as a texture; the output of the output context is the current back buffer. Copies
// are scaled and blended by the renderer (0 replace, 1 alpha blend, 2 add, with an opacity);
// enlarging with the engine's upscaler is declined, so callers copy. Every target keeps the
// format codes it was made with, but all of them hold 8-bit ARGB pixels.
//
//   SoftwareRendererDevice device(renderer);
//   SetRenderTargetDevice(&device);

#include <cstdint>
#include <string>

#include "platform/render/software_renderer.h"
#include "visual/device/render_target_device.h"

namespace tsr {

class SoftwareRendererDevice : public RecordingRenderTargetDevice {
 public:
  explicit SoftwareRendererDevice(SoftwareRenderer& renderer);
  ~SoftwareRendererDevice() override;

  RefPtr<RenderTarget> CreateRenderTarget(uint32_t width, uint32_t height, int32_t color_format,
                                          int32_t depth_format, int32_t second_setting,
                                          uint32_t flags, const std::string& name,
                                          const RenderClearValues& clear) override;
  // Not pooled: the renderer makes a surface in the time a pool would search.
  RefPtr<RenderTarget> CreateTemporaryRenderTarget(uint32_t width, uint32_t height,
                                                   int32_t color_format, int32_t depth_format,
                                                   uint32_t flags, const std::string& name,
                                                   const RenderClearValues& clear) override;
  void ReleaseTemporaryRenderTarget(RefPtr<RenderTarget>& target) override;
  // Binds the renderer's target as well; unbinding goes back to the back buffer, which the
  // widgets draw into between targets.
  bool BindRenderTarget(uint32_t context, RenderTarget* target) override;
  void UnbindRenderTarget(uint32_t context) override;
  // For the output context, the target given with SetOutputTarget (the one a host shows), else
  // the current back buffer (its size followed); null for the others.
  RenderTarget* GetOutputTarget(uint32_t context) const override;
  bool CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) override;
  bool UpscaleTarget(uint32_t context, const RenderTargetCopyRecord& copy, float sharpness,
                     float scale) override;
  // Clears in the renderer's bound target, whichever bound it.
  bool Clear(uint32_t context, uint32_t what, const RenderRect* rect,
             const RenderClearValues* clear) override;

  SoftwareRenderer& GetRenderer() const { return renderer_; }

 private:
  RefPtr<RenderTarget> MakeTarget(uint32_t width, uint32_t height, int32_t color_format,
                                  int32_t depth_format, int32_t second_setting, uint32_t flags,
                                  const std::string& name, const RenderClearValues& clear);

  SoftwareRenderer& renderer_;
  mutable RefPtr<RenderTarget> back_buffer_;
};

}  // namespace tsr
