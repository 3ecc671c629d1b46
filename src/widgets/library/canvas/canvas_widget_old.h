#pragma once
// CanvasWidgetOld: the older canvas, a list of straight line segments held in the widget itself
// (pixels from its top-left corner), drawn in order. Code fills it with AddLine; with "scale
// with workspace" set the lines are drawn at the workspace's DPI scale.
//
//   canvas->AddLine({0, 0}, {100, 50}, 0xFFFF0000, 2.0f);

#include <cstdint>
#include <vector>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"

namespace tsr {

class CanvasWidgetOld : public Widget {
  TSR_TYPED_ITEM(CanvasWidgetOld, Widget);

 public:
  struct Line {
    Vector2 from;
    Vector2 to;
    uint32_t colour;
    float width;
  };

  void Draw(WidgetDrawContext* context) override;

  void AddLine(const Vector2& from, const Vector2& to, uint32_t colour, float width);
  void ClearLines() { lines_.clear(); }
  const std::vector<Line>& GetLines() const { return lines_; }
  void SetScaleWithWorkspace(bool scale) { scale_with_workspace_ = scale; }

 private:
  std::vector<Line> lines_;
  bool scale_with_workspace_ = false;
};

class CanvasWidgetOldClass : public WidgetClassOf<CanvasWidgetOld> {
  TSR_TYPED_ITEM(CanvasWidgetOldClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  const char* GetCategory() const override { return "Special"; }
};

}  // namespace tsr
