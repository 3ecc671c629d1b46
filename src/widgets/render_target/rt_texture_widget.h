#pragma once
// RTTextureWidget: a widget whose tree is drawn into its own render target, which other widgets
// can show as a texture (GetRenderTexture). The target is made on the first draw, sized by the
// "size" property or, when that is 0 x 0, by the widget's pixel rectangle; each draw binds it
// and clears it unless "noclear" is set. The workspace derives from it.
//
//   auto* rt = ItemCast<RTTextureWidget>(widget);
//   image->SetImageTexture(0, rt->GetRenderTexture());

#include <cstdint>
#include <utility>

#include "system/core/ref_count.h"
#include "widgets/core/widget.h"
#include "widgets/render_target/widget_render_target.h"

namespace tsr {

class RTTextureWidget : public Widget {
  TSR_TYPED_ITEM(RTTextureWidget, Widget);

 public:
  // The kind's own flag bits.
  static constexpr uint32_t kFlagRenderAlways = 0x100000;
  static constexpr uint32_t kFlagNoClear = 0x200000;
  // Marks a widget that draws into a render target of its own.
  static constexpr uint32_t kFlagOwnTarget = 0x40000000;

  RTTextureWidget();
  ~RTTextureWidget() override;

  // The common properties, then "render always", "noclear", "format" and "size".
  void LoadFromSource(BaseContainer* source) override;
  bool HasOwnRenderTarget() const override { return true; }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  void ArrangeChildren() override;
  // Makes the render target when it is missing.
  bool PrepareDraw() override;
  // (Re)makes the target when missing, then binds and clears it for the tree's drawing.
  void Draw(WidgetDrawContext* context) override;

  // The render target as a texture; the target is recorded as in use. Null until made.
  WidgetRenderTarget* GetRenderTexture();
  // The target itself, without recording a use.
  WidgetRenderTarget* GetRenderTarget() const { return render_target_.Get(); }
  // Gives the widget a target made elsewhere (the host's for a workspace); null drops it.
  void SetRenderTarget(RefPtr<WidgetRenderTarget> target) { render_target_ = std::move(target); }

  int32_t GetRenderFormat() const { return render_format_; }
  // The requested target size in pixels; 0 x 0 follows the widget's rectangle.
  uint32_t GetRenderWidth() const { return render_width_; }
  uint32_t GetRenderHeight() const { return render_height_; }
  void SetRenderSize(uint32_t width, uint32_t height);

 protected:
  // Binds the target as colour target 0 and clears it unless "noclear" is set, after ending what
  // the draw context still holds for the previous target; nothing without a target.
  void BeginDrawIntoTarget(WidgetDrawContext* context);

 private:
  // True when a target of the wanted size exists or was made.
  bool EnsureRenderTarget();

  RefPtr<WidgetRenderTarget> render_target_;
  int32_t render_format_ = 0;
  uint32_t render_width_ = 0;
  uint32_t render_height_ = 0;
};

}  // namespace tsr
