#pragma once
// The classes of the widget manager's style resources. A "WSWidget" entry holds the styles of
// one widget kind (its "Name" names the kind); each "WSStyle" names its font and image set and
// lists "WSState"s, each of which lists "WSItem"s: an image part and the image it shows.
//
//   WSWidget { Name "ButtonWidget" Styles {
//     WSStyle { Name "Default" ImageSet "{...}ui/buttons.imageset" States {
//       WSState { Name "Normal" Items { WSItem { Name "Center" Image "button" } } } } } } }

#include "config/support/global_allocator_descriptor.h"
#include "reflection/classes/base_class.h"

namespace tsr {

class WSItemClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(WSItemClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = 0;
  inline static uint32_t image_index = 0;
};

class WSStateClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(WSStateClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = 0;
  inline static uint32_t items_index = 0;
};

class WSStyleClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(WSStyleClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = 0;
  inline static uint32_t font_index = 0;
  inline static uint32_t image_set_index = 0;
  inline static uint32_t states_index = 0;
};

class WSWidgetClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(WSWidgetClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // A style resource never takes an ancestor by name: always null.
  RefPtr<BaseContainer> LoadAncestor(ContainerSerializeInput& adapter,
                                     const ResourceName& name) const override;

  inline static uint32_t name_index = 0;
  inline static uint32_t styles_index = 0;
};

}  // namespace tsr
