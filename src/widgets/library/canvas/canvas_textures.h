#pragma once
// Textures of canvas commands. Scripts hold them in shared-item references, a class of the
// world's script API above this library; that API installs how a reference is read as a texture
// and how a named texture is loaded into a new reference. Until it does, "LoadTexture" makes
// nothing and every command draws untextured (images not at all).
//
//   CanvasTextureHooks previous = SetCanvasTextureHooks({&TextureOfRef, &LoadTextureRef});

namespace tsr {

class Instance;
class WidgetTexture;

struct CanvasTextureHooks {
  // The texture a reference holds; null when it holds nothing or no texture.
  const WidgetTexture* (*texture_of)(Instance* reference) = nullptr;
  // A new reference holding the texture of that resource name, or null.
  Instance* (*load)(const char* name) = nullptr;
};

// Installs the hooks and returns those installed before.
CanvasTextureHooks SetCanvasTextureHooks(const CanvasTextureHooks& hooks);
const CanvasTextureHooks& GetCanvasTextureHooks();

// The texture of a command's reference member, through the hook; null without one.
const WidgetTexture* CanvasTextureOf(Instance* reference);

}  // namespace tsr
