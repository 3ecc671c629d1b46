#pragma once
// Resource meta data. A meta file container (described by MetaFileClass)
// names a resource, lists its per-configuration settings, its tags and its
// licence; the import settings of one resource are a MetaData container,
// the kind every resource class makes.

#include <cstddef>
#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/core/base_item.h"
#include "system/resources/resource_name.h"

namespace tsr {

class MetaFileClass : public BaseClass {
  TSR_TYPED_ITEM(MetaFileClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "MetaFileClass";

  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = BaseClass::kNotFound;
  inline static uint32_t configurations_index = BaseClass::kNotFound;
  inline static uint32_t tags_index = BaseClass::kNotFound;
  inline static uint32_t internal_tags_index = BaseClass::kNotFound;
  inline static uint32_t license_index = BaseClass::kNotFound;
};

// The container of a resource class's import settings; a BaseSource in all
// but its identity.
class MetaData : public BaseSource {
  TSR_TYPED_ITEM(MetaData, BaseSource);

 public:
  MetaData(BaseClass* resource_class, const ResourceName& name);

  // Meta data of every resource in the tools' view comes from the
  // small-block allocator; null when it has no block left.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);
};

}  // namespace tsr
