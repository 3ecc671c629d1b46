/*
 * Covers the descriptor class for entity components: its place in the class hierarchy, its editor
 * information, the variable it declares and the sources it creates. A descriptor declares its
 * variables first, then makes containers that point back to it and start from the declared
 * defaults. The last test subclasses it to show how exclusive class keys decide whether a
 * component may join an existing source.
 */
#include "entity_runtime/components/entity_component_class.h"

#include "entity/sources/entity_component_source.h"
#include "reflection/variables/variable_decl.h"

#include <gtest/gtest.h>

#include <string>

namespace tsr {
namespace {

TEST(EntityComponentClassTest, IsADescriptorWithTheComponentIcon) {
  EntityComponentClass component("EntityComponent", nullptr);
  EXPECT_STREQ(component.GetClassName(), "EntityComponentClass");
  EXPECT_EQ(component.GetDepth(), 3u);
  EXPECT_TRUE(component.IsA(ClassHash("EntityComponentClass")));
  EXPECT_TRUE(component.IsA(BaseClass::kClassHash));
  EXPECT_FALSE(component.IsA(BaseItem::kClassHash));
  EXPECT_STREQ(component.GetName(), "EntityComponent");

  // The constructor supplies only the icon; category and description stay null until a setter
  // fills them.
  const ClassEditorInfo* info = component.GetEditorInfo();
  EXPECT_STREQ(info->icon_path, ":/Forgedesk/WorldEditor/Entity/componentEngine.png");
  EXPECT_EQ(info->category, nullptr);
  EXPECT_EQ(info->description, nullptr);
}

TEST(EntityComponentClassTest, EditorSettersFillTheEditorInformation) {
  EntityComponentClass component("Hierarchy", nullptr);
  std::string category = "Engine";
  component.SetCategory(category.c_str());
  component.SetDescription("Entity hierarchy holder");
  component.SetIcon(nullptr);
  // The pointer is fetched once and read again after later calls, so those expectations also
  // require the setters and the reset to update this same object.
  const ClassEditorInfo* info = component.GetEditorInfo();
  EXPECT_STREQ(info->category, "Engine");
  EXPECT_STREQ(info->description, "Entity hierarchy holder");
  EXPECT_EQ(info->icon_path, nullptr);
  // The variable categories are apart from the editor's.
  EXPECT_EQ(component.GetCategories().Count(), 0u);
  // The overload with a second argument adds a variable category; the editor category set above
  // must stay "Engine".
  component.SetCategory("General", 0);
  EXPECT_EQ(component.GetCategories().Count(), 1u);
  EXPECT_STREQ(info->category, "Engine");

  // A reset clears the texts and also puts the flags at 1, 1, 0, rather than zeroing them all.
  component.ResetEditorInfo();
  EXPECT_EQ(info->category, nullptr);
  EXPECT_EQ(info->description, nullptr);
  EXPECT_EQ(info->flags[0], 1);
  EXPECT_EQ(info->flags[1], 1);
  EXPECT_EQ(info->flags[2], 0);
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

TEST(EntityComponentClassTest, DeclaresEnabledAndMakesComponentSources) {
  EntityComponentClass component("EntityComponent", nullptr);
  // Registration has to come before CreateContainer, since the source's value for "Enabled" is
  // read through this declaration.
  component.RegisterVariables(nullptr, nullptr);
  ASSERT_EQ(component.GetVariableCount(), 1u);
  const VariableDecl& enabled = component.GetVariable(0);
  EXPECT_STREQ(enabled.name, "Enabled");
  EXPECT_EQ(enabled.type, VariableType::kBoolean);
  EXPECT_STREQ(enabled.default_text, "1");
  EXPECT_STREQ(enabled.editor_kind, "checkbox");
  EXPECT_STREQ(enabled.description, "Enables creation of the component");
  EXPECT_EQ(enabled.category, kNoCategory);

  RefPtr<BaseContainer> source = component.CreateContainer(ResourceName());
  ASSERT_NE(source.Get(), nullptr);
  EXPECT_TRUE(source->IsA(EntityComponentSource::kClassHash));
  EXPECT_EQ(source->GetClass(), &component);
  // Nothing has set the value on this source, so true comes from the default text "1".
  EXPECT_TRUE(source->GetValue<VariableType::kBoolean>(EntityComponentClass::enabled_index));

  // A class of the same kind inherits the declarations and adds nothing.
  EntityComponentClass copy("Other", nullptr);
  // The second argument is the class to inherit from. Both are of the same kind, so the count
  // stays 1 instead of becoming 2 with a repeated "Enabled".
  copy.RegisterVariables(nullptr, &component);
  EXPECT_EQ(copy.GetVariableCount(), 1u);
}

// A component class that allows no second component of the given classes.
class ExclusiveClass : public EntityComponentClass {
 public:
  using EntityComponentClass::EntityComponentClass;
  // The key is the hash of a descriptor class, not of one descriptor's name, so it covers sources
  // made by any EntityComponentClass.
  GenericArray<uint64_t> GetExclusiveClassKeys() const override {
    GenericArray<uint64_t> keys;
    keys.Push(EntityComponentClass::kClassHash);
    return keys;
  }
};

// The plain class accepts a source of its own kind, so repeated components are allowed by default.
// The exclusive one refuses that same source because its class matches the key, yet accepts a
// source made by a bare BaseClass, which does not.
TEST(EntityComponentClassTest, CompatibilityFollowsTheExclusiveKeys) {
  EntityComponentClass plain("Plain", nullptr);
  ExclusiveClass exclusive("Exclusive", nullptr);
  BaseClass other("Other", nullptr);
  RefPtr<BaseContainer> plain_source = plain.CreateContainer(ResourceName());
  RefPtr<BaseContainer> other_source = other.CreateContainer(ResourceName());
  EXPECT_TRUE(plain.IsCompatibleWith(plain_source.Get()));
  EXPECT_FALSE(exclusive.IsCompatibleWith(plain_source.Get()));
  EXPECT_TRUE(exclusive.IsCompatibleWith(other_source.Get()));
}

}  // namespace
}  // namespace tsr
