#pragma once
// Texture: a renderer texture as materials hold it, by counted reference. A texture loaded from
// a file carries its decoded image; the renderer's default and fallback textures may carry only
// a flat colour.

#include <cstdint>
#include <memory>

#include "platform/render/software_texture.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class Texture : public RefCountObject {
 public:
  Texture(ResourceName name, uint32_t kind, uint32_t color,
          std::shared_ptr<const SoftwareTexture> image = nullptr)
      : name_(std::move(name)), kind_(kind), color_(color), image_(std::move(image)) {}

  const ResourceName& GetName() const { return name_; }
  uint32_t GetKind() const { return kind_; }
  // 0xAARRGGBB; for an image, what it averages to is the renderer's business.
  uint32_t GetColor() const { return color_; }
  const SoftwareTexture* GetImage() const { return image_.get(); }

  // A texture that can be drawn into: its flags carry kTextureRenderTarget, and it may have a
  // depth view of its own.
  uint32_t GetTargetFlags() const { return target_flags_; }
  const void* GetDepthView() const { return depth_view_; }
  void SetRenderTarget(uint32_t flags, const void* depth_view) {
    target_flags_ = flags;
    depth_view_ = depth_view;
  }

 private:
  ResourceName name_;
  uint32_t kind_;
  uint32_t color_;
  std::shared_ptr<const SoftwareTexture> image_;
  uint32_t target_flags_ = 0;
  const void* depth_view_ = nullptr;
};

inline constexpr uint32_t kTextureRenderTarget = 0x4000;

}  // namespace tsr
