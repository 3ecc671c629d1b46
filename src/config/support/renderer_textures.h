#pragma once
// The renderer's special texture names and the resolution of texture property texts: a material's
// texture parameter names either a texture file or one of the textures the renderer holds.

#include <cstdint>

#include "system/resources/resource_name.h"

namespace tsr {

// The textures the renderer holds under special names instead of files.
enum class RendererTexture : uint8_t {
  kRenderView,     // "$renderview"
  kRenderTarget1,  // "$rendertarget"
  kRenderTarget2,  // "$rendertarget2"
  kRenderTarget3,  // "$rendertarget3"
  kRenderTarget4,  // "$rendertarget4"
};

// The process-wide reference the renderer fills for one of its textures; empty until it does.
ResourceName& RendererTextureName(RendererTexture texture);

// The resource name a texture property's text stands for: one of the renderer's special names
// (exact case) gives a new reference to that texture (empty while the renderer has set none); a
// text with a braced GUID is resolved for `property`; any other text becomes an unregistered
// name.
ResourceName& ResolveTextureName(ResourceName& out, const char* text, const char* property);

}  // namespace tsr
