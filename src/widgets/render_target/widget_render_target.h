#pragma once
// WidgetRenderTarget: a render target of the software renderer that a render-target widget
// draws its tree into, and that other widgets can show as a texture. It is counted: the widget
// that made it holds one reference, image widgets showing it hold others.
//
//   RefPtr<WidgetRenderTarget> target = WidgetRenderTarget::Create(*renderer, 256, 128);
//   target->Bind();  // colour target 0, no depth

#include <cstdint>

#include "platform/render/software_renderer.h"
#include "platform/widget_render.h"
#include "system/core/ref_count.h"

namespace tsr {

class WidgetRenderTarget : public RefCountObject, public WidgetTexture {
 public:
  // Null when the renderer refuses the size.
  static RefPtr<WidgetRenderTarget> Create(SoftwareRenderer& renderer, uint32_t width,
                                           uint32_t height);
  // Frees the renderer's target, unless that renderer is no longer the installed one (it may be
  // gone already).
  ~WidgetRenderTarget() override;

  uint32_t GetWidth() const override { return width_; }
  uint32_t GetHeight() const override { return height_; }
  RenderTargetId GetId() const { return id_; }
  SoftwareRenderer& GetRenderer() const { return renderer_; }

  // Binds the target as colour target 0 without a depth target.
  bool Bind() const { return renderer_.SetRenderTarget(0, id_, nullptr, 0, 0); }

  // Set when a widget took the target as a texture to show.
  bool IsInUse() const { return in_use_; }
  void MarkInUse() { in_use_ = true; }

 private:
  WidgetRenderTarget(SoftwareRenderer& renderer, RenderTargetId id, uint32_t width, uint32_t height)
      : renderer_(renderer), id_(id), width_(width), height_(height) {}

  SoftwareRenderer& renderer_;
  RenderTargetId id_;
  uint32_t width_;
  uint32_t height_;
  bool in_use_ = false;
};

// The installed renderer when it is the software one (the only renderer with render targets).
SoftwareRenderer* GetSoftwareRenderer();

}  // namespace tsr
