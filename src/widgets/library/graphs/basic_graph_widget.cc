/*
 * Plots a series of points as a line inside a styled nine-part frame. AddPoint keeps the points
 * and their bounding box in step, and drawing only reads them: Draw paints the frame, insets it
 * and hands the rest to the virtual DrawPlot, which scales, clips and draws one segment per pair
 * of neighbours. The widget class registers the colour variable whose index loading uses to read
 * the colour back.
 */
#include "widgets/library/graphs/basic_graph_widget.h"

#include <cmath>

#include "config/support/config_variable_table.h"
#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

// Entries index kPartNames, which runs round the border and ends with the centre. Here they go row
// by row: 0, 1, 2 for the top, 7, 8, 3 for left, centre and right, 6, 5, 4 for the bottom.
constexpr int32_t kBasicGraphFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
// The descriptors register "Normal" only, so a disabled graph draws that row too.
constexpr int32_t kNormalState = 0;

// A value of 1.0 gives 255 and 0.2 gives 51. The mask keeps the low byte, so no value can spill
// into a neighbouring channel.
uint32_t PackChannel(float value, int shift) {
  return static_cast<uint32_t>(SaturatingRound<int32_t>(value * 255.0f) & 0xFF) << shift;
}

}  // namespace

// The vector's w is the alpha and takes the top byte. A source without the value gives 0; the
// source itself must not be null.
uint32_t LoadGraphColour(BaseContainer* source) {
  const Vector4* c = source->GetValue<VariableType::kColor>(BasicGraphWidgetClass::colour_index);
  if (c == nullptr) return 0;
  return PackChannel(c->w, 24) | PackChannel(c->x, 16) | PackChannel(c->y, 8) |
         PackChannel(c->z, 0);
}

void BasicGraphWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // colour_index applies only to sources of this class, so with any other source, or none, the
  // present colour stays.
  if (source_class == nullptr || !source_class->IsA(BasicGraphWidgetClass::kClassHash)) return;
  colour_ = LoadGraphColour(source);
}

void BasicGraphWidget::AddPoint(const Vector2& point) {
  points_.push_back(point);
  bounds_.Widen(point);
}

void BasicGraphWidget::ResetBounds() {
  bounds_.Reset();
}

// Widen can only grow the bounds, so they must be rebuilt once a stored point has been replaced.
// ResetBounds is virtual: a subclass may keep an axis.
int32_t BasicGraphWidget::RecomputeBounds() {
  ResetBounds();
  for (const Vector2& point : points_) bounds_.Widen(point);
  return static_cast<int32_t>(points_.size());
}

void BasicGraphWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  DrawStyledFrame(*context, r, *style, kNormalState, PackWidgetColour(context->colour),
                  kBasicGraphFrameParts);
  const WidgetRect plot{r.x + kPlotInset, r.y + kPlotInset, r.width - 2.0f * kPlotInset,
                        r.height - 2.0f * kPlotInset};
  DrawPlot(plot, *context);
  context->EndPrimitive();
}

void BasicGraphWidget::DrawPlot(const WidgetRect& plot, WidgetDrawContext& context) {
  PlotClippedPolyline(context, plot);
}

void BasicGraphWidget::DrawSegment(WidgetDrawContext& context, const Vector2& from,
                                   const Vector2& to) const {
  DrawGraphLine(context, from, to, colour_, kLineWidth);
}

void BasicGraphWidget::PlotClippedPolyline(WidgetDrawContext& context, const WidgetRect& plot) {
  // The scissor applies when vertices reach the renderer: what is pending (the frame) goes
  // first, the lines before the scissor is given back.
  context.EndPrimitive();
  WidgetRenderInterface* renderer = context.renderer;
  // Receives the scissor in force until now, which is put back at the end so that later drawing is
  // not cut to this plot.
  WidgetRect previous{0.0f, 0.0f, 0.0f, 0.0f};
  if (renderer != nullptr) {
    renderer->SetScissor(previous, context.context_id, plot);
    renderer->ApplyScissor(context.context_id);
  }
  // Each step joins a point to the one before it, so fewer than two points draw nothing.
  for (size_t i = 1; i < points_.size(); ++i) {
    const Vector2 a = GraphScreenPoint(plot, bounds_, transposed_, points_[i - 1]);
    const Vector2 b = GraphScreenPoint(plot, bounds_, transposed_, points_[i]);
    Vector2 from;
    Vector2 to;
    if (ClipSegmentToPlotBand(plot, a, b, from, to)) DrawSegment(context, from, to);
  }
  context.EndPrimitive();
  if (renderer != nullptr) {
    WidgetRect ignored{0.0f, 0.0f, 0.0f, 0.0f};
    renderer->SetScissor(ignored, context.context_id, previous);
    renderer->ApplyScissor(context.context_id);
  }
}

BasicGraphWidgetClass::BasicGraphWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(BasicGraphWidget::kStateNames);
  RegisterImagePartNames(BasicGraphWidget::kPartNames);
}

void BasicGraphWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kColor,
       .name = "graph color",
       .default_text = "1 0 0 0",
       .editor_kind = "colorPicker",
       .description = "Graph color",
       .category = "Graph",
       .index = &colour_index},
  };
  RegisterConfigVariables<UIWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
