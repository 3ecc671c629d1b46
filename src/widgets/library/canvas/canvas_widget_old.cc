/*
 * Keeps line segments in the order they were added and replays them on each draw, so a later line
 * is painted after an earlier one. The points stay relative to the widget; its screen corner and
 * the scale are handed over with each draw call, so moving the widget leaves the list untouched.
 */
#include "widgets/library/canvas/canvas_widget_old.h"

#include <cstring>

#include "widgets/draw/draw_context.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

void CanvasWidgetOld::AddLine(const Vector2& from, const Vector2& to, uint32_t colour,
                              float width) {
  lines_.push_back({from, to, colour, width});
}

void CanvasWidgetOld::Draw(WidgetDrawContext* context) {
  if (context == nullptr || lines_.empty()) return;
  float scale = 1.0f;
  if (scale_with_workspace_) {
    if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
      scale = workspace->GetDpiScale();
    }
  }
  WidgetMatrix identity;
  SetIdentity(identity);
  static constexpr float kNoOutline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  static constexpr float kUnitUv[2] = {1.0f, 1.0f};
  const WidgetRect& rect = GetScreenRect();
  for (const Line& line : lines_) {
    if (context->renderer != nullptr) {
      float outline[4];
      float width = 0.0f;
      // The outline is renderer state that outlives a draw call, so a primitive begun under a
      // different one is ended before it is replaced with none.
      context->renderer->GetLineOutline(outline, width);
      if (std::memcmp(outline, kNoOutline, sizeof outline) != 0 || width != 0.0f) {
        context->EndPrimitive();
      }
      context->renderer->SetLineOutline(kNoOutline, 0.0f);
    }
    context->BeginPrimitive(1, nullptr, identity);
    const Vector2 points[2] = {line.from, line.to};
    context->DrawLine({points, 2}, line.colour, line.width, {rect.x, rect.y}, scale, false, nullptr,
                      kUnitUv);
  }
}

}  // namespace tsr
