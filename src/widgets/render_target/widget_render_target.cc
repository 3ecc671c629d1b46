/*
 * Pairs a counted object with a target id of the software renderer: Create obtains the id and the
 * destructor gives it back.
 */
#include "widgets/render_target/widget_render_target.h"

#include "platform/render.h"

namespace tsr {

RefPtr<WidgetRenderTarget> WidgetRenderTarget::Create(SoftwareRenderer& renderer, uint32_t width,
                                                      uint32_t height) {
  const RenderTargetId id = renderer.CreateRenderTarget(width, height);
  // Id 0 is the renderer's refusal, so no object ever holds it.
  if (id == 0) return nullptr;
  return RefPtr<WidgetRenderTarget>(new WidgetRenderTarget(renderer, id, width, height));
}

WidgetRenderTarget::~WidgetRenderTarget() {
  if (GetSoftwareRenderer() == &renderer_) renderer_.DestroyRenderTarget(id_);
}

SoftwareRenderer* GetSoftwareRenderer() {
  return dynamic_cast<SoftwareRenderer*>(GetRenderer());
}

}  // namespace tsr
