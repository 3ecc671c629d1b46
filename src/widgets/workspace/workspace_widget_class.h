#pragma once
// WorkspaceWidgetClass: the widget class of workspaces, a render-target widget class. It
// declares nothing of its own; its children carry frame slots.

#include <cstdint>

#include "widgets/render_target/rt_texture_widget_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

class WorkspaceWidgetClass : public WidgetClassOf<WorkspaceWidget, RTTextureWidgetClass> {
  TSR_TYPED_ITEM(WorkspaceWidgetClass, RTTextureWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The render-target widget properties; with a parent only the parent's.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Hidden"; }
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 2147483647; }
};

}  // namespace tsr
