/*
 * Keeps one global pair of hooks that the setter replaces whole; the getter's reference names that
 * global, so it shows later installs, unlike the returned copy.
 */
#include "widgets/library/canvas/canvas_textures.h"

namespace tsr {
namespace {

CanvasTextureHooks g_hooks;

}  // namespace

CanvasTextureHooks SetCanvasTextureHooks(const CanvasTextureHooks& hooks) {
  const CanvasTextureHooks previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

const CanvasTextureHooks& GetCanvasTextureHooks() {
  return g_hooks;
}

const WidgetTexture* CanvasTextureOf(Instance* reference) {
  if (reference == nullptr || g_hooks.texture_of == nullptr) return nullptr;
  return g_hooks.texture_of(reference);
}

}  // namespace tsr
