#pragma once
// Static registrators of class descriptors. Every descriptor class XClass has
// one static XClassBaseClassRegistrator whose constructor, run among the
// static initializers, inserts it into one process-wide list ordered by
// ascending order number; among equal orders the one inserted last comes
// first. A registrator's order is its descriptor's depth below BaseItem
// minus 1 (2 for a descriptor derived directly from BaseClass), so a walk of
// the list creates base descriptors before derived ones whatever order the
// translation units' initializers run in.
//
// Registrators live in libraries that programs link whole: nothing names the
// objects, and a plain static link would drop them.
//
//   TSR_CLASS_REGISTRATOR(FooClass, "GameProject");
//
// defines FooClassBaseClassRegistrator, creating FooClass("Foo", nullptr)
// and grouped under the class hash of tsr::GameProject.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "system/core/base_item.h"

namespace tsr {

class BaseClass;

class BaseClassRegistrator {
 public:
  BaseClassRegistrator(const BaseClassRegistrator&) = delete;
  BaseClassRegistrator& operator=(const BaseClassRegistrator&) = delete;

  // A new descriptor from the engine heap, empty until its RegisterVariables
  // runs; null when the heap gives nothing.
  virtual BaseClass* CreateClass() const = 0;
  virtual uint32_t GetOrder() const { return 0; }

  // The class hash of the engine module class that owns the descriptor.
  uint64_t GetGroupKey() const { return group_key_; }
  BaseClassRegistrator* GetNext() const { return next_; }

  // The first registrator of the process-wide list, or null.
  static BaseClassRegistrator* GetFirst();

 protected:
  // Inserts this registrator before the first entry whose order is at least
  // `order`. Registrators are static and never leave the list.
  BaseClassRegistrator(uint64_t group_key, uint32_t order);
  ~BaseClassRegistrator() = default;

 private:
  uint64_t group_key_;
  BaseClassRegistrator* next_ = nullptr;
};

namespace registrator_internal {

// "Foo" from "FooClass": the data class name as a static text.
template <class Descriptor>
struct DataClassName {
  static constexpr std::string_view kDescriptorName = Descriptor::kClassName;
  static constexpr std::string_view kSuffix = "Class";
  static constexpr size_t kLength = kDescriptorName.ends_with(kSuffix)
                                        ? kDescriptorName.size() - kSuffix.size()
                                        : kDescriptorName.size();
  static constexpr std::array<char, kLength + 1> kText = [] {
    std::array<char, kLength + 1> text{};
    for (size_t i = 0; i < kLength; ++i) text[i] = kDescriptorName[i];
    return text;
  }();
};

}  // namespace registrator_internal

// The registrator of one descriptor class, constructed with (name, parent).
// The default order is the descriptor's depth minus 1.
template <class Descriptor,
          uint32_t kOrder = static_cast<uint32_t>(Descriptor::kClassHashes.size() - 1)>
class DescriptorRegistrator : public BaseClassRegistrator {
 public:
  explicit DescriptorRegistrator(uint64_t group_key) : BaseClassRegistrator(group_key, kOrder) {}

  // The descriptor's own allocator throws when it has no memory; a failed
  // construction gives the block back to it.
  BaseClass* CreateClass() const override {
    try {
      return new Descriptor(registrator_internal::DataClassName<Descriptor>::kText.data(), nullptr);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint32_t GetOrder() const override { return kOrder; }
};

}  // namespace tsr

#define TSR_CLASS_REGISTRATOR(Descriptor, module_class_name)                                       \
  class Descriptor##BaseClassRegistrator final : public ::tsr::DescriptorRegistrator<Descriptor> { \
   public:                                                                                         \
    Descriptor##BaseClassRegistrator()                                                             \
        : DescriptorRegistrator(::tsr::ClassHash(module_class_name)) {}                            \
  };                                                                                               \
  static Descriptor##BaseClassRegistrator g_##Descriptor##BaseClassRegistrator
