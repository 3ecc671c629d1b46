#pragma once
// What the animation definition classes share: a data class that only gives its objects their
// own identity, and the CreateContainer of a descriptor with such a data class.
//
//   TSR_ANIM_SOURCE(AnimSrcGraphSheet, BaseSource);
//   RefPtr<BaseContainer> AnimSrcGraphSheetClass::CreateContainer(const ResourceName& name) {
//     return MakeAnimSource<AnimSrcGraphSheet>(this, name);
//   }

#include <new>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "system/core/base_item.h"

namespace tsr {

template <class Source>
RefPtr<BaseContainer> MakeAnimSource(BaseClass* descriptor, const ResourceName& name) {
  try {
    return RefPtr<BaseContainer>(new Source(descriptor, name));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace tsr

#define TSR_ANIM_SOURCE(Name, Base) \
  class Name : public Base {        \
    TSR_TYPED_ITEM(Name, Base);     \
                                    \
   public:                          \
    using Base::Base;               \
  }

// A descriptor whose variables are rows and whose containers are of one data class.
#define TSR_ANIM_SOURCE_CLASS_BODY(Name, Base)                                       \
  TSR_TYPED_ITEM(Name##Class, Base);                                                 \
                                                                                     \
 public:                                                                             \
  using Base::Base;                                                                  \
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override; \
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override {         \
    return ::tsr::MakeAnimSource<Name>(this, name);                                  \
  }                                                                                  \
                                                                                     \
 private:                                                                            \
  static_assert(true, "")
