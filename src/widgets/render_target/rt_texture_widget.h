#pragma once
// RTTextureWidget: a container whose children are drawn into a render target of its own, which
// image widgets and meshes show as a texture (GetRenderTexture). The target has the widget's
// pixel size and is made at the first draw after construction or a resize; the children are
// redrawn into it only in a frame after a redraw was asked for (construction, loading, taking
// the texture) or always with "render always". Children carry anchored frame slots. The
// workspace derives from it and draws the whole tree into the target the host gives it.
//
//   auto* rt = ItemCast<RTTextureWidget>(widget);
//   RenderTarget* texture = rt->GetRenderTexture();  // and redraws next frame

#include <cstdint>
#include <utility>

#include "system/core/ref_count.h"
#include "visual/device/render_target.h"
#include "widgets/core/widget.h"

namespace tsr {

class RTTextureWidget : public Widget {
  TSR_TYPED_ITEM(RTTextureWidget, Widget);

 public:
  // The kind's own flag bits.
  static constexpr uint32_t kFlagRenderAlways = 0x100000;
  static constexpr uint32_t kFlagNoClear = 0x200000;
  static constexpr uint32_t kFlagNeedsRedraw = 0x40000000;
  // "useDepth" choices.
  enum DepthMode : int32_t {
    kDepthNone = 0,
    kDepthInherit = 1,
    kDepthLowQuality = 2,
    kDepthNormal = 3
  };
  static constexpr int32_t kDepthFormatNormal = 75;
  static constexpr int32_t kDepthFormatLowQuality = 80;

  RTTextureWidget();
  ~RTTextureWidget() override;

  // The common properties, then "render always", "noclear", "format", "allowAlpha" and
  // "useDepth"; asks for a redraw.
  void LoadFromSource(BaseContainer* source) override;
  bool HasOwnRenderTarget() const override { return true; }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  void ArrangeChildren() override;
  // Drops a target of another size than the widget's; true when the children are to be drawn
  // into the target this frame.
  bool PrepareDraw() override;
  // Makes the target when missing, binds it and clears it unless "noclear" is set.
  void Draw(WidgetDrawContext* context) override;
  // After the children: back to the output.
  void DrawRenderTarget() override;

  // The target as a texture, redrawn in the next frame; null before the first draw.
  RenderTarget* GetRenderTexture();
  // The target itself, asking for nothing.
  RenderTarget* GetRenderTarget() const { return render_target_.Get(); }
  // Gives the widget a target made elsewhere (the host's for a workspace); null drops it.
  void SetRenderTarget(RefPtr<RenderTarget> target) { render_target_ = std::move(target); }

  int32_t GetFormat() const { return format_; }
  bool GetAllowAlpha() const { return allow_alpha_; }
  int32_t GetDepthMode() const { return depth_mode_; }
  void SetFormat(int32_t format) { format_ = format; }
  void SetAllowAlpha(bool allow) { allow_alpha_ = allow; }
  void SetDepthMode(int32_t mode) { depth_mode_ = mode; }

 protected:
  // Binds the target for the tree's drawing (after ending what the context still holds for the
  // previous target) and clears it unless "noclear" is set; nothing without a target.
  void BeginDrawIntoTarget(WidgetDrawContext* context);

 private:
  // Null when the device refuses (or there is none).
  RefPtr<RenderTarget> MakeRenderTarget(const WidgetDrawContext* context) const;
  int32_t ResolveDepthFormat() const;

  RefPtr<RenderTarget> render_target_;
  // The context of the draw in progress, for DrawRenderTarget (which takes none).
  WidgetDrawContext* drawing_context_ = nullptr;
  int32_t depth_mode_ = kDepthNone;
  int32_t format_ = 0;
  bool allow_alpha_ = false;
};

}  // namespace tsr
