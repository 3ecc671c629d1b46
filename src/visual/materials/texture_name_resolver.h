#pragma once
// How the text of a texture parameter becomes a resource name. The full rules (the renderer's
// own texture names among them) belong to the configuration classes, a layer beside this one;
// the layer that sees both installs them at start-up. Until then a text is taken as a name
// without those special names: a braced GUID gives the name found for it, any other text an
// unregistered name.
//
//   ResourceName name;
//   ResolveMaterialTextureName(name, "{0123456789ABCDEF}textures/wall.edds", "albedo");

#include "reflection/resource_name.h"

namespace tsr {

// out, text (may be null), name of the texture parameter -> out.
using TextureNameResolver = ResourceName& (*)(ResourceName& out, const char* text,
                                              const char* property);

// Installs the resolver (null goes back to the plain rule); returns the one it replaces.
TextureNameResolver SetTextureNameResolver(TextureNameResolver resolver);

// The resource name of a texture parameter's text, by the installed resolver.
ResourceName& ResolveMaterialTextureName(ResourceName& out, const char* text, const char* property);

}  // namespace tsr
