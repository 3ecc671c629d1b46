/*
 * Turns texture property texts into resource names, trying the renderer's special names first,
 * then a GUID, then plain text. Special names resolve through a shared table of references that
 * RendererTextureName exposes for writing.
 */
#include "config/support/renderer_textures.h"

#include <cstring>
#include <iterator>

namespace tsr {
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
  static ResourceName names[std::size(kSpecialTextures)];
  // The enum value is the array position, so each RendererTexture needs its own row in
  // kSpecialTextures, which sets the array's size.
  return names[static_cast<size_t>(texture)];
}

ResourceName& ResolveTextureName(ResourceName& out, const char* text, const char* property) {
  if (text != nullptr && text[0] == '$') {
    for (const SpecialTexture& special : kSpecialTextures) {
      if (std::strcmp(text, special.name) == 0) {
        out = RendererTextureName(special.texture);
        return out;
      }
    }
  }
  // A text starting with '$' that matches no special name also continues here, as an ordinary
  // name.
  uint64_t guid = 0;
  const char* path = text != nullptr ? ParseResourceGuid(&guid, text) : nullptr;
  if (path != nullptr)
    return ResolveResourceNameForProperty(out, guid, DynStringBase(path), property);
  return ResourceNameFromTextUnregistered(out, text);
}

}  // namespace tsr
