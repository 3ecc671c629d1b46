// The drawing all list boxes share: the frame of the style's parts, the title row, the thumb and
// the selection highlight. Drawing also fixes the column rectangles and the items height that
// input and scrolling read.
#include <algorithm>
#include <cmath>

#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/lists/base_listbox_widget.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

void BaseListboxWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  // The style is checked here because DrawFrame and the part sizes it reads dereference GetStyle()
  // without a test of their own.
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const uint32_t colour = PackWidgetColour(context->colour);
  // The Disabled images show only on a disabled list box whose style has them.
  const bool disabled = !IsEnabled() || (context->widget_flags & kDrawFlagDisabled) != 0;
  const int32_t state = disabled && style->GetStateItemCount(kDisabled) != 0 ? kDisabled : kNormal;
  WidgetMatrix identity;
  SetIdentity(identity);
  context->BeginPrimitive(6, style->GetImageSet(), identity);
  // The base state goes first and lays down the whole frame; the focus pass below draws over it.
  DrawFrame(*context, r, state, colour);
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  // The focus frame is a second full DrawFrame call, so it also stores the column rectangles and
  // the items height again. If the focus parts differ in size from the base ones, the focus
  // geometry is what stays in effect.
  if (style->GetStateItemCount(kFocus) != 0 && workspace != nullptr &&
      workspace->GetFocusedWidget() == this) {
    DrawFrame(*context, r, kFocus, colour);
  }
  // Titles come after the frame so that the text lies over the header images. They are laid out
  // with the base state even when the focus frame was drawn.
  if (title_visible_ && GetFontProperties().font != nullptr) DrawTitles(*context, r, state);
}

// Draws the frame for one state. Corners are drawn at their own size, while edges and centres are
// tiled to fill what the corners leave. The caller must have checked the style and begun the image
// primitive.
void BaseListboxWidget::DrawFrame(WidgetDrawContext& context, const WidgetRect& r, int32_t s,
                                  uint32_t colour) {
  const WidgetStyle& style = *GetStyle();
  auto image = [&](int32_t state, int32_t part) { return style.GetStateImage(state, part); };
  auto draw = [&](int32_t part, float x, float y) {
    context.DrawImageSetImage({x, y}, image(s, part), colour, false);
  };
  auto tile = [&](int32_t state, int32_t part, WidgetRect rect) {
    context.DrawImageSetImageTiled(rect, image(state, part), colour, false);
  };
  const float left = PartWidth(s, kLeftTop);
  const float right = PartWidth(s, kRightTop);
  // With a width of 200, a left corner of 8 and a right one of 16, inner is 176 and the right
  // parts start at r.x + 184. The thumb is later drawn at that same x.
  const float inner = r.width - (left + right);
  const float right_x = r.x + left + inner;

  float top = r.y;
  if (title_visible_) {
    const float ht = PartHeight(s, kHeaderLeftTop);
    const float hb = PartHeight(s, kHeaderLeftBottom);
    // The title row's height in whole pixels: a height of 200 with a divisor of 10 gives 22.
    // ComputeColumns and DrawTitles repeat this expression, so a change here must be made there
    // too, or the body and the title text no longer fit the header.
    const float tr = std::trunc(r.height / LineDivisor() + 2.0f);
    draw(kHeaderLeftTop, r.x, r.y);
    draw(kHeaderRightTop, right_x, r.y);
    tile(s, kHeaderTopCenter, {r.x + left, r.y, inner, ht});
    tile(s, kHeaderLeftCenter, {r.x, r.y + ht, left, tr});
    tile(kNormal, kHeaderRightCenter, {right_x, r.y + ht, right, tr});
    tile(s, kHeaderCenter, {r.x + left, r.y + ht, inner, tr});
    tile(s, kHeaderBottomCenter, {r.x + left, r.y + ht + tr, inner, hb});
    draw(kHeaderLeftBottom, r.x, r.y + ht + tr);
    draw(kHeaderRightBottom, right_x, r.y + ht + tr);
    // The body starts below the three header bands; without a title it starts at r.y.
    top = r.y + tr + ht + hb;
  }

  const ColumnGeometry geometry = ComputeColumns(r, s);
  const float hs = PartHeight(s, kLeftTop);
  const float he = PartHeight(s, kLeftBottom);
  const float body = geometry.body_height;
  const float bottom_y = r.y + r.height - he;
  draw(title_visible_ ? kLeftTopWithTitle : kLeftTop, r.x, top);
  draw(title_visible_ ? kRightTopWithTitle : kRightTop, right_x, top);
  draw(kLeftBottom, r.x, bottom_y);
  draw(kRightBottom, right_x, bottom_y);
  tile(s, kTopCenter, {r.x + left, top, inner, hs});
  tile(s, kCenter, {r.x + left, top + hs, inner, body});
  tile(s, kBottomCenter, {r.x + left, bottom_y, inner, he});
  tile(s, kLeftCenter, {r.x, top + hs, left, body});
  tile(kNormal, kRightCenter, {right_x, top + hs, right, body});
  // ComputeColumns pushes one rectangle per column in column order, so the two arrays share their
  // index.
  for (size_t i = 0; i < columns_.size(); ++i) columns_[i].rect = geometry.rects[i];
  items_height_ = body;

  // Written as a negated test so that a NaN size is turned away along with zero and negative ones.
  if (!(thumb_size_ > 0.0f)) return;
  const float t = thumb_size_ * body;
  // With a body of 200, a thumb size of 0.25 and a scroll position of 0.5, t is 50 and the thumb
  // starts (200 - 50) * 0.5 = 75 pixels below the top edge parts.
  const float y = (body - t) * scroll_position_ + top + hs;
  const uint32_t thumb_colour = thumb_dragging_ ? kDraggedThumbColour : colour;
  const float cap = PartHeight(s, kScrollBarTop);
  context.DrawImageSetImage({right_x, y}, image(s, kScrollBarTop), thumb_colour, false);
  context.DrawImageSetImage({right_x, y + cap + t}, image(s, kScrollBarBottom), thumb_colour,
                            false);
  context.DrawImageSetImageTiled({right_x, y + cap, PartWidth(s, kScrollBarCenter), t},
                                 image(s, kScrollBarCenter), thumb_colour, false);
}

// Works out the column rectangles and the body height for a state without storing them; DrawFrame
// does the storing. Its corner and title sums must match those of DrawFrame.
BaseListboxWidget::ColumnGeometry BaseListboxWidget::ComputeColumns(const WidgetRect& r,
                                                                    int32_t s) const {
  ColumnGeometry geometry;
  const float left = PartWidth(s, kLeftTop);
  const float inner = r.width - (left + PartWidth(s, kRightTop));
  const float right_x = r.x + left + inner;
  float top = r.y;
  if (title_visible_) {
    top = r.y + std::trunc(r.height / LineDivisor() + 2.0f) + PartHeight(s, kHeaderLeftTop) +
          PartHeight(s, kHeaderLeftBottom);
  }
  const float hs = PartHeight(s, kLeftTop);
  geometry.body_top = top + hs;
  // What remains under the title once the top and bottom edges are taken off: a height of 200 with
  // a title block of 30 and two edges of 5 leaves 160.
  geometry.body_height = (r.y + r.height - top) - (hs + PartHeight(s, kLeftBottom));
  float x = r.x + left;
  for (size_t i = 0; i < columns_.size(); ++i) {
    // Column widths are fractions of the inner width. With inner at 176 and widths of 0.5 and
    // 0.25, the first column gets 88 and the last is widened from 44 to the remaining 88. A last
    // column that is already wider is not cut.
    float w = inner * columns_[i].width;
    // The last column reaches the right border.
    if (i + 1 == columns_.size()) w = std::max(w, right_x - x);
    geometry.rects.push_back({x, geometry.body_top, w, geometry.body_height});
    x += w;
  }
  return geometry;
}

void BaseListboxWidget::DrawTitles(WidgetDrawContext& context, const WidgetRect& r, int32_t s) {
  const FontProperties& properties = GetFontProperties();
  const float size = std::trunc(r.height / LineDivisor() + 2.0f);
  const WidgetRect& rect = GetScreenRect();
  const float left0 = PartWidth(kNormal, kLeftTop);
  const float inner0 = r.width - (left0 + PartWidth(kNormal, kRightTop));
  const float separator = PartWidth(kNormal, kSeparator);
  const uint32_t colour =
      s == kDisabled || !IsEnabled() ? properties.style.disabled_color : properties.style.color;
  WidgetMatrix identity;
  SetIdentity(identity);
  // Text needs a primitive of its own, begun with the font's properties instead of the style's
  // image set.
  context.BeginTextPrimitive(properties, 0, nullptr, identity);
  float offset = 0.0f;
  for (const ListboxColumn& column : columns_) {
    if (!column.title.IsEmpty()) {
      const Vector2 at{left0 + rect.x + offset,
                       std::trunc(PartHeight(s, kHeaderLeftTop) + rect.y) + 1.0f};
      context.DrawText(properties, at, size, column.title.c_str(),
                       static_cast<int32_t>(column.title.Length()), colour, 0.0f);
    }
    // The offset also moves past a column without a title, so later titles keep their places.
    offset += inner0 * column.width + separator;
  }
  context.EndTextPrimitive(properties);
}

// Draws the selected row's band from the rectangles that DrawFrame stored, so a frame must have
// been drawn first.
void BaseListboxWidget::DrawHighlight(WidgetDrawContext& context, int32_t state, uint32_t colour,
                                      float row_height) {
  const WidgetStyle* style = GetStyle();
  // A row above the first visible one, or no selection (-1), has nothing to show.
  if (style == nullptr || selected_row_ < 0 || selected_row_ < first_row_) return;
  const float d = static_cast<float>(selected_row_ - first_row_) * row_height;
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginPrimitive(6, style->GetImageSet(), identity);
  for (size_t i = 0; i < columns_.size(); ++i) {
    // With row highlighting off, just the selected column is drawn; if no column is selected, the
    // band covers the columns anyway.
    if (!highlight_row_ && selected_column_ >= 0 && static_cast<int32_t>(i) != selected_column_) {
      continue;
    }
    const WidgetRect& c = columns_[i].rect;
    // Cuts the band at the column's bottom: in a column 100 high with rows of 30, the third row
    // below the first visible one starts at 90 and gets 10 pixels. Rows further down come out at
    // zero or less and are skipped.
    const float height = std::min(c.height - d, row_height);
    if (!(height > 0.0f)) continue;
    context.DrawImageSetImageTiled({c.x, c.y + d, c.width, height},
                                   style->GetStateImage(state, kHighlight), colour, false);
  }
}

}  // namespace tsr
