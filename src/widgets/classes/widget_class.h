#pragma once
// WidgetClass: the reflected class of one widget kind. It declares the properties a layout may
// set on a widget of the kind (the common ones first, so their indices are the same in every
// widget class), makes the kind's widget sources, widgets and default slot sources, and answers
// what the manager and the editor ask of a kind.
//
//   WidgetClass* kind = manager->FindWidgetClass(FrameWidget::kClassHash);
//   RefPtr<BaseContainer> source = kind->CreateContainer(ResourceName());
//   Widget* widget = kind->CreateWidget();  // null for kinds that make none

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

class BaseContainer;
class Widget;

// The object through which a class's styles load their image sets (filled by the style side).
class WidgetImageSetSource;

class WidgetClass : public BaseClass {
  TSR_TYPED_ITEM(WidgetClass, BaseClass);

 public:
  // The number of common properties and of their event callback properties.
  static constexpr uint32_t kCommonPropertyCount = 46;
  static constexpr uint32_t kEventPropertyCount = 24;
  // The palette categories, in table order.
  static constexpr const char* kCategories[] = {"Default", "Basic",  "Special",       "Game",
                                                "Hidden",  "Layout", "z_Experimental"};

  using BaseClass::BaseClass;

  // True only when the ancestor's resource name has a non-zero GUID and a '.' in its path: a
  // widget's ancestor is written as inheritance only when it is a layout file.
  bool ShouldWriteInheritance(const BaseContainer* container) const override;
  // A WidgetSource of this class named `name`, with one reference.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  // Declares the common properties (with a parent: takes its variables over first, and stops
  // there when it is a descriptor of this same class).
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Widget descriptors are named after their descriptor class ("FrameWidgetClass"); true when
  // the name is that text.
  bool SetNameFromClass();
  virtual void LoadStyles(BaseContainer* styles) {}
  virtual const char* GetCategory() const { return kCategories[0]; }
  virtual uint32_t GetWidgetTypeId() const;
  virtual const char* GetWidgetTypeName() const { return "Widget"; }
  // The default slot source of a child of this kind, placed at `position` when given; none in
  // the base.
  virtual void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {}
  virtual uint32_t GetSlotTypeId() const { return 0; }
  virtual int32_t GetMaxChildren() const { return 0; }
  // A new widget of the kind without references, or null; null in the base.
  virtual Widget* CreateWidget() { return nullptr; }

  WidgetImageSetSource* GetImageSetSource() const { return image_set_source_; }
  void SetImageSetSource(WidgetImageSetSource* source) { image_set_source_ = source; }

  // The indices of the common properties, stored as they are declared.
  inline static uint32_t prefab_index = 0;
  inline static uint32_t name_index = 0;
  inline static uint32_t slot_index = 0;
  inline static uint32_t z_order_index = 0;
  inline static uint32_t is_enabled_index = 0;
  inline static uint32_t is_visible_index = 0;
  inline static uint32_t is_pixel_perfect_index = 0;
  inline static uint32_t opacity_index = 0;
  inline static uint32_t clipping_index = 0;
  inline static uint32_t tooltip_index = 0;
  inline static uint32_t ignore_cursor_index = 0;
  inline static uint32_t color_index = 0;
  inline static uint32_t inherit_color_index = 0;
  inline static uint32_t components_index = 0;
  // Left, right, up, down.
  inline static uint32_t rule_indices[4] = {};
  inline static uint32_t target_indices[4] = {};
  // In the order of kEventPropertyNames.
  inline static uint32_t event_indices[kEventPropertyCount] = {};

  // The callback properties and the type ids of their event classes, in declaration order.
  static const char* const kEventPropertyNames[kEventPropertyCount];
  static const uint32_t kEventTypeIds[kEventPropertyCount];

 private:
  WidgetImageSetSource* image_set_source_ = nullptr;
};

// The descriptor of one widget kind over the class level `Base`: the kind's type id and name
// are the widget's, and CreateWidget makes one of the kind bound to this descriptor.
//
//   class SliderWidgetClass : public WidgetClassOf<SliderWidget, UIWidgetClass> { ... };
template <class Kind, class Base = WidgetClass>
class WidgetClassOf : public Base {
 public:
  using Base::Base;

  uint32_t GetWidgetTypeId() const override { return Kind::kClassHash; }
  const char* GetWidgetTypeName() const override { return Kind::kClassName; }
  Widget* CreateWidget() override {
    Kind* widget = new Kind();
    widget->SetWidgetClass(this);
    return widget;
  }
};

// The values of the "Clipping" property.
enum class WidgetClipping : int32_t { kInherit = 0, kTrue = 1, kFalse = 2, kAncestor = 3 };

}  // namespace tsr
