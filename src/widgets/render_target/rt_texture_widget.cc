#include "widgets/render_target/rt_texture_widget.h"

#include <cmath>

#include "reflection/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/render_target/rt_texture_widget_class.h"

namespace tsr {
namespace {

// A pixel extent of the widget's rectangle; at least 1 so that an unlaid widget gets a target.
uint32_t PixelExtent(float extent) {
  if (!(extent >= 1.0f)) return 1;
  return static_cast<uint32_t>(std::ceil(extent));
}

}  // namespace

RTTextureWidget::RTTextureWidget() {
  SetFlags(kFlagOwnTarget);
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
    render_format_ = source->GetValue<VT::kInteger>(Class::format_index);
    if (const Vector2* size = source->GetValue<VT::kVector2>(Class::size_index)) {
      // Negative or fractional sizes from a layout mean nothing for a target.
      SetRenderSize(size->x > 0.0f ? static_cast<uint32_t>(size->x) : 0,
                    size->y > 0.0f ? static_cast<uint32_t>(size->y) : 0);
    }
  }
  SetFlags(kFlagOwnTarget);
}

WidgetSlotPtr RTTextureWidget::CreateChildSlot() {
  return WidgetSlotPtr(new FrameWidgetSlot());
}

uint32_t RTTextureWidget::GetChildSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void RTTextureWidget::ArrangeChildren() {
  FrameWidget::ArrangeVisibleChildren(GetFirstChild(), GetScreenRect());
}

void RTTextureWidget::SetRenderSize(uint32_t width, uint32_t height) {
  render_width_ = width;
  render_height_ = height;
}

bool RTTextureWidget::EnsureRenderTarget() {
  const uint32_t width = render_width_ != 0 ? render_width_ : PixelExtent(GetScreenRect().width);
  const uint32_t height =
      render_height_ != 0 ? render_height_ : PixelExtent(GetScreenRect().height);
  SoftwareRenderer* renderer = GetSoftwareRenderer();
  WidgetRenderTarget* target = render_target_.Get();
  // A target of another renderer, or of a size the widget no longer has, draws wrongly.
  if (target != nullptr && &target->GetRenderer() == renderer && target->GetWidth() == width &&
      target->GetHeight() == height) {
    return true;
  }
  render_target_.Release();
  if (renderer == nullptr) return false;
  render_target_ = WidgetRenderTarget::Create(*renderer, width, height);
  return render_target_.Get() != nullptr;
}

bool RTTextureWidget::PrepareDraw() {
  EnsureRenderTarget();
  return true;
}

void RTTextureWidget::Draw(WidgetDrawContext* context) {
  if (!EnsureRenderTarget()) return;
  BeginDrawIntoTarget(context);
}

void RTTextureWidget::BeginDrawIntoTarget(WidgetDrawContext* context) {
  WidgetRenderTarget* target = render_target_.Get();
  if (target == nullptr) return;
  WidgetRenderInterface* renderer = context != nullptr ? context->renderer : nullptr;
  // Vertices still batched were meant for the target bound before this one.
  if (renderer != nullptr) context->EndPrimitive();
  if (!target->Bind()) return;
  if ((GetFlags() & kFlagNoClear) == 0) {
    target->GetRenderer().Clear(0, kClearColor, nullptr, nullptr);
  }
  if (renderer != nullptr) renderer->ResetState(context->context_id);
}

WidgetRenderTarget* RTTextureWidget::GetRenderTexture() {
  WidgetRenderTarget* target = render_target_.Get();
  if (target != nullptr) target->MarkInUse();
  return target;
}

}  // namespace tsr
