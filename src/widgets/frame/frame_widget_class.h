#pragma once
// FrameWidgetClass: the widget class of frames. Its children carry frame
// slots; new children get a default slot source placed where the editor
// drops them.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/frame/frame_widget.h"

namespace tsr {

class FrameWidgetClass : public WidgetClassOf<FrameWidget> {
  TSR_TYPED_ITEM(FrameWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The common widget properties; with a parent only the parent's.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  // A container of the frame slot class, placed at `position` when that is
  // not (0, 0); none when the manager knows no frame slot class.
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 2147483647; }
};

// FrameWidgetClass::CreateSlotSource, for every kind whose children carry frame slots.
void CreateFrameSlotSource(RefPtr<BaseContainer>& out, const Vector2* position);

}  // namespace tsr
