#pragma once
// RenderTargetTexture: a render target shown as a widget texture (an image slot holds texture
// resources). It keeps the target alive for as long as it is shown; the software renderer reads
// the target's pixels as they are when drawing.
//
//   image->SetImageTexture(0, MakeRenderTargetTexture(rt->GetRenderTexture()));

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/render/software_renderer.h"
#include "system/core/ref_count.h"
#include "visual/device/render_target.h"
#include "widgets/imageset/texture_resource.h"

namespace tsr {

class RenderTargetTexture final : public SoftwareTargetTexture {
 public:
  explicit RenderTargetTexture(RefPtr<RenderTarget> target) : target_(std::move(target)) {}
  uint32_t GetWidth() const override { return target_->GetWidth(); }
  uint32_t GetHeight() const override { return target_->GetHeight(); }
  RenderTargetId GetSoftwareTarget() const override { return target_->GetSoftwareTarget(); }

 private:
  RefPtr<RenderTarget> target_;
};

// A texture resource over the target; null without one.
inline RefPtr<TextureResource> MakeRenderTargetTexture(RenderTarget* target) {
  if (target == nullptr) return nullptr;
  return RefPtr<TextureResource>(
      new TextureResource(std::make_unique<RenderTargetTexture>(RefPtr<RenderTarget>(target))));
}

}  // namespace tsr
