#pragma once
// Registrators of descriptors whose registered name is not their descriptor
// class name without "Class": the descriptor states it as kRegisteredName.
//
//   class TXOCommonClass : public BaseClass {
//     ...
//     static constexpr const char* kRegisteredName = "TXOCommonClass";
//   };
//   TSR_NAMED_CLASS_REGISTRATOR(TXOCommonClass, "ResourceImportModule");

#include <cstdint>
#include <new>

#include "reflection/classes/class_registrator.h"

namespace tsr {

template <class Descriptor,
          uint32_t kOrder = static_cast<uint32_t>(Descriptor::kClassHashes.size() - 1)>
class NamedDescriptorRegistrator : public DescriptorRegistrator<Descriptor, kOrder> {
 public:
  using DescriptorRegistrator<Descriptor, kOrder>::DescriptorRegistrator;

  BaseClass* CreateClass() const override {
    try {
      return new Descriptor(Descriptor::kRegisteredName, nullptr);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
};

}  // namespace tsr

#define TSR_NAMED_CLASS_REGISTRATOR(Descriptor, module_class_name)           \
  class Descriptor##BaseClassRegistrator final                               \
      : public ::tsr::NamedDescriptorRegistrator<Descriptor> {               \
   public:                                                                   \
    Descriptor##BaseClassRegistrator()                                       \
        : NamedDescriptorRegistrator(::tsr::ClassHash(module_class_name)) {} \
  };                                                                         \
  static Descriptor##BaseClassRegistrator g_##Descriptor##BaseClassRegistrator
