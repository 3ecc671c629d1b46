/*
 * Redirects a widget's drawing into an off-screen target that can be shown elsewhere as a texture.
 * PrepareDraw decides whether to redraw and drops a target of the wrong size, Draw creates a
 * missing target and binds it, and DrawRenderTarget must follow to unbind it; what is drawn in
 * between lands in the target. The target is kept between draws, while the drawing context is
 * remembered only from binding to unbinding.
 */
#include "widgets/render_target/rt_texture_widget.h"

#include <string>
#include <utility>

#include "reflection/containers/base_container.h"
#include "visual/device/render_target_device.h"
#include "widgets/draw/draw_context.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/render_target/resolve_target_format.h"
#include "widgets/render_target/rt_texture_widget_class.h"

namespace tsr {
namespace {

bool IsKnownDepthFormat(int32_t format) {
  return format == RTTextureWidget::kDepthFormatNormal ||
         format == RTTextureWidget::kDepthFormatLowQuality || format == -36 || format == -35;
}

// A side of the widget's rectangle in whole pixels (truncated; NaN and negatives give 0).
uint32_t PixelSide(float extent) {
  // Sides of 65536 and more also give 0. The range is tested before the cast because converting a
  // float that does not fit the integer is undefined.
  return extent >= 1.0f && extent < 65536.0f ? static_cast<uint32_t>(extent) : 0;
}

}  // namespace

RTTextureWidget::RTTextureWidget() {
  SetFlags(kFlagNeedsRedraw);
}

RTTextureWidget::~RTTextureWidget() {
  render_target_.Release();
}

void RTTextureWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class != nullptr && source_class->IsA(RTTextureWidgetClass::kClassHash)) {
    using VT = VariableType;
    using Class = RTTextureWidgetClass;
    if (source->GetValue<VT::kBoolean>(Class::render_always_index)) SetFlags(kFlagRenderAlways);
    if (source->GetValue<VT::kBoolean>(Class::no_clear_index)) SetFlags(kFlagNoClear);
    format_ = source->GetValue<VT::kInteger>(Class::format_index);
    allow_alpha_ = source->GetValue<VT::kBoolean>(Class::allow_alpha_index);
    depth_mode_ = source->GetValue<VT::kInteger>(Class::use_depth_index);
  }
  // Outside the class test, so a redraw is requested after any load, even from a null source.
  SetFlags(kFlagNeedsRedraw);
}

WidgetSlotPtr RTTextureWidget::CreateChildSlot() {
  return WidgetSlotPtr(new FrameWidgetSlot());
}

uint32_t RTTextureWidget::GetChildSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

// Children carry the FrameWidgetSlot made by CreateChildSlot, which is why the frame widget's
// arrangement can be used here.
void RTTextureWidget::ArrangeChildren() {
  FrameWidget::ArrangeVisibleChildren(GetFirstChild(), GetScreenRect());
}

bool RTTextureWidget::PrepareDraw() {
  const RenderTarget* target = render_target_.Get();
  // Compares the truncated sides, the same ones MakeRenderTarget uses. Against the raw width, a
  // widget 199.7 wide would never match its 199 pixel target and would lose it on every call.
  if (target != nullptr && (target->GetWidth() != PixelSide(GetScreenRect().width) ||
                            target->GetHeight() != PixelSide(GetScreenRect().height))) {
    render_target_.Release();
  }
  // The redraw request is used up by this call: a second call returns false unless a new request
  // came in or the widget renders always.
  if ((GetFlags() & kFlagNeedsRedraw) == 0) return (GetFlags() & kFlagRenderAlways) != 0;
  ClearFlags(kFlagNeedsRedraw);
  return true;
}

int32_t RTTextureWidget::ResolveDepthFormat() const {
  switch (depth_mode_) {
    case kDepthNone:
      return 0;
    case kDepthInherit: {
      const RenderTargetDevice* device = GetRenderTargetDevice();
      if (device == nullptr) return 0;
      const RenderTarget* output = device->GetOutputTarget(device->GetOutputContext());
      // An output whose depth format is not one of the four known codes is passed over for the
      // device's default.
      if (output != nullptr && IsKnownDepthFormat(output->GetDepthFormat())) {
        return output->GetDepthFormat();
      }
      return device->GetDefaultDepthFormat();
    }
    case kDepthLowQuality:
      return kDepthFormatLowQuality;
    default:
      return kDepthFormatNormal;
  }
}

RefPtr<RenderTarget> RTTextureWidget::MakeRenderTarget(const WidgetDrawContext* context) const {
  RenderTargetDevice* device = GetRenderTargetDevice();
  if (device == nullptr) return nullptr;
  RenderClearValues clear;
  // Without a context the clear colour keeps the defaults of RenderClearValues.
  if (context != nullptr) {
    for (int i = 0; i < 4; ++i) clear.color[i] = context->colour[i];
  }
  clear.depth = 1.0f;
  const uint32_t flags = depth_mode_ != kDepthNone ? kRenderTargetOrdinary | kRenderTargetWithDepth
                                                   : kRenderTargetOrdinary;
  const std::string name = *GetName() != '\0' ? GetName() : "RTTextureWidget";
  return device->CreateRenderTarget(
      PixelSide(GetScreenRect().width), PixelSide(GetScreenRect().height),
      ResolveTargetFormat(format_, allow_alpha_), ResolveDepthFormat(), 0, flags, name, clear);
}

void RTTextureWidget::Draw(WidgetDrawContext* context) {
  // Created on demand, after the first PrepareDraw or one that dropped the old target. When none
  // can be made, nothing is bound.
  if (render_target_ == nullptr) render_target_ = MakeRenderTarget(context);
  if (render_target_ == nullptr) return;
  BeginDrawIntoTarget(context);
}

void RTTextureWidget::BeginDrawIntoTarget(WidgetDrawContext* context) {
  RenderTarget* target = render_target_.Get();
  RenderTargetDevice* device = GetRenderTargetDevice();
  if (target == nullptr || device == nullptr) return;
  WidgetRenderInterface* renderer = context != nullptr ? context->renderer : nullptr;
  // Vertices still batched were meant for the target bound before this one.
  if (renderer != nullptr) context->EndPrimitive();
  if (!device->BindRenderTarget(0, target)) return;
  if ((GetFlags() & kFlagNoClear) == 0) device->Clear(0, kClearTargetColor, nullptr, nullptr);
  // Remembered only after a successful bind, for DrawRenderTarget to flush the same context.
  drawing_context_ = context;
  if (renderer != nullptr) renderer->ResetState(context->context_id);
}

void RTTextureWidget::DrawRenderTarget() {
  // Takes the context and clears the member at once, so no stale pointer remains even on the early
  // return below.
  WidgetDrawContext* context = std::exchange(drawing_context_, nullptr);
  RenderTargetDevice* device = GetRenderTargetDevice();
  if (render_target_ == nullptr || device == nullptr) return;
  // Flushes while the target is still bound; later, the batched vertices would go to whatever is
  // bound next.
  if (context != nullptr && context->renderer != nullptr) context->EndPrimitive();
  device->UnbindRenderTarget(0);
  if (context != nullptr && context->renderer != nullptr) {
    context->renderer->ResetState(context->context_id);
  }
}

// Asking for the texture also requests a redraw, so a caller that fetches it regularly keeps it
// current. The pointer is null until a draw has made the target, and a caller that keeps it needs
// its own reference, as a resize releases the widget's.
RenderTarget* RTTextureWidget::GetRenderTexture() {
  SetFlags(kFlagNeedsRedraw);
  return render_target_.Get();
}

}  // namespace tsr
