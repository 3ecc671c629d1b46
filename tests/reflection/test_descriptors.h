#pragma once
// Descriptors shared by the reflection tests: TestThingClass derives from
// BaseClass, TestDerivedThingClass from it. Both have static registrators in
// the group of "TestReflectionModule", in different translation units.

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "reflection/variables/variable_decl.h"
#include "system/core/base_item.h"

namespace tsr::test {

inline constexpr const char* kTestModule = "TestReflectionModule";

inline const ParmEnumInteger kQualityOptions[] = {
    {"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2, "Costs more"}, {"ALIAS_OF_HIGH", 2}, {}};

class TestThingClass : public BaseClass {
  TSR_TYPED_ITEM(TestThingClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  static uint32_t speed_index;
  static uint32_t quality_index;
  static uint32_t enabled_index;
  static uint32_t label_index;
  static uint32_t model_index;
};

class TestDerivedThingClass : public TestThingClass {
  TSR_TYPED_ITEM(TestDerivedThingClass, TestThingClass);

 public:
  using TestThingClass::TestThingClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  static uint32_t extra_index;
};

}  // namespace tsr::test
