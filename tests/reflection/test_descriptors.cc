/*
 * Registers the variables of two related test descriptors. Each RegisterVariables deals with the
 * inherited variables first, then fills a declaration, registers it and keeps the returned index
 * in a static member. SetCategory comes before the registrations it is meant for, so moving a
 * registration across such a call changes its category.
 */
#include "reflection/test_descriptors.h"

namespace tsr::test {

// Being static, the indexes are shared by all instances of a descriptor. They are 0 until a
// registration gets past the inheritance step, and a run that returns early leaves them as they
// were.
uint32_t TestThingClass::speed_index;
uint32_t TestThingClass::quality_index;
uint32_t TestThingClass::enabled_index;
uint32_t TestThingClass::label_index;
uint32_t TestThingClass::model_index;
uint32_t TestDerivedThingClass::extra_index;

void TestThingClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Without a parent the base variables are registered here first, so they come before the ones
  // below. With a parent, a successful InheritVariables ends the work; if it returns false, the
  // declarations below still run.
  if (parent == nullptr) {
    BaseClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  // One declaration serves all five variables, so each must be registered before the next
  // Construct call overwrites it.
  VariableDecl decl;
  // Before any category: none.
  decl.ConstructIntEnum(VariableType::kScalar, "Speed", 2, "0.25", "slider", "0 1 0.01",
                        "Units per second", nullptr, 0);
  speed_index = RegisterVariable(decl);

  SetCategory("General", 0);
  decl.ConstructIntEnum(VariableType::kInteger, "Quality", 0, "1", "combo", nullptr, nullptr,
                        kQualityOptions, 0);
  quality_index = RegisterVariable(decl);
  decl.ConstructIntEnum(VariableType::kBoolean, "Enabled", 0, "true", "checkbox", nullptr, nullptr,
                        nullptr, 0);
  enabled_index = RegisterVariable(decl);

  SetCategory("Appearance", 5);
  decl.ConstructTextEnum(VariableType::kString, "Label", 0, "hello", "edit", nullptr, nullptr,
                         nullptr, 0);
  label_index = RegisterVariable(decl);
  decl.ConstructTextEnum(VariableType::kResourceName, "Model", 0,
                         "{00000000000000AB}data/model.xob", "resource", "xob", nullptr, nullptr,
                         0);
  model_index = RegisterVariable(decl);
}

void TestDerivedThingClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent == nullptr) {
    // The qualified call runs the parent's registration on this object, and that one in turn calls
    // BaseClass, so the whole chain is registered before "Extra".
    TestThingClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  // Named again with another order: the first order stays.
  SetCategory("General", 99);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kInteger, "Extra", 0, "7", "spin", "1 4095 1", nullptr,
                        nullptr, 0);
  extra_index = RegisterVariableCopy(decl);
}

}  // namespace tsr::test

namespace tsr::test {
// The derived descriptor's registrator is in class_registrator_test.cc.
TSR_CLASS_REGISTRATOR(TestThingClass, kTestModule);
}  // namespace tsr::test
