/*
 * Covers the descriptor that gives an entity its hierarchy component, from declaration to
 * creation. Its variables follow the inherited "Enabled" and are set on a source container;
 * CreateComponent then reads that source together with the spawn parameters and attaches the new
 * entity to the named parent. Another test walks the global list of class registrators to check
 * which descriptors the entity group provides and in what order.
 */
#include "entity_runtime/components/entity_hierarchy_component_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/prefabs/entity_spawn_params.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"

namespace tsr {
namespace {

TEST(EntityHierarchyComponentClassTest, DeclaresItsSwitchesAfterEnabled) {
  EntityHierarchyComponentClass hierarchy("Hierarchy", nullptr);
  hierarchy.RegisterVariables(nullptr, nullptr);
  struct Row {
    const char* name;
    VariableType type;
    const char* default_text;
    const char* editor_kind;
    const char* description;
  };
  // Rows stand in variable index order, because the loop below compares row i with variable i.
  // Moving a declaration therefore fails the test even if its contents are unchanged. PivotID is
  // the one entry without a default text.
  const Row rows[] = {
      {"Enabled", VariableType::kBoolean, "1", "checkbox", "Enables creation of the component"},
      {"PivotID", VariableType::kString, nullptr, "editcombobox", "ID of parent object's pivot"},
      {"AutoTransform", VariableType::kBoolean, "1", "checkbox",
       "Do automatic transformation of children"},
      {"MergePhysics", VariableType::kBoolean, "0", "checkbox",
       "Merge physics geometry when the entity became part of hierarchy. Dynamic objects only!"},
  };
  ASSERT_EQ(hierarchy.GetVariableCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    const VariableDecl& decl = hierarchy.GetVariable(i);
    EXPECT_STREQ(decl.name, rows[i].name);
    EXPECT_EQ(decl.type, rows[i].type) << rows[i].name;
    EXPECT_STREQ(decl.default_text, rows[i].default_text) << rows[i].name;
    EXPECT_STREQ(decl.editor_kind, rows[i].editor_kind) << rows[i].name;
    EXPECT_STREQ(decl.description, rows[i].description) << rows[i].name;
    EXPECT_EQ(decl.range_text, nullptr);
  }
  const ClassEditorInfo* info = hierarchy.GetEditorInfo();
  EXPECT_STREQ(info->category, "Engine");
  EXPECT_STREQ(info->description, "Entity hierarchy holder");
  EXPECT_EQ(hierarchy.GetClassValue(1), 0x7FFFFFEBu);
  EXPECT_EQ(hierarchy.GetDepth(), 4u);

  // A second hierarchy source is not compatible; visual component classes match.
  RefPtr<BaseContainer> source = hierarchy.CreateContainer(ResourceName());
  EXPECT_FALSE(hierarchy.IsCompatibleWith(source.Get()));
  EXPECT_FALSE(hierarchy.MatchesClass(&hierarchy));
}

TEST(EntityHierarchyComponentClassTest, RegistratorsJoinTheEntityGroupInOrder) {
  std::vector<std::string> found;
  // The list is shared by every registrator linked into the program, so those with another group
  // key are skipped.
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r != nullptr; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("EntityModule")) continue;
    BaseClass* descriptor = r->CreateClass();
    ASSERT_NE(descriptor, nullptr);
    found.push_back(std::string(descriptor->GetName()) + "/" + std::to_string(r->GetOrder()));
    // Order 2 is the plain "EntityComponent" entry, as the list at the end shows. Its registrator
    // leaves the descriptor without the icon that the constructor gives and with the second editor
    // flag at 0.
    if (r->GetOrder() == 2) {
      EXPECT_EQ(descriptor->GetEditorInfo()->icon_path, nullptr);
      EXPECT_EQ(descriptor->GetEditorInfo()->flags[1], 0);
    }
    // CreateClass returns a descriptor that the caller owns, so each one is freed before the walk
    // goes on.
    delete descriptor;
  }
  // Compares the sequence as well as the contents: the base component class must be met before the
  // hierarchy class.
  EXPECT_EQ(found, (std::vector<std::string>{"EntityComponent/2", "Hierarchy/3"}));
}

TEST(EntityHierarchyComponentClassTest, CreatingAttachesToTheSpawnParent) {
  EntityHierarchyComponentClass hierarchy("Hierarchy", nullptr);
  hierarchy.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> source = hierarchy.CreateContainer(ResourceName());
  // The declared default is "1", so setting "0" lets the later auto_transform check prove that the
  // value came from the source.
  source->SetValueFromText(EntityHierarchyComponentClass::auto_transform_index, "0");

  Entity* parent = new Entity();
  Entity* child = new Entity();
  EntitySpawnParams spawn;
  EntityComponentCreateContext context;
  context.entity = child;
  context.spawn_params = &spawn;
  // No parent named: the entity stays a root.
  EXPECT_EQ(hierarchy.CreateComponent(source.Get(), nullptr, context), nullptr);
  // The context holds a pointer to spawn, so naming the parent here is enough for the second call
  // to see it; the context needs no rebuilding.
  spawn.parent = parent;
  EntityComponent* made = hierarchy.CreateComponent(source.Get(), nullptr, context);
  ASSERT_NE(made, nullptr);
  // The returned component is the one the child now holds as its hierarchy, so creation and
  // attachment are a single step.
  EXPECT_EQ(made, child->GetHierarchy());
  EXPECT_EQ(child->GetParent(), parent);
  EXPECT_FALSE(child->GetHierarchy()->auto_transform);
  // PivotID was left unset on the source, and -1 stands for attachment without a pivot.
  EXPECT_EQ(child->GetHierarchy()->pivot, -1);
  child->Delete();
  parent->Delete();
}

}  // namespace
}  // namespace tsr
