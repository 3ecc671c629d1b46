#pragma once
// Descriptors for the entity tests: a component class (size) and an entity
// class (health, components array, tags) whose containers are EntitySources.
// The fixture registers the components index for its life.

#include <cstdint>

#include <gtest/gtest.h>

#include "entity/sources/entity_source.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"

namespace tsr::test {

inline uint32_t DeclareVariable(BaseClass& target, VariableType type, const char* name,
                                BaseClass* object_class = nullptr) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  const uint32_t index = target.RegisterVariable(decl);
  target.GetVariable(index).object_class = object_class;
  return index;
}

struct ComponentClass : BaseClass {
  ComponentClass() : BaseClass("TestComponent", nullptr) {
    DeclareVariable(*this, VariableType::kInteger, "size");
  }
};

// The components array is not the first variable, so a reader that ignores
// the registered index reads the wrong one.
struct TestEntityClass : BaseClass {
  enum : uint32_t { kHealth, kComponents, kTags };

  explicit TestEntityClass(BaseClass* component) : BaseClass("TestEntity", nullptr) {
    DeclareVariable(*this, VariableType::kInteger, "health");
    DeclareVariable(*this, VariableType::kObjectArray, "components", component);
    DeclareVariable(*this, VariableType::kIntegerArray, "tags");
  }
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override {
    return RefPtr<BaseContainer>(new EntitySource(this, name));
  }
};

class EntityClassesTest : public ::testing::Test {
 protected:
  EntityClassesTest() : entity_class_(&component_class_) {
    g_entity_components_index = TestEntityClass::kComponents;
  }
  ~EntityClassesTest() override { g_entity_components_index = -1; }

  RefPtr<EntitySource> Source(const ResourceName& name = {}) {
    return RefPtr<EntitySource>(new EntitySource(&entity_class_, name));
  }
  RefPtr<BaseContainer> Component(int32_t size) {
    RefPtr<BaseContainer> component = component_class_.CreateContainer(ResourceName());
    *component->GetWritableValue<VariableType::kInteger>(0) = size;
    return component;
  }
  // Sets the source's own components array to components of these sizes.
  void SetComponents(BaseContainer* source, std::initializer_list<int32_t> sizes) {
    auto* array =
        source->GetWritableArray<VariableType::kObjectArray>(TestEntityClass::kComponents);
    array->Clear();
    for (int32_t size : sizes) array->Push(RefPtr<SharedItem>(Component(size).Get()));
  }

  ComponentClass component_class_;
  TestEntityClass entity_class_;
};

}  // namespace tsr::test
