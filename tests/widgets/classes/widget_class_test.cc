/*
 * Checks the descriptor that widget kinds share: the properties it declares, with their order,
 * types, defaults and categories, the indices into that list, and the test that decides whether
 * inheritance is written. A table of expected rows is walked in step with the declared variables,
 * the leading rows first and the event properties after them. Each test builds its own WidgetClass
 * and calls RegisterVariables before it reads variables or creates containers. The last test
 * follows a name from an ancestor container to its descendant.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "support/files/resource_names.h"
#include "widgets/classes/widget_class.h"
#include "widgets/classes/widget_source.h"
#include "widgets/events/widget_event.h"

namespace tsr::test {
namespace {

// One expected declaration, compared field by field with the variable at the same position. Null
// and empty texts are different expectations: "Name" has no default at all, "Left target" an empty
// one.
struct PropertyRow {
  const char* name;
  VariableType type;
  const char* default_text;  // null: none
  const char* editor_kind;
  uint8_t decimals;
  const char* category;  // null: none
};

constexpr VariableType kB = VariableType::kBoolean;
constexpr VariableType kI = VariableType::kInteger;
constexpr VariableType kS = VariableType::kString;
constexpr VariableType kO = VariableType::kObject;
constexpr VariableType kOA = VariableType::kObjectArray;

// Row order is part of the expectation, since row i is compared with variable i. A property
// inserted into the class needs its row at the same place here.
const PropertyRow kLeadingRows[] = {
    {"Prefab", VariableType::kResourceName, nullptr, "", 0, nullptr},
    {"Name", kS, nullptr, "", 0, nullptr},
    {"Slot", kO, nullptr, "object", 0, "Transform"},
    {"Z Order", kI, "0", "editbox", 0, "Transform"},
    {"Is Enabled", kB, "1", "checkbox", 0, "Behavior"},
    {"Is Visible", kB, "1", "checkbox", 0, "Behavior"},
    {"IsPixelPerfect", kB, "1", "checkbox", 0, "Behavior"},
    {"Opacity", VariableType::kScalar, "1", "slider", 3, "Behavior"},
    {"Clipping", kI, "0", "combobox", 0, "Behavior"},
    {"Tooltip", kO, nullptr, "object", 0, "Behavior"},
    {"Ignore Cursor", kB, "1", "checkbox", 0, "Behavior"},
    {"Color", VariableType::kColor, "1 1 1 1", "colorPicker", 3, "Appearance"},
    {"Inherit Color", kB, "0", "checkbox", 0, "Appearance"},
    {"components", kOA, nullptr, "object", 0, "Script"},
    {"Left rule", kI, "0", "combobox", 0, "Navigation"},
    {"Left target", kS, "", "editbox", 0, "Navigation"},
    {"Right rule", kI, "0", "combobox", 0, "Navigation"},
    {"Right target", kS, "", "editbox", 0, "Navigation"},
    {"Up rule", kI, "0", "combobox", 0, "Navigation"},
    {"Up target", kS, "", "editbox", 0, "Navigation"},
    {"Down rule", kI, "0", "combobox", 0, "Navigation"},
    {"Down target", kS, "", "editbox", 0, "Navigation"},
};

// The category is an index into the list of the descriptor that declared the variable, so `kind`
// must be that descriptor. kNoCategory is sorted out first because it must not be used as an
// index.
std::string CategoryOf(const BaseClass& kind, const VariableDecl& decl) {
  if (decl.category == kNoCategory) return "<none>";
  return kind.GetCategories()[decl.category].name;
}

// A std::string can't be built from null; the marker also keeps a missing text apart from an empty
// one in the comparison.
std::string TextOr(const char* text) {
  return text != nullptr ? text : "<none>";
}

TEST(WidgetClassTest, TheCommonPropertiesAreDeclaredInTableOrder) {
  WidgetClass kind("WidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  // An assertion, because the code below reads variables up to kCommonPropertyCount - 1; a wrong
  // count stops the test here.
  ASSERT_EQ(kind.GetVariableCount(), WidgetClass::kCommonPropertyCount);

  uint32_t index = 0;
  for (const PropertyRow& row : kLeadingRows) {
    SCOPED_TRACE(row.name);
    const VariableDecl& decl = kind.GetVariable(index++);
    EXPECT_STREQ(decl.name, row.name);
    EXPECT_EQ(decl.type, row.type);
    EXPECT_EQ(TextOr(decl.default_text), TextOr(row.default_text));
    EXPECT_EQ(TextOr(decl.editor_kind), TextOr(row.editor_kind));
    EXPECT_EQ(decl.decimals, row.decimals);
    EXPECT_EQ(CategoryOf(kind, decl), TextOr(row.category));
  }
  // `index` carries on from the table, so the first event property has to follow "Down target"
  // directly.
  for (uint32_t i = 0; i < WidgetClass::kEventPropertyCount; ++i) {
    const VariableDecl& decl = kind.GetVariable(index++);
    EXPECT_STREQ(decl.name, WidgetClass::kEventPropertyNames[i]);
    EXPECT_EQ(decl.type, kOA);
    EXPECT_STREQ(decl.editor_kind, "callback");
    EXPECT_EQ(CategoryOf(kind, decl), "Events");
  }
  EXPECT_STREQ(kind.GetVariable(WidgetClass::kCommonPropertyCount - 1).name, "OnFocusLost");

  // Texts that carry meaning beyond the table's columns.
  const VariableDecl& opacity = kind.GetVariable(WidgetClass::opacity_index);
  EXPECT_STREQ(opacity.range_text, "0 1 0.01");
  EXPECT_STREQ(opacity.description, "Opacity of this widget and all its descendants");
  // The rules are indexed in table order, left, right, up, down, so 2 is the up rule.
  EXPECT_STREQ(kind.GetVariable(WidgetClass::rule_indices[2]).description,
               "How to behave when up is pressed");
  EXPECT_STREQ(kind.GetVariable(WidgetClass::clipping_index).FindEnumNameByInt(3), "Ancestor");
  EXPECT_STREQ(kind.GetVariable(WidgetClass::target_indices[0]).FindEnumNameByInt(3), "Explicit");
  EXPECT_EQ(WidgetClass::kEventTypeIds[17], WidgetEventChildAdd::kClassHash);

  // The order in which the categories first appear among the properties, which is also rising sort
  // order, from -100 to -20.
  const std::pair<const char*, int32_t> kSortOrders[] = {{"Transform", -100}, {"Behavior", -80},
                                                         {"Appearance", -60}, {"Script", -40},
                                                         {"Navigation", -30}, {"Events", -20}};
  ASSERT_EQ(kind.GetCategories().Count(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(kind.GetCategories()[i].name, kSortOrders[i].first);
    EXPECT_EQ(kind.GetCategories()[i].sort_order, kSortOrders[i].second);
  }
  // Read through a static call, not from `kind`: a category left current by the registration would
  // outlast this descriptor.
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);
}

TEST(WidgetClassTest, ADerivedDescriptorInheritsTheCommonIndices) {
  WidgetClass base("WidgetClass", nullptr);
  base.RegisterVariables(nullptr, nullptr);
  WidgetClass derived("OtherWidgetClass", nullptr);
  // With a base given, the count stays the same, so the common properties aren't declared a second
  // time, and the static indices fit the derived descriptor as well.
  derived.RegisterVariables(nullptr, &base);
  EXPECT_EQ(derived.GetVariableCount(), WidgetClass::kCommonPropertyCount);
  EXPECT_EQ(derived.FindVariable("Z Order"), WidgetClass::z_order_index);
  EXPECT_STREQ(base.GetCategory(), "Default");
  EXPECT_EQ(base.GetWidgetTypeId(), ClassHash("Widget"));
  EXPECT_EQ(base.GetMaxChildren(), 0);
  EXPECT_EQ(base.CreateWidget(), nullptr);
  EXPECT_TRUE(base.SetNameFromClass());
}

TEST(WidgetClassTest, InheritanceIsWrittenOnlyForLayoutFileAncestors) {
  WidgetClass kind("WidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  struct Case {
    uint64_t guid;
    const char* path;
    bool written;
  };
  // Two conditions on the ancestor's name must both hold: a non-zero guid and a path ending in
  // ".layout". The first row fails on the guid, the second on the path; the last is the shortest
  // path that passes.
  const Case kCases[] = {{0, "ui/a.layout", false},
                         {0x12, "ui/a", false},
                         {0x12, "ui/a.layout", true},
                         {0x12, ".layout", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    RefPtr<BaseContainer> ancestor = kind.CreateContainer(MakeName(c.guid, c.path));
    // The container's own name is empty in each round, so the ancestor's name alone makes the
    // difference.
    RefPtr<BaseContainer> container = kind.CreateContainer(ResourceName());
    SetAncestor(container.Get(), ancestor.Get());
    EXPECT_EQ(kind.ShouldWriteInheritance(container.Get()), c.written);
  }
  RefPtr<BaseContainer> lone = kind.CreateContainer(ResourceName());
  EXPECT_FALSE(kind.ShouldWriteInheritance(lone.Get()));
}

TEST(WidgetSourceTest, TheNameIsOwnThenInheritedThenTheDefault) {
  WidgetClass kind("WidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> ancestor = kind.CreateContainer(ResourceName());
  RefPtr<BaseContainer> container = kind.CreateContainer(ResourceName());
  // Asserted because the static casts below check nothing themselves.
  ASSERT_TRUE(container->IsA(WidgetSource::kClassHash));
  auto* source = static_cast<WidgetSource*>(container.Get());
  auto* base = static_cast<WidgetSource*>(ancestor.Get());
  SetAncestor(source, base);
  EXPECT_STREQ(source->GetName(), "");

  base->SetName("Panel");
  EXPECT_STREQ(source->GetName(), "Panel");
  source->SetName("Close");
  EXPECT_STREQ(source->GetName(), "Close");
  // Setting the descendant's own name must not write through to the ancestor it inherited from.
  EXPECT_STREQ(base->GetName(), "Panel");

  // This points at the stored string itself. Comparing its data() address before and after shows
  // whether the buffer was replaced, which comparing the text could not.
  const auto* own =
      static_cast<const DynStringBase*>(source->FindOwnValue(WidgetClass::name_index));
  const char* held = own->data();
  source->SetName("Close");  // the same text: nothing changes
  EXPECT_EQ(own->data(), held);
}

}  // namespace
}  // namespace tsr::test
