#pragma once
// WorkspaceWidgetClass: the widget class of workspaces. It declares nothing of its own; its
// children carry frame slots.

#include <cstdint>

#include "widgets/classes/widget_class.h"

namespace tsr {

class WorkspaceWidgetClass : public WidgetClass {
  TSR_TYPED_ITEM(WorkspaceWidgetClass, WidgetClass);

 public:
  using WidgetClass::WidgetClass;

  // The common widget properties; with a parent only the parent's.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  uint32_t GetWidgetTypeId() const override;
  const char* GetWidgetTypeName() const override { return "WorkspaceWidget"; }
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 2147483647; }
  Widget* CreateWidget() override;
};

}  // namespace tsr
