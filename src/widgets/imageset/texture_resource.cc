/*
 * Connects the widgets' texture loads to the resource manager and turns encoded image bytes into a
 * resource that owns its decoded texture.
 */
#include "widgets/imageset/texture_resource.h"

#include "platform/render/software_texture.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"

namespace tsr {

void LoadTextureResource(RefPtr<TextureResource>& out, const ResourceName& name,
                         uint32_t load_flags) {
  // Cleared first, so a missing manager leaves the caller with null and not with the texture it
  // held before.
  out = nullptr;
  if (GetResourceManager() == nullptr) return;
  RefPtr<SharedItem> item = GetResourceManager()->LoadResource(name, load_flags);
  out = RefPtr<TextureResource>(ItemCast<TextureResource>(item.Get()));
}

RefPtr<TextureResource> MakeTextureResource(const uint8_t* data, size_t size) {
  std::unique_ptr<SoftwareTexture> texture = DecodeTextureImage(data, size);
  if (texture == nullptr) return nullptr;
  return RefPtr<TextureResource>(new TextureResource(std::move(texture)));
}

}  // namespace tsr
