#include "visual/materials/texture_name_resolver.h"

#include <atomic>

namespace tsr {
namespace {

// Installed by a static initialiser of another layer and read from any thread afterwards.
constinit std::atomic<TextureNameResolver> installed_resolver{nullptr};

}  // namespace

TextureNameResolver SetTextureNameResolver(TextureNameResolver resolver) {
  return installed_resolver.exchange(resolver, std::memory_order_acq_rel);
}

ResourceName& ResolveMaterialTextureName(ResourceName& out, const char* text,
                                         const char* property) {
  if (TextureNameResolver resolver = installed_resolver.load(std::memory_order_acquire)) {
    return resolver(out, text, property);
  }
  return ResourceNameFromTextUnregistered(out, text);
}

}  // namespace tsr
