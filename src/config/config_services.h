#pragma once
// Small services of the configuration classes that the container binder and the curve natives
// call: the container cast, the copy of vector runs and the resolution of texture property texts.

#include <cstdint>

#include "reflection/resource_name.h"
#include "system/math/math_types.h"

namespace tsr {

class BaseContainer;
class BaseItem;

// The object as a container when its class-hash test accepts BaseContainer; null otherwise
// (null in, null out).
BaseContainer* CastToBaseContainer(BaseItem* object);

// Copies `count` items of three floats; the ranges must not overlap.
void CopyVector3Items(const Vector3* source, Vector3* destination, uint32_t count);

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
