/*
 * Draws and runs a window: a styled body under an optional title bar that can be dragged,
 * collapsed on a click and resized from the bottom-right corner. Child layout is left to
 * FrameWidget's static helpers, given the rectangle below the title. The state flags tie the parts
 * together: a mouse press sets dragging or resizing, moves turn pointer travel into slot offsets,
 * and the release clears them. Title size and slot offsets are in reference units, image parts and
 * mouse positions in pixels, so the DPI scale enters wherever they meet.
 */
#include "widgets/library/window/window_widget.h"

#include <algorithm>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_class.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/manager/translate_widget_text.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The style part shown at each frame position, in reading order: the body, then the title bar.
constexpr int32_t kBodyParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
// Parts run clockwise from the top-left corner with the centre last, and the title's lie nine
// above the body's: position 3, the left edge, is part 7 in the body and 16 here.
constexpr int32_t kTitleParts[9] = {9, 10, 11, 16, 17, 12, 15, 14, 13};

// Null when there is no style or no image set; PartHeight and PartWidth turn a null entry into 0,
// so an unstyled window measures as if it had no borders.
const ImageSetEntry* PartEntry(const WidgetStyle* style, int32_t state, int32_t part) {
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  return set != nullptr ? set->GetEntry(style->GetStateImage(state, part)) : nullptr;
}

// A text colour tinted by the packed draw colour: each of red, green and blue scaled by the
// draw colour's channel, the alpha the draw colour's.
uint32_t TintTextColour(uint32_t text, uint32_t tint) {
  uint32_t out = tint & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // The product is at most 255 * 255, well inside 32 bits. 128 tinted by 128 gives 64, and a
    // tint of 255 leaves the channel as it was.
    const uint32_t channel = ((text >> shift) & 0xFFu) * ((tint >> shift) & 0xFFu) / 255u;
    out |= channel << shift;
  }
  return out;
}

// The workspace lookup caches on the widget, so it is not const.
WorkspaceWidget* WorkspaceOf(const Widget& widget) {
  return ItemCast<WorkspaceWidget>(const_cast<Widget&>(widget).GetWorkspace());
}

}  // namespace

float WindowWidget::DpiScale() const {
  WorkspaceWidget* workspace = WorkspaceOf(*this);
  // The fallback of 1 keeps the divisions by the scale valid for a widget outside a workspace.
  return workspace != nullptr ? workspace->GetDpiScale() : 1.0f;
}

float WindowWidget::PartHeight(int32_t state, int32_t part) const {
  const ImageSetEntry* entry = PartEntry(GetStyle(), state, part);
  return entry != nullptr ? entry->height : 0.0f;
}

float WindowWidget::PartWidth(int32_t state, int32_t part) const {
  const ImageSetEntry* entry = PartEntry(GetStyle(), state, part);
  return entry != nullptr ? entry->width : 0.0f;
}

// The bar's height in reference units. With a title size of 30, border parts of 6 pixels each and
// a scale of 2 it is 30 + 12 / 2 = 36; Draw reckons the same bar in pixels as 72. The two
// formulas, and the one in Measure, have to change together.
float WindowWidget::GetTitleHeight() const {
  if (!IsTitleVisible()) return 0.0f;
  WorkspaceWidget* workspace = WorkspaceOf(*this);
  if (GetStyle() == nullptr || workspace == nullptr) return title_size_;
  const int32_t state = IsEnabled() ? kNormal : kDisabled;
  return title_size_ + (PartHeight(state, kTitleRightTop) + PartHeight(state, kTitleBottom)) /
                           workspace->GetDpiScale();
}

void WindowWidget::SetTitleVisible(bool visible) {
  // An unchanged value returns early and spares a layout pass.
  if (visible == IsTitleVisible()) return;
  if (visible) {
    SetStateFlags(kStateTitleVisible);
  } else {
    ClearStateFlags(kStateTitleVisible);
  }
  InvalidateLayout();
}

// Governs only the click zone and the room Measure keeps for it; a window already collapsed stays
// so.
void WindowWidget::SetCollapsible(bool collapsible) {
  if (collapsible) {
    SetStateFlags(kStateCollapsible);
  } else {
    ClearStateFlags(kStateCollapsible);
  }
}

void WindowWidget::SetCollapsed(bool collapsed) {
  // The flag changes before the children do, so handlers run by SetVisible already find the new
  // state.
  if (collapsed) {
    SetStateFlags(kStateCollapsed);
  } else {
    ClearStateFlags(kStateCollapsed);
  }
  // SetVisible may run handlers that detach siblings: the walk holds the next one.
  RefPtr<Widget> child(GetFirstChild());
  while (child) {
    RefPtr<Widget> next(child->GetNextSibling());
    child->SetVisible(!collapsed);
    child = std::move(next);
  }
}

void WindowWidget::SetTitle(const char* title) {
  TranslateWidgetText(title_, *this, title != nullptr ? title : "");
}

WidgetRect WindowWidget::GetClipRect() const {
  const WidgetRect& r = GetScreenRect();
  // The insets are stored left, right, top, bottom, not in the x, y order of the rectangle.
  const auto [left, right, top, bottom] = clip_insets_;
  // Insets wider than the window give an empty rectangle: width 10 with 8 on both sides is 0, not
  // -6.
  return {r.x + left, r.y + top, std::max(0.0f, r.width - left - right),
          std::max(0.0f, r.height - top - bottom)};
}

WidgetRect WindowWidget::GetChildClipRect() const {
  if (IsDoNotClipRect()) return {0.0f, 0.0f, kUnboundedExtent, kUnboundedExtent};
  return GetClipRect();
}

void WindowWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(WindowWidgetClass::kClassHash)) return;
  using C = WindowWidgetClass;
  // A source without a title of its own leaves title_ as it is, while the properties below are
  // read whether set or not.
  if (source->IsSet(C::title_index))
    SetTitle(source->GetValue<VariableType::kString>(C::title_index));
  if (source->GetValue<VariableType::kBoolean>(C::title_visible_index)) {
    SetStateFlags(kStateTitleVisible);
  } else {
    ClearStateFlags(kStateTitleVisible);
  }
  title_size_ = source->GetValue<VariableType::kScalar>(C::title_size_index);
  SetCollapsible(source->GetValue<VariableType::kBoolean>(C::collapsible_index));
  ApplyLayoutFontProperties(GetFontProperties(),
                            source->GetValue<VariableType::kObject>(C::font_properties_index),
                            GetWidgetManager());
}

Vector2 WindowWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const float s = DpiScale();
  const int32_t state = IsEnabledInHierarchy() ? kNormal : kDisabled;
  // Part sizes are pixels and the result is in reference units, hence the division. This width is
  // added to the content's, and is all that remains across when the window is collapsed with no
  // title to show.
  Vector2 size{PartWidth(state, kTitleLeftTop) / s, 0.0f};
  if (!IsCollapsed()) {
    const Vector2 content = FrameWidget::ComputeContentSize(GetFirstChild());
    size.x += content.x;
    size.y += content.y;
  }
  const FontProperties& properties = GetFontProperties();
  if (properties.font == nullptr || !IsTitleVisible()) return size;
  WidgetTextSize text{0.0f, 0.0f};
  MeasureTextSize(&text, properties, title_.c_str(), static_cast<int32_t>(title_.Length()),
                  title_size_);
  size.y += title_size_ + (PartHeight(state, kTitleRightTop) + PartHeight(state, kTitleBottom)) / s;
  // std::max returns one of its two arguments unchanged, so the exact float comparison below can
  // tell whether the title set the width. Content of 110 and a title of 150 give 150 plus the
  // zone; a title of 90 leaves 110. A tie also adds the zone.
  size.x = std::max(size.x, text.width);
  // Room for the collapse zone beside a title that sets the width.
  if ((state_flags_ & kStateCollapsible) != 0 && text.width == size.x) size.x += kCollapseZone;
  return size;
}

void WindowWidget::ArrangeChildren() {
  WidgetRect content = GetScreenRect();
  // Zero when the title is hidden, so the children then get the whole rectangle.
  const float title = GetTitleHeight();
  content.y += title;
  content.height -= title;
  FrameWidget::ArrangeVisibleChildren(GetFirstChild(), content);
}

void WindowWidget::RelayoutChild(Widget* child) {
  FrameWidget::RelayoutAnchoredChild(this, child);
}

void WindowWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  // Tested after snapping, since a thin window can round to nothing.
  if (r.width == 0.0f || r.height == 0.0f) return;
  const uint32_t colour = PackWidgetColour(context->colour);
  // The state comes from the draw flags handed down, not from the window's own IsEnabled.
  const int32_t state = (context->widget_flags & kDrawFlagDisabled) != 0 ? kDisabled : kNormal;
  const float s = DpiScale();
  if (!IsTitleVisible()) {
    if (!IsCollapsed()) DrawStyledFrame(*context, r, *style, state, colour, kBodyParts);
    return;
  }
  // In pixels: only the title size is scaled, as image parts are drawn at their own size.
  const float title =
      s * title_size_ + PartHeight(state, kTitleRightTop) + PartHeight(state, kTitleBottom);
  DrawStyledFrame(*context, {r.x, r.y, r.width, title}, *style, state, colour, kTitleParts);
  if (!IsCollapsed()) {
    DrawStyledFrame(*context, {r.x, r.y + title, r.width, r.height - title}, *style, state, colour,
                    kBodyParts);
  }
  // Drawn last so that the text lies over the title frame.
  DrawTitleText(*context, colour, s);
}

void WindowWidget::DrawTitleText(WidgetDrawContext& context, uint32_t colour, float s) const {
  const FontProperties& properties = GetFontProperties();
  // Has to return before BeginTextPrimitive, so that each begin meets its EndTextPrimitive.
  if (title_.IsEmpty() || properties.font == nullptr) return;
  const bool disabled = (context.widget_flags & kDrawFlagDisabled) != 0;
  const uint32_t text_colour =
      TintTextColour(disabled ? properties.style.disabled_color : properties.style.color, colour);
  const int32_t state = disabled ? kDisabled : kNormal;
  const WidgetRect& rect = GetScreenRect();
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginTextPrimitive(properties, 2, &context.clip_rect, identity);
  context.DrawText(
      properties, {rect.x + PartWidth(state, kTitleLeftTop), rect.y + PartHeight(state, kTitleTop)},
      s * title_size_, title_.c_str(), static_cast<int32_t>(title_.Length()), text_colour, 0.0f);
  context.EndTextPrimitive(properties);
}

WidgetSlotPtr WindowWidget::CreateChildSlot() {
  return WidgetSlotPtr(new FrameWidgetSlot());
}

// Has to name the type CreateChildSlot makes, as does the class's GetSlotTypeId.
uint32_t WindowWidget::GetChildSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

// The zone tests compare pixels with the title size scaled by the DPI scale, as Draw does.
bool WindowWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled()) return false;
  const float s = DpiScale();
  // Only a left press on the window itself picks a zone, not one that came from a child. Other
  // presses leave the flags alone, so a second button pressed during a drag captures again and
  // answers true.
  if (event.button == 0 && GetWorkspace() != nullptr && event.widget == this) {
    const WidgetRect& r = GetScreenRect();
    const float dx = static_cast<float>(event.x) - r.x;
    const float dy = static_cast<float>(event.y) - r.y;
    const float bar = s * title_size_;
    ClearStateFlags(kStateDragging | kStateResizing);
    if (IsTitleVisible() && dy < bar) {
      if ((state_flags_ & kStateCollapsible) != 0 && r.width - kCollapseZone < dx && dx < r.width) {
        // SetCollapsed can run handlers that let go of this window; the reference keeps it alive
        // through Update.
        RefPtr<Widget> hold(this);
        SetCollapsed(!IsCollapsed());
        Update();
      }
      // Reached after a collapse click too, so the window can also be dragged from that zone.
      SetStateFlags(kStateDragging);
    }
    // A square in the bottom-right corner with the bar's size as its side: for a 400 by 300 window
    // and a bar of 30, dx above 370 and dy above 270. In a window lower than two bars it can
    // overlap the title, and both flags are then set.
    if (IsTitleVisible() && dx > r.width - bar && dy > r.height - bar) {
      SetStateFlags(kStateResizing);
    }
    // Kept in reference units, so that differences can be added straight to the slot's offsets.
    grab_x_ = static_cast<float>(event.x) / s;
    grab_y_ = static_cast<float>(event.y) / s;
  }
  if ((state_flags_ & (kStateDragging | kStateResizing)) == 0) return false;
  // With the capture, moves keep coming here when the pointer leaves the window.
  if (WidgetManager* manager = GetWidgetManager()) manager->SetMouseCapture(this);
  return true;
}

bool WindowWidget::OnMouseMove(WidgetEventMouseMove& event) {
  auto* slot = ItemCast<FrameWidgetSlot>(GetSlot());
  WidgetManager* manager = GetWidgetManager();
  // Moves count only while the left button is held on the widget the event names.
  if (slot == nullptr || !IsEnabled() || manager == nullptr ||
      manager->GetPressedWidget(0) != event.widget || GetWorkspace() == nullptr) {
    return false;
  }
  RefPtr<Widget> hold(this);
  const float s = DpiScale();
  const float px = static_cast<float>(event.x) / s;
  const float py = static_cast<float>(event.y) / s;
  const float dx = px - grab_x_;
  const float dy = py - grab_y_;
  if ((state_flags_ & kStateDragging) != 0) {
    const float* o = slot->GetOffsetsRef();
    // Copied out before any call that could change what `o` points at.
    const float left = o[0], top = o[1], right = o[2], bottom = o[3];
    InvalidateLayout();
    // Right and bottom fall by what left and top gain: a move of 5 across turns left 10 and right
    // 40 into 15 and 35. Resizing below changes only right and bottom, so the top-left corner
    // stays.
    slot->SetOffsets(left + dx, top + dy, right - dx, bottom - dy);
    Update();
  }
  // The layout pass may have run handlers that moved the window to another slot.
  slot = ItemCast<FrameWidgetSlot>(GetSlot());
  if ((state_flags_ & kStateResizing) != 0 && slot != nullptr) {
    const float* o = slot->GetOffsetsRef();
    const float left = o[0], top = o[1], right = o[2], bottom = o[3];
    InvalidateLayout();
    slot->SetOffsets(left, top, right - dx, bottom - dy);
    Update();
  }
  // Each move is measured from the one before: pointer positions 100, 104 and 109 give steps of 4
  // and 5. Without this the whole distance would be added again each time.
  grab_x_ = px;
  grab_y_ = py;
  return (state_flags_ & (kStateDragging | kStateResizing)) != 0;
}

bool WindowWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  if ((state_flags_ & (kStateDragging | kStateResizing)) != 0) {
    WidgetManager* manager = GetWidgetManager();
    // A capture that another widget has since taken is left alone.
    if (manager != nullptr && manager->GetMouseCapture() == this) manager->SetMouseCapture(nullptr);
  }
  ClearStateFlags(kStateDragging | kStateResizing);
  return false;
}

WindowWidgetClass::WindowWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(WindowWidget::kStateNames);
  RegisterImagePartNames(WindowWidget::kPartNames);
}

void WindowWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // By default a window is collapsible but has no title, and the collapse zone answers only once
  // the title is visible.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Title",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Title",
       .category = "Window",
       .index = &title_index},
      {.type = VariableType::kBoolean,
       .name = "Title Visible",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Is title visible",
       .category = "Window",
       .index = &title_visible_index},
      {.type = VariableType::kScalar,
       .name = "Title Size",
       .default_text = "30.0",
       .editor_kind = "editbox",
       .description = "Title text and bar size",
       .category = "Window",
       .index = &title_size_index},
      {.type = VariableType::kBoolean,
       .name = "Is Collapsible",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Is window collapsible to title",
       .category = "Window",
       .index = &collapsible_index},
      {.type = VariableType::kObject,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "Window",
       .index = &font_properties_index},
  };
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void WindowWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  // Makes the source for a frame slot, matching the type GetSlotTypeId reports and the slots
  // CreateChildSlot builds.
  CreateFrameSlotSource(out, position);
}

uint32_t WindowWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

}  // namespace tsr
