#pragma once
// The class registrator of a widget kind's descriptor. Widget descriptors live on the engine
// heap and are named after their descriptor class ("FrameWidgetClass"), the name layout files
// give their entries; they are grouped under the widget manager's module.
//
//   TSR_WIDGET_CLASS_REGISTRATOR(FrameWidgetClass);

#include "reflection/classes/class_registrator.h"

namespace tsr {

template <class Descriptor>
class WidgetClassRegistrator : public BaseClassRegistrator {
 public:
  static constexpr uint32_t kOrder = static_cast<uint32_t>(Descriptor::kClassHashes.size() - 1);

  WidgetClassRegistrator() : BaseClassRegistrator(ClassHash("WidgetManager"), kOrder) {}

  BaseClass* CreateClass() const override {
    try {
      return new Descriptor(Descriptor::kClassName, nullptr);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint32_t GetOrder() const override { return kOrder; }
};

}  // namespace tsr

#define TSR_WIDGET_CLASS_REGISTRATOR(Descriptor)             \
  class Descriptor##BaseClassRegistrator final               \
      : public ::tsr::WidgetClassRegistrator<Descriptor> {}; \
  static Descriptor##BaseClassRegistrator g_##Descriptor##BaseClassRegistrator
