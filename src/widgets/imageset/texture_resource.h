#pragma once
// TextureResource: a loaded texture as the resource manager shares it, holding what the widget
// renderer binds. LoadTextureResource is how every texture load of the widgets asks for one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/widget_render.h"
#include "system/core/base_item.h"

namespace tsr {

class ResourceName;

class TextureResource : public SharedItem {
  TSR_TYPED_ITEM(TextureResource, SharedItem);

 public:
  explicit TextureResource(std::unique_ptr<WidgetTexture> texture) : texture_(std::move(texture)) {}

  const WidgetTexture* GetTexture() const { return texture_.get(); }

 private:
  std::unique_ptr<WidgetTexture> texture_;
};

// The load flags of every texture load of the widget system.
inline constexpr uint32_t kWidgetTextureLoadFlags = 0x8080;

// Asks the engine's resource manager for the texture of that name; `out` is null when there is
// no manager, no such resource, or the resource is not a texture.
void LoadTextureResource(RefPtr<TextureResource>& out, const ResourceName& name,
                         uint32_t load_flags);

// A texture resource decoded from PNG or JPEG file contents (told apart by content), for a
// resource manager to hand out; null when the contents do not decode.
RefPtr<TextureResource> MakeTextureResource(const uint8_t* data, size_t size);

}  // namespace tsr
