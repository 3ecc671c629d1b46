/*
 * Checks a component class descriptor built straight from a name: first its place in the class
 * chain and its default editor information, then how the editor setters and the reset change that
 * information. Both tests read through the pointer from GetEditorInfo, and the second takes it
 * once and reads it after each later change, so it has to remain the live record.
 */
#include "entity/entity_component_class.h"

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
  // Null is stored as given and takes the place of the icon path a new descriptor starts with.
  component.SetIcon(nullptr);
  const ClassEditorInfo* info = component.GetEditorInfo();
  EXPECT_STREQ(info->category, "Engine");
  EXPECT_STREQ(info->description, "Entity hierarchy holder");
  EXPECT_EQ(info->icon_path, nullptr);
  // The variable categories are apart from the editor's.
  EXPECT_EQ(component.GetCategories().Count(), 0u);
  component.SetCategory("General", 0);
  EXPECT_EQ(component.GetCategories().Count(), 1u);
  EXPECT_STREQ(info->category, "Engine");

  // The reset has to happen in place, since `info` was taken before it.
  component.ResetEditorInfo();
  EXPECT_EQ(info->category, nullptr);
  EXPECT_EQ(info->description, nullptr);
  EXPECT_EQ(info->flags[0], 1);
  EXPECT_EQ(info->flags[1], 1);
  EXPECT_EQ(info->flags[2], 0);
}

}  // namespace
}  // namespace tsr
