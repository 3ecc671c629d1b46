/*
 * Checks how a class descriptor builds its table of variables and finds entries in it by name.
 * RegisterVariables fills the table, either from nothing or from a parent's copy, and positions,
 * categories, parsed defaults and the name index must agree afterwards. Other tests cover the type
 * chain, the editor info and the lookup of an object variable's class, which needs that class in
 * the registry before the holder registers its variables.
 */
#include "reflection/classes/base_class.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "reflection/classes/class_registry.h"
#include "reflection/test_descriptors.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

using test::TestDerivedThingClass;
using test::TestThingClass;

// Both descriptors register without a parent, so each builds its whole table itself. Neither is
// added to the registry here; a test that looks a class up by name has to add it first.
class BaseClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thing_.RegisterVariables(&registry_, nullptr);
    derived_.RegisterVariables(&registry_, nullptr);
  }

  ClassRegistry registry_;
  TestThingClass thing_{"TestThing", nullptr};
  TestDerivedThingClass derived_{"TestDerivedThing", nullptr};
};

TEST_F(BaseClassTest, IndexesEqualPositionsAndNamesFindThem) {
  // The five variables of the base class come first and the derived class adds "Extra" behind
  // them, so an index of the base class is valid in the derived table too.
  const char* names[] = {"Speed", "Quality", "Enabled", "Label", "Model", "Extra"};
  // A fatal check, because the loop below reads six positions.
  ASSERT_EQ(derived_.GetVariableCount(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(derived_.GetVariable(i).index, i);
    EXPECT_STREQ(derived_.GetVariable(i).name, names[i]);
    EXPECT_EQ(derived_.FindVariable(names[i]), i) << names[i];
    // The lookup compares texts, not pointers.
    EXPECT_EQ(derived_.FindVariable(std::string(names[i]).c_str()), i) << names[i];
  }
  EXPECT_EQ(TestDerivedThingClass::extra_index, derived_.GetVariableCount() - 1);
  EXPECT_EQ(thing_.GetVariableCount(), 5u);
  // The name belongs to the derived class only, and registering it there must leave the base
  // descriptor's table alone.
  EXPECT_EQ(thing_.FindVariable("Extra"), BaseClass::kNotFound);
  EXPECT_EQ(thing_.FindVariable("speed"), BaseClass::kNotFound);
  EXPECT_EQ(thing_.FindVariable(""), BaseClass::kNotFound);
  EXPECT_EQ(thing_.FindVariable(nullptr), BaseClass::kNotFound);
}

TEST_F(BaseClassTest, DeclarationsKeepTheirTextsAndParsedDefaults) {
  // The static index is filled in by registration, which the fixture has done before the test body
  // runs.
  const VariableDecl& speed = thing_.GetVariable(TestThingClass::speed_index);
  EXPECT_EQ(speed.type, VariableType::kScalar);
  EXPECT_EQ(speed.decimals, 2);
  EXPECT_STREQ(speed.range_text, "0 1 0.01");
  EXPECT_STREQ(speed.editor_kind, "slider");
  EXPECT_STREQ(speed.description, "Units per second");
  // The default is held as an untyped pointer, so it is tested for null and then cast to the C++
  // type that belongs to the variable's type.
  ASSERT_NE(speed.default_value, nullptr);
  EXPECT_FLOAT_EQ(*static_cast<const float*>(speed.default_value), 0.25f);

  const VariableDecl& quality = thing_.GetVariable(TestThingClass::quality_index);
  ASSERT_NE(quality.default_value, nullptr);
  EXPECT_EQ(*static_cast<const int32_t*>(quality.default_value), 1);
  ASSERT_EQ(quality.options.Count(), 4u);
  // The integer default 1 and the option list fit together: looking up 1 gives the name "MEDIUM".
  EXPECT_STREQ(quality.FindEnumNameByInt(1), "MEDIUM");

  const VariableDecl& enabled = thing_.GetVariable(TestThingClass::enabled_index);
  ASSERT_NE(enabled.default_value, nullptr);
  EXPECT_TRUE(*static_cast<const bool*>(enabled.default_value));

  const VariableDecl& label = thing_.GetVariable(TestThingClass::label_index);
  ASSERT_NE(label.default_value, nullptr);
  EXPECT_STREQ(static_cast<const DynStringBase*>(label.default_value)->c_str(), "hello");

  const VariableDecl& model = thing_.GetVariable(TestThingClass::model_index);
  EXPECT_STREQ(model.range_text, "xob");
  ASSERT_NE(model.default_value, nullptr);
  const ResourceName& name = *static_cast<const ResourceName*>(model.default_value);
  ASSERT_TRUE(name);
  // The default text is split into its two parts: the GUID 0xAB and the path, which no longer
  // contains it.
  EXPECT_EQ(name->guid, 0xABu);
  EXPECT_STREQ(ResourceName::GetPath(name).c_str(), "data/model.xob");
}

TEST_F(BaseClassTest, CategoriesAreStampedAndKeepTheirFirstOrder) {
  EXPECT_EQ(derived_.GetVariable(TestThingClass::speed_index).category, kNoCategory);
  EXPECT_EQ(derived_.GetVariable(TestThingClass::quality_index).category, 0);
  EXPECT_EQ(derived_.GetVariable(TestThingClass::enabled_index).category, 0);
  EXPECT_EQ(derived_.GetVariable(TestThingClass::label_index).category, 1);
  // "Extra" is registered after "Label" of category 1 and still gets 0. A category that already
  // exists is used again, which is why the count below stays at two.
  EXPECT_EQ(derived_.GetVariable(TestDerivedThingClass::extra_index).category, 0);
  ASSERT_EQ(derived_.GetCategories().Count(), 2u);
  EXPECT_STREQ(derived_.GetCategories()[0].name, "General");
  EXPECT_EQ(derived_.GetCategories()[0].sort_order, 0);
  EXPECT_STREQ(derived_.GetCategories()[1].name, "Appearance");
  // The sort order is a value of its own and not the position: "Appearance" is at position 1 with
  // order 5.
  EXPECT_EQ(derived_.GetCategories()[1].sort_order, 5);
}

TEST_F(BaseClassTest, RegisterWithParentOfSameClassCopiesAndStops) {
  TestDerivedThingClass copy("TestDerivedThing", nullptr);
  // The parent has the same class, so its table is already complete. Declaring the class's own
  // variables again would give more than six entries and move "Extra" away from 5.
  copy.RegisterVariables(&registry_, &derived_);
  ASSERT_EQ(copy.GetVariableCount(), derived_.GetVariableCount());
  for (uint32_t i = 0; i < copy.GetVariableCount(); ++i) {
    EXPECT_STREQ(copy.GetVariable(i).name, derived_.GetVariable(i).name);
  }
  // Defaults are deep copies.
  const VariableDecl& label = copy.GetVariable(TestThingClass::label_index);
  // Different addresses with equal text show that each descriptor has its own default value.
  EXPECT_NE(label.default_value, derived_.GetVariable(TestThingClass::label_index).default_value);
  EXPECT_STREQ(static_cast<const DynStringBase*>(label.default_value)->c_str(), "hello");
  EXPECT_EQ(copy.FindVariable("Extra"), 5u);
  EXPECT_EQ(copy.GetCategories().Count(), 2u);
}

TEST_F(BaseClassTest, RegisterWithBaseParentAppendsOwnVariables) {
  TestDerivedThingClass from_base("TestDerivedThing", nullptr);
  // The parent is the base class this time: its five variables are copied to positions 0 to 4, and
  // "Extra" is then declared at position 5.
  from_base.RegisterVariables(&registry_, &thing_);
  ASSERT_EQ(from_base.GetVariableCount(), 6u);
  EXPECT_EQ(from_base.FindVariable("Model"), 4u);
  EXPECT_EQ(from_base.FindVariable("Extra"), 5u);
  EXPECT_EQ(from_base.GetVariable(5).index, 5u);
}

TEST_F(BaseClassTest, TypedIdentityAnswersTheChain) {
  EXPECT_EQ(derived_.GetTypeKey(), ClassHash("TestDerivedThingClass"));
  EXPECT_TRUE(derived_.IsA(BaseClass::kClassHash));
  EXPECT_TRUE(derived_.IsA(TestThingClass::kClassHash));
  // The chain that IsA answers does not include the hash of BaseItem.
  EXPECT_FALSE(derived_.IsA(BaseItem::kClassHash));
  EXPECT_EQ(thing_.GetDepth(), 3u);
  EXPECT_STREQ(derived_.GetName(), "TestDerivedThing");
}

// Looks its OBJECT variable's element class up by name while registering.
class HolderClass : public BaseClass {
  TSR_TYPED_ITEM(HolderClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  // The base call comes first so that inherited variables keep their positions and the own
  // variable follows them. With a null parent, as in the test below, "Child" lands at position 0.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    BaseClass::RegisterVariables(registry, parent);
    VariableDecl decl;
    decl.ConstructIntEnum(VariableType::kObject, "Child", 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0);
    uint32_t index = RegisterVariable(decl);
    // The class is written to the registered declaration, reached by its index, and not to the
    // local one that was passed in.
    GetVariable(index).object_class = FindObjectClass(registry, "TestThing");
  }
};

TEST_F(BaseClassTest, ObjectVariablesFindTheirClassInTheRegistry) {
  // Adding has to come before registering, because the holder looks "TestThing" up while it
  // registers its variables.
  registry_.AddClass(&thing_);
  HolderClass holder("Holder", nullptr);
  holder.RegisterVariables(&registry_, nullptr);
  EXPECT_EQ(holder.GetVariable(0).object_class, &thing_);

  // Neither a registry nor an engine: the class stays unknown.
  HolderClass orphan("Holder", nullptr);
  orphan.RegisterVariables(nullptr, nullptr);
  EXPECT_EQ(orphan.GetVariable(0).object_class, nullptr);
}

TEST(BaseClassStandaloneTest, EditorInfoStartsReset) {
  BaseClass root("Root", nullptr);
  ClassEditorInfo* info = root.GetEditorInfo();
  EXPECT_EQ(info->category, nullptr);
  EXPECT_EQ(info->word, 0u);
  EXPECT_EQ(info->flags[0], 1);
  EXPECT_EQ(info->flags[1], 1);
  EXPECT_EQ(info->flags[2], 0);
  info->flags[0] = 0;
  info->description = "x";
  // The pointer fetched before the reset stays valid: the reset restores the fields in place, so
  // the checks below read through the same pointer.
  root.ResetEditorInfo();
  EXPECT_EQ(info->flags[0], 1);
  EXPECT_EQ(info->description, nullptr);
  EXPECT_EQ(root.GetNamingKind(), 2u);
}

TEST(BaseClassStandaloneTest, UnnamedDeclarationTakesAPositionOnly) {
  BaseClass root("Root", nullptr);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kInteger, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                        0);
  // The unnamed declaration takes position 0 but gets no entry in the name index. "B" then gets
  // position 1 while the index holds one name, so the two counts may differ.
  EXPECT_EQ(root.RegisterVariable(decl), 0u);
  decl.ConstructIntEnum(VariableType::kInteger, "B", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                        0);
  EXPECT_EQ(root.RegisterVariable(decl), 1u);
  EXPECT_EQ(root.GetNameIndex().Count(), 1u);
  EXPECT_EQ(root.FindVariable(""), BaseClass::kNotFound);
  EXPECT_EQ(root.FindVariable("B"), 1u);
}

// The name index of a descriptor without slots grows to fit the parent's.
TEST(BaseClassStandaloneTest, InheritedNameIndexSize) {
  struct Case {
    uint32_t entries;
    uint32_t slots;
  };
  // The two cases lie on either side of the growth limit. Thirteen names still fit 16 slots, while
  // a fourteenth doubles the table to 32.
  for (Case c : {Case{13, 16}, Case{14, 32}}) {
    BaseClass parent("Parent", nullptr);
    // The strings stay alive for the whole case, through both the registration and the lookup at
    // the end.
    std::string names[14];
    for (uint32_t i = 0; i < c.entries; ++i) {
      names[i] = "v" + std::to_string(i);
      VariableDecl decl;
      decl.ConstructIntEnum(VariableType::kInteger, names[i].c_str(), 0, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0);
      parent.RegisterVariable(decl);
    }
    BaseClass child("Child", nullptr);
    EXPECT_TRUE(child.InheritVariables(&parent));
    EXPECT_EQ(child.GetNameIndex().Capacity(), c.slots) << c.entries;
    // The name registered last must be found in the child as well, at the same position as in the
    // parent: 12 for thirteen entries and 13 for fourteen.
    EXPECT_EQ(child.FindVariable(names[c.entries - 1].c_str()), c.entries - 1);
  }
}

}  // namespace
}  // namespace tsr
