#pragma once
// The single-child holders without properties of their own: SocketWidget (an attachment point)
// and UserWidget (a user-made composite) place their one child inside their rectangle by its
// AlignableSlot. A socket ignores a hidden child; a user widget measures and places it all the
// same.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/slots/alignable_slot.h"

namespace tsr {

class SocketWidget : public Widget {
  TSR_TYPED_ITEM(SocketWidget, Widget);

 public:
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new AlignableSlot()); }
  uint32_t GetChildSlotTypeId() const override { return AlignableSlot::kClassHash; }
  // The child's size with its padding; 32 x 32 without a visible child.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;
};

class UserWidget : public Widget {
  TSR_TYPED_ITEM(UserWidget, Widget);

 public:
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new AlignableSlot()); }
  uint32_t GetChildSlotTypeId() const override { return AlignableSlot::kClassHash; }
  // The child's size with its padding, visible or not; 32 x 32 without a child.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;
};

// A plain leaf.
class ContentWidget : public Widget {
  TSR_TYPED_ITEM(ContentWidget, Widget);
};

// A leaf that counts itself in the engine's diagnostic menu widget count while it is set up in
// a tree, and draws nothing.
class DiagMenuWidget : public Widget {
  TSR_TYPED_ITEM(DiagMenuWidget, Widget);

 public:
  void OnSetup() override;
  void RemoveAllHandlers() override;

 private:
  // Only a widget that counted itself takes itself off again.
  bool counted_ = false;
};

// The descriptors of the four kinds.
template <class Kind>
class SingleChildHolderClass : public WidgetClassOf<Kind> {
 public:
  using WidgetClassOf<Kind>::WidgetClassOf;

  const char* GetCategory() const override { return "Special"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return AlignableSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return 1; }
};

class SocketWidgetClass : public SingleChildHolderClass<SocketWidget> {
  TSR_TYPED_ITEM(SocketWidgetClass, WidgetClass);

 public:
  using SingleChildHolderClass::SingleChildHolderClass;
};

class UserWidgetClass : public SingleChildHolderClass<UserWidget> {
  TSR_TYPED_ITEM(UserWidgetClass, WidgetClass);

 public:
  using SingleChildHolderClass::SingleChildHolderClass;
};

class ContentWidgetClass : public WidgetClassOf<ContentWidget> {
  TSR_TYPED_ITEM(ContentWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;
  const char* GetCategory() const override { return "Hidden"; }
};

class DiagMenuWidgetClass : public WidgetClassOf<DiagMenuWidget> {
  TSR_TYPED_ITEM(DiagMenuWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;
  const char* GetCategory() const override { return "Hidden"; }
};

}  // namespace tsr
