#pragma once
// RenderTargetTextureSource: what a mesh component asks of the render target it shows (the
// render-to-texture widget draws a widget tree into a texture). The widget lives above the visual
// library and may go at any time, so components hold it through its weak tracker.

#include "script/instances/weak_ptr.h"

namespace tsr {

class Texture;

class RenderTargetTextureSource {
 public:
  virtual ~RenderTargetTextureSource() = default;

  // The texture drawn into, marked used so that the target keeps it up to date; null while it
  // has none.
  virtual Texture* UseRenderTexture() = 0;
  // The tracker whose target becomes null when the source is deleted.
  virtual WeakPtrTracker* GetRenderTargetTracker() = 0;
};

}  // namespace tsr
