// Anim-set templates and instances: their classes, the group order of a loaded template, the
// compiled template's lookups and limits, the instance's flat table, and reference renames.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "animation/anim_definition_world.h"
#include "animation/animset/anim_ref.h"
#include "animation/animset/anim_set_instance.h"
#include "animation/animset/anim_set_source_classes.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "formats/containers/container_output_adapter.h"
#include "system/io/stream.h"
#include "system/resources/resource_manager.h"
#include "system/strings/anim_file_extensions.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Reads the names in array order without sorting, so a test sees the order loading left behind. A
// source with no groups array gives an empty list.
std::vector<std::string> GroupNames(const BaseContainer& source) {
  std::vector<std::string> names;
  const auto* groups =
      source.GetArray<VariableType::kObjectArray>(AnimSetTemplateSourceClass::groups_index);
  if (groups == nullptr) return names;
  for (const RefPtr<SharedItem>& item : *groups) {
    names.push_back(ItemCast<BaseContainer>(item.Get())
                        ->GetString(AnimSetTemplateSource_AnimationGroupClass::name_index));
  }
  return names;
}

// Serves the animations and parent instances a test registers by path.
class TestResources : public ResourceManager {
 public:
  // previous_ is read before this object is installed; reversed, the destructor would restore the
  // object being destroyed.
  TestResources() : previous_(GetResourceManager()) { SetResourceManager(this); }
  ~TestResources() override { SetResourceManager(previous_); }

  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  // Matches on the path alone, so a text such as "{00000000000000D1}anims/a_c1_a1.anm" is found
  // under "anims/a_c1_a1.anm". An unregistered path gives null.
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t) override {
    auto found = items_.find(ResourceName::GetPath(name).c_str());
    return found == items_.end() ? nullptr : found->second;
  }

  // The returned pointer is borrowed: items_ holds the reference that keeps the animation alive,
  // so it is good while this object lives and the path is not added again.
  Animation* AddAnimation(const std::string& path) {
    RefPtr<Animation> animation(new Animation(1));
    items_[path] = RefPtr<SharedItem>(animation.Get());
    return animation.Get();
  }
  void Add(const std::string& path, BaseContainer* container) {
    items_[path] = RefPtr<SharedItem>(container);
  }

 private:
  ResourceManager* previous_;
  std::map<std::string, RefPtr<SharedItem>> items_;
};

// Each test gets a new fixture, so the counters in context_ start afresh, but every Compile within
// a test adds to the same ones. world_ comes first because the animation system has to be
// installed before anything is loaded or built.
class AnimSetTest : public ::testing::Test {
 protected:
  AnimSetTemplate Compile(const RefPtr<BaseContainer>& source) {
    AnimSetTemplate compiled;
    EXPECT_TRUE(compiled.Build(*source, context_));
    return compiled;
  }

  test::AnimDefinitionWorld world_;
  AnimCompileContext context_;
};

TEST_F(AnimSetTest, TheClassesDeclareTheirVariablesInOrder) {
  EXPECT_EQ(test::DumpClasses(world_.walk(),
                              {"AnimSetTemplateSource", "AnimSetTemplateSource_AnimationGroup",
                               "AnimSrcWorkspaceRBF", "AnimSetInstanceSource",
                               "AnimSetInstanceSource_Line", "AnimSetInstanceSourceRBFArray"}),
            test::ReadFixture("animation/animset_classes.txt"));
  EXPECT_STREQ(GetNameTableEntry(3), "asi");
  EXPECT_STREQ(GetNameTableEntry(9), "anm");
  EXPECT_EQ(GetNameTableEntry(0), nullptr);
}

// The expected order ignores case: "Idle" sits between "attack" and "run", where a byte comparison
// would put the capitals "Idle" and "Swim" first.
TEST_F(AnimSetTest, ATemplateOverAParentSortsItsOwnGroupsAndKeepsInheritedOnes) {
  RefPtr<BaseContainer> child = world_.LoadFixture("template_child.ast");
  ASSERT_TRUE(child && child->GetAncestor());
  EXPECT_EQ(GroupNames(*child), (std::vector<std::string>{"attack", "Idle", "run", "Swim"}));

  // Without an ancestor the file's order stays.
  RefPtr<BaseContainer> plain = world_.LoadFixture("template_unsorted.ast");
  EXPECT_EQ(GroupNames(*plain), (std::vector<std::string>{"run", "Idle", "attack"}));

  // A child with no groups of its own still sees the parent's.
  RefPtr<BaseContainer> inheriting = world_.LoadFixture("template_inherits_groups.ast");
  ASSERT_TRUE(inheriting && inheriting->GetAncestor());
  EXPECT_EQ(GroupNames(*inheriting), (std::vector<std::string>{"Swim"}));
  EXPECT_EQ(Compile(inheriting).FindGroup("swim"), 0);
}

// Checks the sort against std::sort over growing prefixes of one list. The names differ even when
// case is ignored, so there is exactly one right order and the stability of either sort does not
// matter. With the first five, m B x a Q becomes a B m Q x.
TEST_F(AnimSetTest, GroupSortingAgreesForSelectionAndPartitionSizes) {
  const std::vector<std::string> kNames = {"m", "B", "x", "a", "Q", "c", "z",
                                           "k", "D", "y", "e", "F", "o", ""};
  for (size_t count : {size_t{2}, size_t{5}, size_t{8}, size_t{9}, size_t{14}}) {
    SCOPED_TRACE(count);
    std::vector<RefPtr<SharedItem>> items;
    for (size_t i = 0; i < count; ++i) {
      // The containers are called g0, g1 and so on, unrelated to the Name value set below, so a
      // sort by the wrong key shows up.
      RefPtr<BaseContainer> group =
          world_.New("AnimSetTemplateSource_AnimationGroup", ("g" + std::to_string(i)).c_str());
      group->SetValueText(AnimSetTemplateSource_AnimationGroupClass::name_index, kNames[i].c_str());
      items.emplace_back(group.Get());
    }
    SortAnimationGroupsByName(static_cast<uint32_t>(items.size()), items.data());
    std::vector<std::string> sorted(kNames.begin(), kNames.begin() + count);
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return StrICmp(a.c_str(), b.c_str()) < 0;
    });
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(ItemCast<BaseContainer>(items[i].Get())
                    ->GetString(AnimSetTemplateSource_AnimationGroupClass::name_index),
                sorted[i]);
    }
  }
}

// A packed reference holds the animation index in the low bits, the column from bit 16, the group
// from bit 24, and a flag telling whether the text gave a column. Walk.Rifle.fwd is animation 1,
// column 2, group 2: 0x02020001 plus the flag.
TEST_F(AnimSetTest, TheCompiledTemplateFindsGroupsColumnsAnimationsAndRbfSlots) {
  const AnimSetTemplate compiled = Compile(world_.LoadFixture("template_lookups.ast"));
  // Idle, run, Walk; Walk's animations bwd fwd left right, columns Armed Pistol Rifle.
  EXPECT_EQ(compiled.FindGroup("WALK"), 2);
  // The misses fall before the first name, after the last, and between Idle and run.
  EXPECT_EQ(compiled.FindGroup("Aardvark"), -1);
  EXPECT_EQ(compiled.FindGroup("Zebra"), -1);
  EXPECT_EQ(compiled.FindGroup("jump"), -1);
  EXPECT_EQ(compiled.FindColumn(2, "rifle"), 2);

  struct Case {
    const char* path;
    int32_t reference;
  };
  // Walk.fwd packs column 0 without the flag, which sets it apart from an explicit Walk.Armed.fwd
  // with the same indices. The -1 rows fail for a missing dot, an empty column part, an unknown
  // column, an unknown animation and a group with no columns.
  const Case kCases[] = {
      {"Walk.fwd", 1 | 2 << 24},
      {"Walk.Rifle.fwd", 1 | 2 << 16 | kAnimRefColumnGiven | 2 << 24},
      {"idle.b.prone", 1 | 1 << 16 | kAnimRefColumnGiven},
      {"Walkfwd", -1},
      {"Walk..fwd", -1},
      {"Walk.Knife.fwd", -1},
      {"Walk.jump", -1},
      {"run.fwd", -1},  // a group without columns has no slots
  };
  for (const Case& c : kCases)
    EXPECT_EQ(compiled.FindAnimationByPath(c.path), c.reference) << c.path;
  EXPECT_EQ(compiled.FindAnimation("run", nullptr, "fwd"), -1);

  // Unlike group and column names, this lookup is sensitive to case.
  EXPECT_EQ(compiled.FindRbf("Arm"), 1);
  EXPECT_EQ(compiled.FindRbf("arm"), -1);
  // Walk has 4 animations in 3 columns, 12 slots; run has none, so the other 12 belong to Idle.
  EXPECT_EQ(compiled.GetSlotCount(), 12u + 12u);
}

TEST_F(AnimSetTest, PackedLimitsAreCompileErrorsAndLongPartsDoNotSplit) {
  RefPtr<BaseContainer> source = world_.New("AnimSetTemplateSource");
  auto* groups = source->GetWritableArray<VariableType::kObjectArray>(
      AnimSetTemplateSourceClass::groups_index);
  // The group index sits in the top 8 bits of a 32-bit reference, which hold 0 to 255; a 257th
  // group would need 256.
  for (int i = 0; i < 257; ++i) {
    groups->Push(RefPtr<SharedItem>(world_.New("AnimSetTemplateSource_AnimationGroup").Get()));
  }
  AnimSetTemplate compiled;
  EXPECT_FALSE(compiled.Build(*source, context_));
  ASSERT_EQ(context_.errorCount, 1);

  RefPtr<BaseContainer> wide = world_.New("AnimSetTemplateSource");
  RefPtr<BaseContainer> group = world_.New("AnimSetTemplateSource_AnimationGroup");
  auto* columns = group->GetWritableArray<VariableType::kStringArray>(
      AnimSetTemplateSource_AnimationGroupClass::columns_index);
  for (int i = 0; i < 129; ++i) columns->Push(DynStringBase(("c" + std::to_string(i)).c_str()));
  wide->GetWritableArray<VariableType::kObjectArray>(AnimSetTemplateSourceClass::groups_index)
      ->Push(RefPtr<SharedItem>(group.Get()));
  EXPECT_FALSE(compiled.Build(*wide, context_));
  // context_ gathers errors across both builds, so the second expected count is 2 rather than 1.
  EXPECT_EQ(context_.errorCount, 2);

  // The limit is inclusive: a part of exactly kAnimRefPartCapacity characters splits, one
  // character more does not.
  const std::string fits(kAnimRefPartCapacity, 'a');
  AnimRefParts parts;
  EXPECT_TRUE(SplitAnimRef(("g." + fits).c_str(), parts));
  EXPECT_EQ(parts.animation, fits);
  // Marks the output so that the check below can tell that the three failing splits, two with a
  // part too long and one without a dot, left the group alone.
  parts = {"kept", "kept", "kept"};
  EXPECT_FALSE(SplitAnimRef(("g.c." + fits + "a").c_str(), parts));
  EXPECT_FALSE(SplitAnimRef((fits + "a.c.x").c_str(), parts));
  EXPECT_FALSE(SplitAnimRef("nodot", parts));
  EXPECT_EQ(parts.group, "kept");
  EXPECT_EQ(compiled.FindAnimationByPath(("g." + fits + "a").c_str()), -1);
}

// A slot is the group's base plus column times animation count plus animation. B.c2.a3 is 12 + 2 *
// 4 + 3 = 23, the last of 24 slots; A.c1.a1 is slot 0.
TEST_F(AnimSetTest, AnInstanceFillsTheFlatTableColumnMajor) {
  TestResources resources;
  Animation* inherited = resources.AddAnimation("anims/a_c1_a1.anm");
  Animation* own = resources.AddAnimation("anims/b_c2_a3.anm");
  RefPtr<BaseContainer> parent = world_.LoadText(
      "AnimSetInstanceSource {\n Lines {\n"
      "  AnimSetInstanceSource_Line \"A.c1.a1\" {\n   Resource "
      "\"{00000000000000D1}anims/a_c1_a1.anm\"\n  }\n"
      " }\n}\n");
  // Registered before the source that names it is loaded, so the parent can be found at whatever
  // point it is resolved.
  resources.Add("sets/parent.asi", parent.Get());
  RefPtr<BaseContainer> source = world_.LoadText(
      "AnimSetInstanceSource {\n ParentTemplates {\n  \"{00000000000000D3}sets/parent.asi\"\n }\n"
      " Lines {\n"
      "  AnimSetInstanceSource_Line \"B.c2.a3\" {\n   Resource "
      "\"{00000000000000D2}anims/b_c2_a3.anm\"\n  }\n"
      "  AnimSetInstanceSource_Line \"B.c9.a3\" {\n   Resource "
      "\"{00000000000000D2}anims/b_c2_a3.anm\"\n  }\n"
      " }\n}\n");
  ASSERT_TRUE(parent && source);
  // A: 3 animations x 4 columns from 0; B: 4 animations x 3 columns from 12.
  const AnimSetTemplate compiled =
      Compile(world_.LoadText("AnimSetTemplateSource {\n Groups {\n"
                              "  AnimSetTemplateSource_AnimationGroup A {\n   Name \"A\"\n   "
                              "Animations {\n    \"a1\" \"a2\" \"a3\"\n   }\n"
                              "   Columns {\n    \"c1\" \"c2\" \"c3\" \"c4\"\n   }\n  }\n"
                              "  AnimSetTemplateSource_AnimationGroup B {\n   Name \"B\"\n   "
                              "Animations {\n    \"a0\" \"a1\" \"a2\" \"a3\"\n   }\n"
                              "   Columns {\n    \"c0\" \"c1\" \"c2\"\n   }\n  }\n"
                              " }\n}\n"));
  ASSERT_EQ(compiled.GetGroups()[1].base, 12u);

  AnimSetInstance instance;
  instance.Build(*source, compiled, context_);
  ASSERT_EQ(instance.GetAnimationCount(), 24u);
  EXPECT_EQ(context_.warningCount, 1);  // B.c9.a3 names no slot
  const int32_t reference = 3 | 2 << 16 | kAnimRefColumnGiven | 1 << 24;
  EXPECT_EQ(compiled.FindAnimationByPath("B.c2.a3"), reference);
  EXPECT_EQ(instance.GetAnimationById(reference), &own->GetData());
  EXPECT_EQ(instance.GetAnimation(23), &own->GetData());
  EXPECT_EQ(instance.GetAnimationById(compiled.FindAnimationByPath("A.c1.a1")),
            &inherited->GetData());
  // Unfilled slots hold the shared empty animation.
  EXPECT_EQ(instance.GetAnimation(5), &GetAnimSystem()->GetSharedEmptyAnimation()->GetData());

  // A reference made for a larger template reads nothing from a smaller instance.
  const AnimSetTemplate small =
      Compile(world_.LoadText("AnimSetTemplateSource {\n Groups {\n"
                              "  AnimSetTemplateSource_AnimationGroup A {\n   Name \"A\"\n   "
                              "Animations {\n    \"a1\"\n   }\n"
                              "   Columns {\n    \"c1\"\n   }\n  }\n }\n}\n"));
  AnimSetInstance other;
  other.Build(*source, small, context_);
  // Outside the table the answer is null, not the shared empty animation: group 1 and slot 23 do
  // not exist in a template of one group with a single slot.
  EXPECT_EQ(other.GetAnimationById(reference), nullptr);
  EXPECT_EQ(other.GetAnimation(23), nullptr);
}

// The line's name already spells out Walk.Rifle.fwd, the same three parts set below, so a saved
// text without them still identifies the slot.
TEST_F(AnimSetTest, ASavedLineKeepsOnlyItsResource) {
  RefPtr<BaseContainer> line = world_.New("AnimSetInstanceSource_Line", "Walk.Rifle.fwd");
  line->SetValueText(AnimSetInstanceSource_LineClass::group_index, "Walk");
  line->SetValueText(AnimSetInstanceSource_LineClass::column_index, "Rifle");
  line->SetValueText(AnimSetInstanceSource_LineClass::animation_index, "fwd");
  line->SetValueText(AnimSetInstanceSource_LineClass::resource_index,
                     "{00000000000000D1}anims/walk.anm");
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, false);
    ASSERT_TRUE(adapter.WriteContainer(line.Get()));
  }
  const std::string text(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
  EXPECT_NE(text.find("Resource"), std::string::npos) << text;
  EXPECT_EQ(text.find("Group"), std::string::npos) << text;
  EXPECT_EQ(text.find("Column"), std::string::npos) << text;
  EXPECT_EQ(text.find("Animation "), std::string::npos) << text;
}

TEST_F(AnimSetTest, RenamesRewriteMatchingReferencesOnly) {
  enum Kind { kGroup, kColumn, kAnimation };
  // kGroup rows leave group null and give the old group in old_part; the other kinds use group to
  // pick which group's references may change.
  struct Case {
    const char* reference;
    Kind kind;
    const char* group;  // the old group for kGroup
    const char* old_part;
    const char* new_part;
    bool renamed;
    const char* result;
  };
  // A column rename needs a column in the text, so Walk.fwd stays, and the group has to match in
  // case, so "walk" leaves Walk.Armed.fwd alone.
  const Case kCases[] = {
      {"Walk.Armed.fwd", kColumn, "Walk", "Armed", "Rifle", true, "Walk.Rifle.fwd"},
      {"Walk.fwd", kColumn, "Walk", "Armed", "Rifle", false, "Walk.fwd"},
      {"Walk.Armed.fwd", kColumn, "walk", "Armed", "Rifle", false, "Walk.Armed.fwd"},
      {"Walk.Armed.fwd", kColumn, "Walk", "Armed", "", true, "Walk.fwd"},
      {"Walk.fwd", kAnimation, "Walk", "fwd", "fast", true, "Walk.fast"},
      {"Walk.Armed.fwd", kGroup, nullptr, "Walk", "Run", true, "Run.Armed.fwd"},
      {"Walk.Armed.fwd", kGroup, nullptr, "Walk", "", true, "fwd"},
      {"fwd", kGroup, nullptr, "", "Run", true, "Run."},
      {"fwd", kGroup, nullptr, "fwd", "Run", false, "fwd"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reference);
    ResourceName reference;
    ResourceNameFromTextUnregistered(reference, c.reference);
    bool renamed = false;
    switch (c.kind) {
      case kGroup:
        renamed = RenameAnimRefGroup(reference, c.old_part, c.new_part);
        break;
      case kColumn:
        renamed = RenameAnimRefColumn(reference, c.group, c.old_part, c.new_part);
        break;
      case kAnimation:
        renamed = RenameAnimRefAnimation(reference, c.group, c.old_part, c.new_part);
        break;
    }
    // Rows that are not renamed repeat their input as the result, so a refused rename must also
    // leave the text untouched.
    EXPECT_EQ(renamed, c.renamed);
    EXPECT_STREQ(ResourceName::GetPath(reference).c_str(), c.result);
  }
}

}  // namespace
}  // namespace tsr
