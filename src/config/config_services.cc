/*
 * Turns the text of a texture property into a resource name in three steps: a text starting with
 * '$' is looked up in a fixed table, then a GUID is tried, then the text is taken as it stands.
 * The special names live in one static array, so what is written through RendererTextureName is
 * what later lookups copy.
 */
#include "config/config_services.h"

#include <cstring>
#include <iterator>

#include "reflection/base_container.h"

namespace tsr {

BaseContainer* CastToBaseContainer(BaseItem* object) {
  return ItemCast<BaseContainer>(object);
}

void CopyVector3Items(const Vector3* source, Vector3* destination, uint32_t count) {
  if (count == 0) return;
  std::memcpy(destination, source, size_t{count} * sizeof(Vector3));
}

namespace {

struct SpecialTexture {
  const char* name;
  RendererTexture texture;
};

// In the order they are compared.
constexpr SpecialTexture kSpecialTextures[] = {
    {"$renderview", RendererTexture::kRenderView},
    {"$rendertarget", RendererTexture::kRenderTarget1},
    {"$rendertarget2", RendererTexture::kRenderTarget2},
    {"$rendertarget3", RendererTexture::kRenderTarget3},
    {"$rendertarget4", RendererTexture::kRenderTarget4},
};

}  // namespace

ResourceName& RendererTextureName(RendererTexture texture) {
  // The enum value is the index, so kSpecialTextures must keep one row for each enumerator.
  static ResourceName names[std::size(kSpecialTextures)];
  return names[static_cast<size_t>(texture)];
}

ResourceName& ResolveTextureName(ResourceName& out, const char* text, const char* property) {
  // An unknown name such as "$foo" matches no row and goes on to the GUID and plain text steps.
  if (text != nullptr && text[0] == '$') {
    for (const SpecialTexture& special : kSpecialTextures) {
      if (std::strcmp(text, special.name) == 0) {
        out = RendererTextureName(special.texture);
        return out;
      }
    }
  }
  uint64_t guid = 0;
  const char* path = text != nullptr ? ParseResourceGuid(&guid, text) : nullptr;
  if (path != nullptr)
    return ResolveResourceNameForProperty(out, guid, DynStringBase(path), property);
  return ResourceNameFromTextUnregistered(out, text);
}

}  // namespace tsr
