/*
 * Turns one child into scrollable content: ArrangeChildren measures it, places it unscrolled and
 * shifts it by position_, a fraction per direction of the length that does not fit. The same pass
 * stores content_size_ and view_fraction_, which the thumb geometry, the drawing and the pixel
 * conversions read, so these describe the last layout pass. Presses, drags and clicks find a new
 * fraction through HitZone, ThumbOf and PositionAt; the wheel and ScrollToView work from the
 * scrollable range. These paths end in SetScrollPosition, which clamps, raises the events and asks
 * for a new layout. ScrollToView, the wheel and the pixel methods multiply content_size_ by the
 * DPI scale; the layout pass does not.
 */
#include "widgets/library/scroll/scroll_layout_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/imageset/image_set.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/slots/alignable_slot.h"
#include "widgets/slots/slot_source.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The integers are the direction bits that ScrollsHorizontally and ScrollsVertically test, so
// "Both" is 1 | 2 = 3.
const ParmEnumInteger kDirectionOptions[] = {{"Horizontal", 1}, {"Vertical", 2}, {"Both", 3}, {}};

// Moves the widget and all its descendants, parents first.
void MoveSubtree(Widget* widget, float dx, float dy) {
  WidgetRect rect = widget->GetScreenRect();
  rect.x += dx;
  rect.y += dy;
  widget->SetScreenRect(rect);
  // Screen rectangles are absolute, so a child does not follow its parent by itself: each
  // descendant gets the same shift.
  for (Widget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    MoveSubtree(child, dx, dy);
  }
}

// std::clamp hands NaN back unchanged because both its comparisons fail, so SetScrollPosition
// tests for finite values before it clamps.
float Clamp01(float value) {
  return std::clamp(value, 0.0f, 1.0f);
}

// The view fraction of one direction: view ÷ content, 1 without content.
float ViewFraction(float view, float content) {
  // A view of 100 over a content of 400 gives 0.25. Content smaller than the view is clamped to 1,
  // which ThumbOf turns into a thumb as long as the bar.
  return content <= 0.0f ? 1.0f : Clamp01(view / content);
}

// One direction of ScrollToView: the new position that shows [start, start + size) in the view
// [view_start, view_start + view) over `range` scrollable pixels. Larger than the view: its
// start comes to the view's start.
float PositionShowing(float position, float range, float start, float size, float view_start,
                      float view) {
  // With nothing to scroll the position is kept, which also keeps a zero range out of the
  // divisions below.
  if (range <= 0.0f) return position;
  if (size > view) return std::min(1.0f, (range * position + (start - view_start)) / range);
  // Range 200 at position 0.5 means 100 pixels are scrolled. With a view from 0 to 100, a
  // rectangle from 130 to 150 ends 50 past it, so the result is (100 + 50) / 200 = 0.75.
  const float past_end = start + size - (view_start + view);
  if (past_end > 0.0f) return std::min(1.0f, (range * position + past_end) / range);
  // A rectangle that starts 30 before the same view gives (100 - 30) / 200 = 0.35. A result below
  // 0 is left for SetScrollPosition to clamp.
  if (view_start - start > 0.0f) {
    return std::min(1.0f, (range * position - (view_start - start)) / range);
  }
  return position;
}

// The factor from the units of content_size_ to the pixels of the screen rectangles; 1 while the
// widget has no workspace.
float DpiScaleOf(Widget* widget) {
  auto* workspace = ItemCast<WorkspaceWidget>(widget->GetWorkspace());
  return workspace != nullptr ? workspace->GetDpiScale() : 1.0f;
}

}  // namespace

// The focus state has no part in the choice: a focused, enabled widget uses the Normal row.
int32_t ScrollLayoutWidget::BarRow(bool disabled) const {
  return disabled ? kDisabled : kNormal;
}

// A missing style, image set or entry counts as width 0, so the layout and drawing sums work
// without a test for each image.
float ScrollLayoutWidget::ImageWidth(int32_t row, int32_t part) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  if (set == nullptr) return 0.0f;
  const ImageSetEntry* entry = set->GetEntry(style->GetStateImage(row, part));
  return entry != nullptr ? entry->width : 0.0f;
}

float ScrollLayoutWidget::ImageHeight(int32_t row, int32_t part) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  if (set == nullptr) return 0.0f;
  const ImageSetEntry* entry = set->GetEntry(style->GetStateImage(row, part));
  return entry != nullptr ? entry->height : 0.0f;
}

// The row follows the enabled state of the whole hierarchy, so the thickness can change with it
// when the two rows hold images of different sizes. Centre images 12 and 16 wide give 16.
float ScrollLayoutWidget::GetBarThickness() const {
  if (GetStyle() == nullptr) return 0.0f;
  const int32_t row = BarRow(!IsEnabledInHierarchy());
  return std::max(ImageWidth(row, kBarCenter), ImageWidth(row, kBackgroundCenter));
}

WidgetRect ScrollLayoutWidget::GetChildClipRect() const {
  // Without clipping the rectangle is made practically endless, so callers need no separate case.
  if (IsDoNotClipRect()) return {0.0f, 0.0f, kUnboundedExtent, kUnboundedExtent};
  const float t = GetBarThickness();
  WidgetRect rect = GetScreenRect();
  // The vertical bar stands at the right edge and takes width; the horizontal one lies at the
  // bottom and takes height.
  if (ScrollsVertically()) rect.width -= t;
  if (ScrollsHorizontally()) rect.height -= t;
  return rect;
}

void ScrollLayoutWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The two indices are those of ScrollLayoutWidgetClass and mean nothing in a source of an
  // unrelated class. Such a source, or none, leaves direction_ and always_visible_ as they were.
  if (source_class == nullptr || !source_class->IsA(ScrollLayoutWidgetClass::kClassHash)) return;
  direction_ = source->GetInt(ScrollLayoutWidgetClass::direction_index);
  always_visible_ = source->GetBool(ScrollLayoutWidgetClass::always_visible_index);
}

// Asks the content for its size in the room the bars leave, then adds that room back. With a
// vertical bar 10 thick and 100 x 200 available, the content is offered 90 x 200; if it wants 80 x
// 500, the result is 90 x 500.
Vector2 ScrollLayoutWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const float t = GetBarThickness();
  Vector2 inner = available;
  uint32_t flags = constraint_flags;
  if (ScrollsHorizontally()) {
    inner.y -= t;
    // Bit 1 limits the width and bit 2 the height. A scrolled direction drops its bit so that the
    // content can report its full length.
    flags &= ~1u;
  }
  if (ScrollsVertically()) {
    inner.x -= t;
    flags &= ~2u;
  }
  Vector2 result{0.0f, 0.0f};
  Widget* content = GetFirstChild();
  // Missing or hidden content counts as 0 x 0, yet the bars' room is still added below.
  if (content != nullptr && content->IsVisible()) result = content->Measure(inner, flags);
  if (ScrollsVertically()) result.x += t;
  if (ScrollsHorizontally()) result.y += t;
  return result;
}

// Runs in a fixed order: measure and place the content unscrolled, adapt position_ to its new
// size, store the new sizes, then shift. It writes position_ itself, since SetScrollPosition would
// raise events and ask for another layout in the middle of this one.
void ScrollLayoutWidget::ArrangeChildren() {
  Widget* content = GetFirstChild();
  if (content == nullptr || !content->IsVisible()) return;
  // Further children are reported, but the pass goes on with the first one as the content.
  if (content->GetNextSibling() != nullptr) {
    LogPrintf(ERROR, GUI, "ScrollLayoutWidget does not support multiple children");
  }
  const WidgetRect bounds = GetScreenRect();
  const float t = GetBarThickness();
  const bool horizontal = ScrollsHorizontally();
  const bool vertical = ScrollsVertically();
  const float view_width = vertical ? bounds.width - t : bounds.width;
  const float view_height = horizontal ? bounds.height - t : bounds.height;

  // Only the direction that does not scroll limits the content.
  const Vector2 measured =
      content->Measure({view_width, view_height}, static_cast<uint32_t>(direction_ ^ 3) & 3u);
  // Stands in when the content has no slot of this class, so that padding and alignment have their
  // default values.
  const AlignableSlot fallback;
  const AlignableSlot* slot = ItemCast<AlignableSlot>(content->GetSlot());
  if (slot == nullptr) slot = &fallback;
  const WidgetPadding& padding = slot->GetPadding();
  // In a scrolled direction the padding counts as content: a measured width of 300 with 5 on
  // either side makes 310. In the other direction the content gets the view's length.
  const float content_width =
      horizontal ? measured.x + padding.left + padding.right : bounds.width - t;
  const float content_height =
      vertical ? measured.y + padding.top + padding.bottom : bounds.height - t;
  content->SetScreenRect(AlignChildRect({bounds.x, bounds.y, content_width, content_height},
                                        padding, slot->GetHorizontalAlign(),
                                        slot->GetVerticalAlign(), content, nullptr, nullptr));

  // The pixel offset stays when the content changes size, but only while the old content
  // overflowed the view too: a content that fit (or none yet, before the first pass) has no
  // offset to keep, and rescaling from it would turn the position negative.
  const float old_overflow_x = content_size_.x - view_width;
  // Both old overflows must be read before content_size_ is overwritten below; they compare the
  // previous content with the present view.
  const float old_overflow_y = content_size_.y - view_height;
  // If the overflow grows from 100 to 200 at position 0.5, the new position is 100 / 200 * 0.5 =
  // 0.25, which is still 50 units of offset.
  if (content_width - view_width > 0.0f && old_overflow_x > 0.0f) {
    position_.x = old_overflow_x / (content_width - view_width) * position_.x;
  }
  if (content_height - view_height > 0.0f && old_overflow_y > 0.0f) {
    position_.y = old_overflow_y / (content_height - view_height) * position_.y;
  }
  content_size_ = {content_width, content_height};
  view_fraction_ = {ViewFraction(bounds.width, content_width),
                    ViewFraction(bounds.height, content_height)};

  float offset_x = 0.0f;
  float offset_y = 0.0f;
  // A bar in the other direction covers the last t units of the view, so the range grows by t and
  // the end of the content can be scrolled clear of it. Content 300 high in bounds of 100, with a
  // bar of 10, moves (300 - 100 + 10) * 0.5 = 105 at position 0.5.
  if (vertical && content_height > 0.0f && bounds.height / content_height < 1.0f) {
    offset_y = (content_height - bounds.height + (horizontal ? t : 0.0f)) * position_.y;
  }
  if (horizontal && content_width > 0.0f && bounds.width / content_width < 1.0f) {
    offset_x = (content_width - bounds.width + (vertical ? t : 0.0f)) * position_.x;
  }
  // The content was placed at its unscrolled spot above, so the full offset is applied in each
  // pass and does not add up over passes.
  for (Widget* child = content; child != nullptr; child = child->GetNextSibling()) {
    MoveSubtree(child, -offset_x, -offset_y);
  }
}

void ScrollLayoutWidget::SetScrollPosition(Vector2 position, bool skip_offer, bool update_now) {
  // NaN passes the clamp and would give the content NaN rectangles.
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
  const Vector2 requested{Clamp01(position.x), Clamp01(position.y)};
  // Compared after clamping: a request for 1.4 at position 1 ends here without an event.
  if (requested.x == position_.x && requested.y == position_.y) return;
  // Handlers may release this widget.
  RefPtr<Widget> hold(this);
  const Vector2 old = position_;
  if (!skip_offer) {
    WidgetEventNeedScroll offer(this, 0, 0, old.x, old.y, requested.x, requested.y);
    // A handler that returns true has taken the scroll over, so position_ keeps its old value and
    // no change is announced.
    if (DispatchEvent(offer)) return;
  }
  // Stored before the announcement, so handlers that call GetScrollPosition already read the new
  // value.
  position_ = requested;
  WidgetEventScrollChange change(this, 0, 0, old.x, old.y, requested.x, requested.y);
  DispatchEvent(change);
  // The handlers may have destroyed the widget or taken it out of its workspace; then there is no
  // layout left to run.
  if (IsDying() || GetWorkspace() == nullptr) return;
  if (update_now) {
    Update();
  } else {
    InvalidateLayout();
  }
}

void ScrollLayoutWidget::ScrollToView(const WidgetRect& rect) {
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height)) {
    return;
  }
  const WidgetRect bounds = GetScreenRect();
  // A rectangle wholly inside the bounds needs no scrolling. This test uses the full bounds, while
  // the views below leave out the bars' room.
  if (rect.x >= bounds.x && rect.x + rect.width <= bounds.x + bounds.width && rect.y >= bounds.y &&
      rect.y + rect.height <= bounds.y + bounds.height) {
    return;
  }
  if (GetWorkspace() == nullptr) return;
  const float s = DpiScaleOf(this);
  const float t = GetBarThickness();
  Vector2 target = position_;
  if (ScrollsHorizontally()) {
    const float view = bounds.width - (ScrollsVertically() ? t : 0.0f);
    // The range is the scaled content less the view: content of 300 at scale 2 in a view of 200
    // leaves 400 pixels. PositionShowing returns the old position when it is not positive.
    target.x = PositionShowing(position_.x, s * content_size_.x - view, rect.x, rect.width,
                               bounds.x, view);
  }
  if (ScrollsVertically()) {
    const float view = bounds.height - (ScrollsHorizontally() ? t : 0.0f);
    target.y = PositionShowing(position_.y, s * content_size_.y - view, rect.y, rect.height,
                               bounds.y, view);
  }
  // SetScrollPosition drops its own reference when it returns, so this one keeps the widget alive
  // for the IsDying test. Update then runs even if the position stayed the same or a handler took
  // the scroll over.
  RefPtr<Widget> hold(this);
  SetScrollPosition(target, false, false);
  if (!IsDying()) Update();
}

// Content of 300 at scale 2 in a view of 200 can scroll by 400 pixels, so position 0.25 reads as
// 100. A direction whose content fits reads as 0, whatever its stored position.
Vector2 ScrollLayoutWidget::GetScrollPixels() {
  const float s = DpiScaleOf(this);
  const float t = GetBarThickness();
  const WidgetRect& bounds = GetScreenRect();
  const float view_width = bounds.width - (ScrollsVertically() ? t : 0.0f);
  const float view_height = bounds.height - (ScrollsHorizontally() ? t : 0.0f);
  const float range_x = s * content_size_.x - view_width;
  const float range_y = s * content_size_.y - view_height;
  return {range_x > 0.0f ? range_x * position_.x : 0.0f,
          range_y > 0.0f ? range_y * position_.y : 0.0f};
}

void ScrollLayoutWidget::SetScrollPixels(Vector2 pixels, bool skip_offer) {
  if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y)) return;
  const float s = DpiScaleOf(this);
  const float t = GetBarThickness();
  const WidgetRect& bounds = GetScreenRect();
  const float range_x = s * content_size_.x - (bounds.width - (ScrollsVertically() ? t : 0.0f));
  const float range_y = s * content_size_.y - (bounds.height - (ScrollsHorizontally() ? t : 0.0f));
  Vector2 target = position_;
  // The inverse of GetScrollPixels. A direction without range keeps its position, which also
  // avoids a division by zero; too large a value, such as 500 of 400 pixels, becomes 1.25 and is
  // clamped to 1 by SetScrollPosition.
  if (range_x > 0.0f) target.x = pixels.x / range_x;
  if (range_y > 0.0f) target.y = pixels.y / range_y;
  SetScrollPosition(target, skip_offer, false);
}

uint8_t ScrollLayoutWidget::HitZone(int32_t x, int32_t y) const {
  const float t = GetBarThickness();
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), 0);
  const auto px = static_cast<float>(x);
  const auto py = static_cast<float>(y);
  // Tested first, so the corner where both zones overlap belongs to the vertical bar. The edges
  // count as inside.
  if (ScrollsVertically() && px >= r.x + r.width - t && px <= r.x + r.width && py >= r.y &&
      py <= r.y + r.height) {
    return kDragVertical;
  }
  if (ScrollsHorizontally() && px >= r.x && px <= r.x + r.width && py >= r.y + r.height - t &&
      py <= r.y + r.height) {
    return kDragHorizontal;
  }
  return kNoDrag;
}

// A bar of 200 with a view fraction of 0.25 has a thumb of 50; at position 0.5 it starts at (200 -
// 50) * 0.5 = 75.
ScrollLayoutWidget::Thumb ScrollLayoutWidget::ThumbOf(uint8_t zone) const {
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), 0);
  const bool vertical = zone == kDragVertical;
  const float bar = vertical ? r.height : r.width;
  const float length = bar * (vertical ? view_fraction_.y : view_fraction_.x);
  return {length, (bar - length) * (vertical ? position_.y : position_.x)};
}

// The inverse of ThumbOf: with that bar of 200 and thumb of 50, a cursor at 100 gives (100 - 25) /
// 150 = 0.5. Cursors beyond the ends give values outside 0 to 1, which SetScrollPosition clamps.
float ScrollLayoutWidget::PositionAt(uint8_t zone, float cursor, float grab) const {
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), 0);
  const bool vertical = zone == kDragVertical;
  const float bar = vertical ? r.height : r.width;
  const float zone_start = vertical ? r.y : r.x;
  const float half = bar * (vertical ? view_fraction_.y : view_fraction_.x) * 0.5f;
  // A thumb that fills the bar leaves no travel and would make the divisor 0. The negated
  // comparison sends NaN here as well.
  if (!(half < bar - half)) return 0.0f;
  return (cursor - grab - zone_start - half) / (bar - 2.0f * half);
}

bool ScrollLayoutWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled()) return false;
  // Cleared before the zone test, so that a press outside the bars also ends a drag left over from
  // before.
  drag_mode_ = kNoDrag;
  const uint8_t zone = HitZone(event.x, event.y);
  if (zone == kNoDrag) return false;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), 0);
  const float offset =
      zone == kDragVertical ? static_cast<float>(event.y) - r.y : static_cast<float>(event.x) - r.x;
  const Thumb thumb = ThumbOf(zone);
  if (offset >= thumb.start && offset <= thumb.start + thumb.length) {
    drag_mode_ = zone;
    // The distance from the thumb's centre to the cursor, which keeps the thumb from jumping at
    // the first move. A press at 90 on a thumb from 75 to 125 stores 90 - 100 = -10.
    grab_offset_ = offset - (thumb.length * 0.5f + thumb.start);
  }
  // A press on the bare track captures the mouse too, but starts no drag; the click raised on
  // release moves the thumb there.
  if (WidgetManager* manager = GetWidgetManager()) manager->SetMouseCapture(this);
  return true;
}

bool ScrollLayoutWidget::OnMouseMove(WidgetEventMouseMove& event) {
  if (!IsEnabled() || drag_mode_ == kNoDrag) return false;
  WidgetManager* manager = GetWidgetManager();
  // A drag lasts only while this widget is the pressed one of button 0. If that has ended without
  // a release arriving here, the next move drops the drag.
  if (manager == nullptr || manager->GetPressedWidget(0) != this) {
    drag_mode_ = kNoDrag;
    return false;
  }
  Vector2 target = position_;
  if (drag_mode_ == kDragVertical) {
    target.y = PositionAt(kDragVertical, static_cast<float>(event.y), grab_offset_);
  } else {
    target.x = PositionAt(kDragHorizontal, static_cast<float>(event.x), grab_offset_);
  }
  // Drag steps are not offered to handlers first, and the layout runs at once so that the content
  // keeps up with the cursor.
  SetScrollPosition(target, true, true);
  return true;
}

bool ScrollLayoutWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  if (!IsEnabled()) return false;
  WidgetManager* manager = GetWidgetManager();
  // Only buttons 0 to 2 have a pressed widget to compare with: others do nothing.
  if (manager == nullptr || manager->GetPressedWidget(event.button) != this) return false;
  RefPtr<Widget> hold(this);
  // Raised while a drag still counts, so that the release ending one moves nothing.
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  drag_mode_ = kNoDrag;
  // A click handler may have moved the widget to another manager or given the capture to another
  // widget; the capture is dropped only if it is still this widget's.
  if (manager == GetWidgetManager() && manager->GetMouseCapture() == this) {
    manager->SetMouseCapture(nullptr);
  }
  return true;
}

// Acts on track clicks alone: a press on the thumb set drag_mode_, which is still set when
// OnMouseButtonUp raises the click.
bool ScrollLayoutWidget::OnClick(WidgetEventClick& event) {
  if (!IsEnabled() || drag_mode_ != kNoDrag) return false;
  const uint8_t zone = HitZone(event.x, event.y);
  if (zone == kNoDrag) return false;
  Vector2 target = position_;
  if (zone == kDragVertical) {
    // Without a grab offset the thumb's centre goes to the cursor: on a bar of 200 with a thumb of
    // 50, a click at 150 gives 125 / 150, about 0.83.
    target.y = PositionAt(zone, static_cast<float>(event.y), 0.0f);
  } else {
    target.x = PositionAt(zone, static_cast<float>(event.x), 0.0f);
  }
  SetScrollPosition(target, false, false);
  return true;
}

bool ScrollLayoutWidget::OnMouseWheel(WidgetEventMouseWheel& event) {
  if (!IsEnabled()) return false;
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  if (workspace == nullptr) return false;
  const float s = workspace->GetDpiScale();
  const WidgetRect& bounds = GetScreenRect();
  Vector2 target = position_;
  // When both directions scroll, the wheel moves the vertical one. With nothing to scroll the
  // event is reported as unhandled.
  if (ScrollsVertically()) {
    const float range = s * content_size_.y - bounds.height;
    if (range <= 0.0f) return false;
    if (event.wheel == 0.0f) return true;
    // A positive wheel value moves towards the start. Content of 300 in a height of 100 at scale 1
    // has a range of 200, so a value of 1 moves the position by 10 / 200 = 0.05.
    target.y = Clamp01(position_.y - kWheelStep * s / range * event.wheel);
  } else if (ScrollsHorizontally()) {
    const float range = s * content_size_.x - bounds.width;
    if (range <= 0.0f) return false;
    // One step per event whatever its size.
    const float step = kWheelStep * s / range;
    target.x = Clamp01(event.wheel > 0.0f ? position_.x - step : position_.x + step);
  } else {
    return false;
  }
  SetScrollPosition(target, true, true);
  return true;
}

// Needs a style, which Draw has checked. The track is drawn first so that the thumb lies on top of
// it, and both are aligned to the right edge by their own widths.
void ScrollLayoutWidget::DrawVerticalBar(WidgetDrawContext& context, const WidgetRect& r,
                                         int32_t row, uint32_t colour, float corner) {
  const WidgetStyle& style = *GetStyle();
  const float bar_width = ImageWidth(row, kBarCenter);
  const float cap = ImageHeight(row, kBarTop);
  const float track_width = ImageWidth(row, kBackgroundCenter);
  const float track_top = ImageHeight(row, kBackgroundTop);
  const float track_bottom = ImageHeight(row, kBackgroundBottom);
  const float gx = r.x + r.width - track_width;
  // The tiled middle fills what the two end images and the corner leave: 200 - 10 - 10 - 16 = 164.
  const float length = r.height - track_top - track_bottom - corner;
  context.DrawImageSetImage({gx, r.y}, style.GetStateImage(row, kBackgroundTop), colour, false);
  context.DrawImageSetImage({gx, r.y + track_top + length},
                            style.GetStateImage(row, kBackgroundBottom), colour, false);
  context.DrawImageSetImageTiled({gx, r.y + track_top, track_width, length},
                                 style.GetStateImage(row, kBackgroundCenter), colour, false);

  const float tx = r.x + r.width - bar_width;
  // This is the thumb's middle part, without its caps. With a height of 200, caps of 8, no corner
  // and a fraction of 0.25 it is 184 * 0.25 = 46, so the whole thumb is 62 long and starts at (200
  // - 62) * 0.5 = 69 at position 0.5.
  const float thumb = (r.height - 2.0f * cap - corner) * view_fraction_.y;
  const float ty = r.y + (r.height - (thumb + 2.0f * cap + corner)) * position_.y;
  const uint32_t thumb_colour = drag_mode_ == kDragVertical ? kDraggedThumbColour : colour;
  context.DrawImageSetImage({tx, ty}, style.GetStateImage(row, kBarTop), thumb_colour, false);
  context.DrawImageSetImage({tx, ty + cap + thumb}, style.GetStateImage(row, kBarBottom),
                            thumb_colour, false);
  context.DrawImageSetImageTiled({tx, ty + cap, bar_width, thumb},
                                 style.GetStateImage(row, kBarCenter), thumb_colour, false);
}

void ScrollLayoutWidget::DrawHorizontalBar(WidgetDrawContext& context, const WidgetRect& r,
                                           int32_t row, uint32_t colour, float corner) {
  // The vertical bar's images turned by 90 degrees.
  const WidgetStyle& style = *GetStyle();
  // Turned images swap their measures: the width becomes the bar's thickness downwards, the height
  // its length to the right, and the top images form the left ends.
  const float bar_width = ImageWidth(row, kBarCenter);
  const float cap = ImageHeight(row, kBarTop);
  const float track_width = ImageWidth(row, kBackgroundCenter);
  const float track_top = ImageHeight(row, kBackgroundTop);
  const float track_bottom = ImageHeight(row, kBackgroundBottom);
  const float gy = r.y + r.height - track_width;
  const float length = r.width - track_top - track_bottom - corner;
  context.DrawImageSetImage({r.x, gy}, style.GetStateImage(row, kBackgroundTop), colour, true);
  context.DrawImageSetImage({r.x + track_top + length, gy},
                            style.GetStateImage(row, kBackgroundBottom), colour, true);
  context.DrawImageSetImageTiled({r.x + track_top, gy, length, track_width},
                                 style.GetStateImage(row, kBackgroundCenter), colour, true);

  const float ty = r.y + r.height - bar_width;
  const float thumb = (r.width - 2.0f * cap - corner) * view_fraction_.x;
  const float tx = r.x + (r.width - (thumb + 2.0f * cap + corner)) * position_.x;
  const uint32_t thumb_colour = drag_mode_ == kDragHorizontal ? kDraggedThumbColour : colour;
  context.DrawImageSetImage({tx, ty}, style.GetStateImage(row, kBarTop), thumb_colour, true);
  context.DrawImageSetImage({tx + cap + thumb, ty}, style.GetStateImage(row, kBarBottom),
                            thumb_colour, true);
  context.DrawImageSetImageTiled({tx + cap, ty, thumb, bar_width},
                                 style.GetStateImage(row, kBarCenter), thumb_colour, true);
}

void ScrollLayoutWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const uint32_t colour = PackWidgetColour(context->colour);
  const int32_t row = BarRow((context->widget_flags & kDrawFlagDisabled) != 0);
  // With both bars, each is shortened by one thickness so that they do not overlap in the bottom
  // right corner.
  const float corner = ScrollsHorizontally() && ScrollsVertically() ? GetBarThickness() : 0.0f;
  WidgetMatrix identity;
  SetIdentity(identity);
  context->BeginPrimitive(6, style->GetImageSet(), identity);
  // A bar is left out when the content fits, unless it is always visible; the layout keeps its
  // room free either way.
  if (ScrollsVertically() && (always_visible_ || view_fraction_.y < 1.0f)) {
    DrawVerticalBar(*context, r, row, colour, corner);
  }
  if (ScrollsHorizontally() && (always_visible_ || view_fraction_.x < 1.0f)) {
    DrawHorizontalBar(*context, r, row, colour, corner);
  }
}

// ArrangeChildren reads padding and alignment from this slot class, and GetChildSlotTypeId must
// name the same one.
WidgetSlotPtr ScrollLayoutWidget::CreateChildSlot() {
  return WidgetSlotPtr(new AlignableSlot());
}

uint32_t ScrollLayoutWidget::GetChildSlotTypeId() const {
  return AlignableSlot::kClassHash;
}

ScrollLayoutWidgetClass::ScrollLayoutWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  // The names stand in the order of the State and Part values, which the measuring and drawing
  // code passes to GetStateImage as row and part.
  RegisterStateNames(ScrollLayoutWidget::kStateNames);
  RegisterImagePartNames(ScrollLayoutWidget::kPartNames);
}

void ScrollLayoutWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Registration fills the two index fields that LoadFromSource reads by. The default "2" is
  // Vertical, the same as the initial value of direction_.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "ScrollDirection",
       .default_text = "2",
       .editor_kind = "combobox",
       .options = kDirectionOptions,
       .category = "Scroll layout",
       .index = &direction_index,
       .category_sort_order = -50},
      {.type = VariableType::kBoolean,
       .name = "Scrollbar Always Visible",
       .default_text = "0",
       .editor_kind = "checkbox",
       .category = "Scroll layout",
       .index = &always_visible_index,
       .category_sort_order = -50},
  };
  // If registration reports false, the step below is skipped, as it looks up a variable by name.
  if (!RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass)) return;
  // A viewport clips its content.
  ChangeInheritedDefault(*this, FindVariable("Clipping"), "1");
}

void ScrollLayoutWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out,
                                               const Vector2* position) {
  // The position is not used: ArrangeChildren decides where the content goes, from padding,
  // alignment and scroll position.
  CreateSlotSourceOfClass<AlignableSlotClass>(out);
}

uint32_t ScrollLayoutWidgetClass::GetSlotTypeId() const {
  return AlignableSlot::kClassHash;
}

}  // namespace tsr
