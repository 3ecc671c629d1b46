/*
 * Maps canvas units to pixels and draws the content either straight to the screen or through a
 * render target of the widget's own, which is then blended onto what was bound before. Draw picks
 * the path, and the draw origin is set before DrawContent runs: the widget's corner on the screen,
 * zero in the own target. Pending primitives are ended before each change of target so that they
 * land where they were meant. The own target is kept between frames and remade only when its
 * whole-pixel size changes.
 */
#include "widgets/library/canvas/canvas_widget_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "config/support/config_variable_table.h"
#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "visual/device/render_target_device.h"
#include "widgets/draw/draw_context.h"
#include "widgets/library/layout/layout_slot_classes.h"

namespace tsr {
namespace {

// NaN needs its own test: it compares unequal to zero and would spread through every conversion.
bool IsZeroOrNan(float value) {
  return value == 0.0f || std::isnan(value);
}

// Composes the drawn target onto what the context drew into before, at the integer rectangle.
void ComposeOntoScreen(RenderTargetDevice& device, uint32_t context, RenderTarget* target,
                       RenderTarget* destination, const WidgetRect& rect) {
  // With no target bound before, the canvas goes onto the context's output target; with neither,
  // there is nothing to compose onto.
  if (destination == nullptr) destination = device.GetOutputTarget(context);
  if (destination == nullptr) return;
  RenderTargetCopyRecord copy;
  copy.source = target;
  copy.source_region = {0, 0, target->GetWidth(), target->GetHeight()};
  copy.destination = destination;
  // Far-off or non-finite rectangles saturate instead of overflowing.
  const int32_t left = SaturatingCast<int32_t>(std::max(rect.x, 0.0f));
  const int32_t top = SaturatingCast<int32_t>(std::max(rect.y, 0.0f));
  // Adds in 64 bits and then caps: a start of 2147483520 with an extent of 1000 ends at 2147483647
  // instead of wrapping to a negative edge.
  const auto end = [](int32_t start, float extent) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{start} + SaturatingCast<int32_t>(extent),
                                                  std::numeric_limits<int32_t>::max()));
  };
  copy.destination_rect = {left, top, end(left, rect.width), end(top, rect.height)};
  copy.blend = RenderBlend::kAlpha;
  copy.opacity = 1.0f;
  device.CopyTarget(context, copy);
}

}  // namespace

CanvasWidgetBase::~CanvasWidgetBase() = default;

void CanvasWidgetBase::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(CanvasWidgetBaseClass::kClassHash)) return;
  using C = CanvasWidgetBaseClass;
  const Vector2* units = source->GetValue<VariableType::kVector2>(C::size_in_units_index);
  size_in_units_ = units != nullptr ? *units : Vector2{1000.0f, 1000.0f};
  // A zero extent would divide every conversion by zero.
  if (IsZeroOrNan(size_in_units_.x) || IsZeroOrNan(size_in_units_.y)) size_in_units_ = {1.0f, 1.0f};
  zoom_ = source->GetValue<VariableType::kScalar>(C::zoom_index);
  const Vector2* offset = source->GetValue<VariableType::kVector2>(C::offset_index);
  offset_ = offset != nullptr ? *offset : Vector2{0.0f, 0.0f};
  clear_ = source->GetValue<VariableType::kBoolean>(C::clear_index);
  // Unlike the size and the offset, a missing colour has no fallback here: the current one stays,
  // for instance one given to SetClear.
  if (const Vector4* c = source->GetValue<VariableType::kColor>(C::clear_colour_index)) {
    clear_colour_.color[0] = c->x;
    clear_colour_.color[1] = c->y;
    clear_colour_.color[2] = c->z;
    clear_colour_.color[3] = c->w;
  }
  own_target_ = source->GetValue<VariableType::kBoolean>(C::own_target_index);
}

void CanvasWidgetBase::SetClear(bool clear, const RenderClearValues& colour) {
  clear_ = clear;
  clear_colour_ = colour;
}

// The width alone sets the scale, so a unit is as long down as across: 500 pixels for 1000 units
// give 0.5 on both axes.
float CanvasWidgetBase::PixelPerUnit() const {
  return GetScreenRect().width / size_in_units_.x;
}

Vector2 CanvasWidgetBase::PosToPixels(const Vector2& units) const {
  const float k = PixelPerUnit() * zoom_;
  return {units.x * k - offset_.x, units.y * k - offset_.y};
}

// A size has no position, so the offset is left out.
Vector2 CanvasWidgetBase::SizeToPixels(const Vector2& units) const {
  const float k = PixelPerUnit() * zoom_;
  return {units.x * k, units.y * k};
}

// Changes the zoom while the given point keeps its pixel, by moving the offset as far as the
// scaled point moves. At 0.5 pixels per unit, unit 100, offset 0 and zoom 1 to 2, the offset
// becomes 0 - 50 * (1 - 2) = 50; the point was at 50 and is now at 100 - 50 = 50. Both offset
// lines need the old zoom, so zoom_ is set last.
void CanvasWidgetBase::ZoomAt(const Vector2& units, float zoom) {
  const float c = PixelPerUnit();
  offset_.x -= c * units.x * (zoom_ - zoom);
  offset_.y -= c * units.y * (zoom_ - zoom);
  zoom_ = zoom;
}

void CanvasWidgetBase::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  const WidgetRect& rect = GetScreenRect();
  // A side of 0.9 would floor to 0 for the own target, so a rectangle below one pixel either way
  // is not drawn at all.
  if (rect.width < 1.0f || rect.height < 1.0f) return;
  // Without a device the canvas draws straight to the screen, even when it is set to use its own
  // target.
  if (own_target_ && GetRenderTargetDevice() != nullptr) {
    DrawIntoOwnTarget(*context, rect);
    return;
  }
  draw_origin_ = {rect.x, rect.y};
  DrawContent(*context);
  context->EndPrimitive();
}

// True once render_target_ has the asked size, reused or newly made. Size is the only condition
// for reuse, so a clear colour changed later does not remake the target; DrawIntoOwnTarget passes
// the current colour to its own clear instead.
bool CanvasWidgetBase::EnsureOwnTarget(WidgetDrawContext& context, int32_t width, int32_t height) {
  RenderTargetDevice* device = GetRenderTargetDevice();
  if (render_target_ && render_target_->GetWidth() == width &&
      render_target_->GetHeight() == height) {
    return true;
  }
  RefPtr<RenderTarget> made = device->CreateRenderTarget(
      static_cast<uint32_t>(width), static_cast<uint32_t>(height), kTargetFormat, 0, 0,
      kTargetFlags, std::string("CanvasWidgetRT_") + GetName(), clear_colour_);
  // The old target goes even when no new one could be made (a side past the device's limit).
  render_target_ = made;
  if (!render_target_) return false;
  // A new target starts from its clear colour, whatever the device gave it.
  RenderTarget* previous = device->GetBoundTarget(context.context_id);
  device->BindRenderTarget(context.context_id, render_target_.Get());
  device->Clear(context.context_id, kClearTargetColor, nullptr, nullptr);
  if (previous != nullptr) {
    device->BindRenderTarget(context.context_id, previous);
  } else {
    device->UnbindRenderTarget(context.context_id);
  }
  return true;
}

void CanvasWidgetBase::DrawIntoOwnTarget(WidgetDrawContext& context, const WidgetRect& rect) {
  RenderTargetDevice* device = GetRenderTargetDevice();
  const int32_t width = SaturatingCast<int32_t>(std::floor(rect.width));
  const int32_t height = SaturatingCast<int32_t>(std::floor(rect.height));
  if (!EnsureOwnTarget(context, width, height)) return;
  // What earlier widgets left pending belongs to the screen, not to the canvas's target.
  context.EndPrimitive();
  // The target is held: drawing may run nothing that drops it, but a resize elsewhere could.
  RefPtr<RenderTarget> target = render_target_;
  // Held across the drawing, to be bound again and composed onto afterwards; null when nothing was
  // bound.
  RefPtr<RenderTarget> screen(device->GetBoundTarget(context.context_id));
  device->BindRenderTarget(context.context_id, target.Get());
  // The target outlives the frame, so without this clear the new content is drawn over that of
  // earlier frames.
  if (clear_) device->Clear(context.context_id, kClearTargetColor, nullptr, &clear_colour_);
  WidgetRect previous_viewport{0.0f, 0.0f, 0.0f, 0.0f};
  if (context.renderer != nullptr) {
    // The earlier scissor rectangle is kept for the restore at the end. The new one starts at zero
    // because it is in the target's own coordinates, not the screen's.
    context.renderer->SetScissor(previous_viewport, context.context_id,
                                 {0.0f, 0.0f, rect.width, rect.height});
  }
  draw_origin_ = {0.0f, 0.0f};
  DrawContent(context);
  // Has to come before the unbind, or primitives still pending would miss the canvas's target.
  context.EndPrimitive();
  device->UnbindRenderTarget(context.context_id);
  if (screen) device->BindRenderTarget(context.context_id, screen.Get());
  ComposeOntoScreen(*device, context.context_id, target.Get(), screen.Get(), rect);
  if (context.renderer != nullptr) {
    WidgetRect ignored{0.0f, 0.0f, 0.0f, 0.0f};
    context.renderer->SetScissor(ignored, context.context_id, previous_viewport);
  }
}

void CanvasWidgetBaseClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector2,
       .name = "SizeInUnits",
       .default_text = "1000 1000",
       .editor_kind = "editbox",
       .range_text = "0.001 inf",
       .category = "Canvas Base",
       .index = &size_in_units_index},
      {.type = VariableType::kScalar,
       .name = "ZoomLevel",
       .default_text = "1",
       .editor_kind = "editbox",
       .category = "Canvas Base",
       .index = &zoom_index},
      {.type = VariableType::kVector2,
       .name = "OffsetPixels",
       .editor_kind = "editbox",
       .category = "Canvas Base",
       .index = &offset_index},
      {.type = VariableType::kBoolean,
       .name = "Use own Render Target",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "If true, creates a custom RT to draw to.",
       .category = "Canvas Base",
       .index = &own_target_index},
      {.type = VariableType::kBoolean,
       .name = "Clear",
       .default_text = "0",
       .editor_kind = "checkbox",
       .category = "Canvas Base",
       .index = &clear_index},
      {.type = VariableType::kColor,
       .name = "ClearColor",
       .default_text = "0 0 0 0",
       .editor_kind = "colorPicker",
       .category = "Canvas Base",
       .index = &clear_colour_index},
  };
  // With a parent of the same type key, the method returns before the "Clipping" change, so the
  // default that parent carries is not replaced at this level.
  const bool own_declarations = parent == nullptr || parent->GetTypeKey() != GetTypeKey();
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
  if (!own_declarations) return;
  // Children of a canvas are not clipped ("False").
  ChangeInheritedDefault(*this, FindVariable("Clipping"), "2");
}

}  // namespace tsr
