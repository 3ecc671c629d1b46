/*
 * Tests the captions that a documentation link descriptor gives its containers, and how the
 * project list finds the class of its items. Captions are read from a container's key value, its
 * own or an ancestor's; the item class is looked up in the registry passed to RegisterVariables.
 */
#include "config/project/editor_links.h"

#include <gtest/gtest.h>

#include <string>

#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// An empty string may hold a null data pointer, from which a std::string cannot be built.
std::string Text(const DynStringBase& text) {
  return text.data() ? text.data() : "";
}

TEST(FDDocumentationLinkTest, CaptionNamesTheEffectiveKey) {
  FDDocumentationLinkClass link_class("FDDocumentationLink", nullptr);
  // Declares the variables first, because the containers below are given values by variable index.
  link_class.RegisterVariables(nullptr, nullptr);
  const uint32_t key = FDDocumentationLinkClass::key_index;

  RefPtr<BaseContainer> keyed = link_class.CreateContainer(ResourceName());
  keyed->SetValueText(key, "Scripting");
  // Gets no key of its own, so its caption can only come from the ancestor.
  RefPtr<BaseContainer> inheriting = link_class.CreateContainer(ResourceName());
  SetAncestor(inheriting.Get(), keyed.Get());
  RefPtr<BaseContainer> without_key = link_class.CreateContainer(ResourceName());
  // Differs from the container without a key in that a value is set, yet an empty one gives no
  // caption either.
  RefPtr<BaseContainer> empty_key = link_class.CreateContainer(ResourceName());
  empty_key->SetValueText(key, "");
  // A container of another class: the key's index means nothing there.
  BaseClass other_class("Other", nullptr);
  RefPtr<BaseContainer> other = other_class.CreateContainer(ResourceName());

  struct Case {
    const char* what;
    const BaseContainer* container;
    bool captioned;
    const char* caption;  // the untouched text when there is none
  };
  const Case cases[] = {
      {"own key", keyed.Get(), true, "FDDocumentationLink (Scripting)"},
      {"inherited key", inheriting.Get(), true, "FDDocumentationLink (Scripting)"},
      {"no key", without_key.Get(), false, "untouched"},
      {"empty key", empty_key.Get(), false, "untouched"},
      {"other class", other.Get(), false, "untouched"},
      {"no container", nullptr, false, "untouched"},
  };
  for (const Case& c : cases) {
    // Starts with a known text, so the rows without a caption also show that GetDisplayName left
    // its output alone.
    DynStringBase caption("untouched");
    EXPECT_EQ(link_class.GetDisplayName(c.container, caption), c.captioned) << c.what;
    EXPECT_EQ(Text(caption), c.caption) << c.what;
  }
}

TEST(FDProjectListTest, ProjectsHoldItemsOfTheClassTheRegistryNames) {
  FDProjectListItemClass item_class("FDProjectListItem", nullptr);
  ClassRegistry registry;
  // Must come before RegisterVariables, which looks the item class up.
  registry.AddClass(&item_class);

  FDProjectListClass resolved("FDProjectList", nullptr);
  resolved.RegisterVariables(&registry, nullptr);
  EXPECT_EQ(resolved.GetVariable(FDProjectListClass::projects_index).object_class, &item_class);

  // Neither a registry nor an engine: the declaration stands without a class.
  FDProjectListClass unresolved("FDProjectList", nullptr);
  unresolved.RegisterVariables(nullptr, nullptr);
  // Asserted first, since the next line reads the variable by index.
  ASSERT_EQ(unresolved.GetVariableCount(), 1u);
  EXPECT_EQ(unresolved.GetVariable(FDProjectListClass::projects_index).object_class, nullptr);
}

}  // namespace
}  // namespace tsr
