#pragma once
// CanvasWidget: the canvas whose content is a script-owned array of draw-command objects
// (canvas_commands.h), drawn every frame with fonts from its "FontProperties" list. The canvas
// only observes the array: a script that drops it stops the drawing.
//
//   canvas->SetDrawCommands(commands);  // a script array of draw commands; null clears

#include <vector>

#include "system/core/ref_count.h"
#include "widgets/draw/font_properties.h"
#include "widgets/library/canvas/canvas_commands.h"
#include "widgets/library/canvas/canvas_widget_base.h"

namespace tsr {

class Instance;
class WeakPtrTracker;

class CanvasWidget : public CanvasWidgetBase {
  TSR_TYPED_ITEM(CanvasWidget, CanvasWidgetBase);

 public:
  CanvasWidget();
  ~CanvasWidget() override;

  // The base's load, then one font record per element of "FontProperties".
  void LoadFromSource(BaseContainer* source) override;
  void DrawContent(WidgetDrawContext& context) override;

  // Keeps a weak reference to a managed script array; anything else clears it.
  void SetDrawCommands(Instance* commands);
  // The array while it lives; null otherwise.
  Instance* GetDrawCommands() const;
  const std::vector<FontProperties>& GetFonts() const { return fonts_; }

 private:
  std::vector<FontProperties> fonts_;
  RefPtr<WeakPtrTracker> commands_;
  FontProperties default_font_;
  CanvasCommandDrawer drawer_;
};

class CanvasWidgetClass : public WidgetClassOf<CanvasWidget, CanvasWidgetBaseClass> {
  TSR_TYPED_ITEM(CanvasWidgetClass, CanvasWidgetBaseClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Special"; }

  inline static uint32_t fonts_index = BaseClass::kNotFound;
};

}  // namespace tsr
