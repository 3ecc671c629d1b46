/*
 * Checks how settings containers are chained, and how settings classes register and supply
 * defaults. ChainSources makes each container inherit from the one before it and returns the last,
 * so a read starts at the last source and falls back through the earlier ones to the class
 * default. The registration tests cover a null source and a source of the same class. Variable
 * indexes and the current category are static and shared, so a class must be registered before its
 * indexes are used.
 */
#include "config/support/module_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "config/project/resource_manager_settings.h"
#include "config/user/video_user_settings.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

using Indexes = ResourceManagerSettingsClass;

// Supplies a registered settings class and containers made from it. The containers in the tests
// are locals, so they are released before the class is destroyed.
class ChainSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { settings_class_.RegisterVariables(nullptr, nullptr); }

  RefPtr<BaseContainer> NewSource() { return settings_class_.CreateContainer(ResourceName()); }

  // Reads through the ancestors: a source without its own value answers with an inherited one or
  // the default.
  int32_t StreamMode(const BaseContainer& source) {
    return source.GetInt(Indexes::stream_mode_index);
  }
  // The element count tells who supplied the array: one for "100", two for "200,300" and none for
  // the default.
  uint32_t MeshBudgets(const BaseContainer& source) {
    return source.GetArray<VariableType::kIntegerArray>(Indexes::memory_budget_meshes_index)
        ->Count();
  }

  ResourceManagerSettingsClass settings_class_{"ResourceManagerSettings", nullptr};
};

TEST_F(ChainSourcesTest, NoSourcesGiveNullAndOneSourceComesBackUnchanged) {
  EXPECT_EQ(settings_class_.ChainSources({}), nullptr);
  RefPtr<BaseContainer> only = NewSource();
  BaseContainer* sources[] = {only.Get()};
  EXPECT_EQ(settings_class_.ChainSources(sources), only.Get());
  EXPECT_EQ(only->GetAncestor(), nullptr);
  // Only the local pointer holds a reference; ChainSources returns the container without adding
  // one.
  EXPECT_EQ(only->RefCount(), 1);
}

TEST_F(ChainSourcesTest, EachSourceInheritsFromTheOneBeforeAndTheLastWins) {
  RefPtr<BaseContainer> a = NewSource();
  RefPtr<BaseContainer> b = NewSource();
  RefPtr<BaseContainer> c = NewSource();
  RefPtr<BaseContainer> old_ancestor = NewSource();
  // Gives c a link from earlier, so that chaining has to replace it and let go of the old
  // ancestor.
  SetAncestor(c.Get(), old_ancestor.Get());
  a->SetValueText(Indexes::stream_mode_index, "0");
  a->SetValueText(Indexes::memory_budget_meshes_index, "100");
  b->SetValueText(Indexes::memory_budget_meshes_index, "200,300");
  c->SetValueText(Indexes::stream_mode_index, "1");

  const std::array<BaseContainer*, 3> sources = {a.Get(), b.Get(), c.Get()};
  EXPECT_EQ(settings_class_.ChainSources(sources), c.Get());
  EXPECT_EQ(a->GetAncestor(), nullptr);
  EXPECT_EQ(b->GetAncestor(), a.Get());
  EXPECT_EQ(c->GetAncestor(), b.Get());
  EXPECT_EQ(old_ancestor->RefCount(), 1);  // released by c
  // a and b are each held by a local pointer and by the source that inherits from them, which
  // makes 2. Nothing inherits from c, so it stays at 1.
  const int32_t counts[] = {a->RefCount(), b->RefCount(), c->RefCount()};
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 1);

  // The last source's own value, the middle one's where it has none, then
  // the class default.
  EXPECT_EQ(StreamMode(*c), 1);
  // c has no budgets of its own, so b's two values show; a's single value is hidden behind them.
  EXPECT_EQ(MeshBudgets(*c), 2u);
  // b sets no mode, and the class default is 2, so 0 can only have come from a.
  EXPECT_EQ(StreamMode(*b), 0);
  EXPECT_EQ(
      c->GetArray<VariableType::kIntegerArray>(Indexes::memory_budget_textures_index)->Count(), 0u);

  // A second run finds every link in place.
  EXPECT_EQ(settings_class_.ChainSources(sources), c.Get());
  // Setting the same ancestor again must not add a reference, or repeated runs would keep the
  // containers alive forever.
  EXPECT_EQ(a->RefCount(), counts[0]);
  EXPECT_EQ(b->RefCount(), counts[1]);
  EXPECT_EQ(c->RefCount(), counts[2]);
  EXPECT_EQ(c->GetAncestor(), b.Get());
}

TEST_F(ChainSourcesTest, ALinkThatWouldCloseALoopOrMeetsANullSourceIsSkipped) {
  RefPtr<BaseContainer> a = NewSource();
  RefPtr<BaseContainer> b = NewSource();
  a->SetValueText(Indexes::stream_mode_index, "0");

  // The first link makes b inherit from a. The second would make a inherit from b and close a
  // loop, so it is left out, and a is still returned as the last source.
  const std::array<BaseContainer*, 3> repeated = {a.Get(), b.Get(), a.Get()};
  EXPECT_EQ(settings_class_.ChainSources(repeated), a.Get());
  EXPECT_EQ(b->GetAncestor(), a.Get());
  EXPECT_EQ(a->GetAncestor(), nullptr);
  EXPECT_EQ(StreamMode(*a), 0);  // the walk ends

  // A source cannot inherit from itself. The pair is skipped and b keeps the ancestor it already
  // had.
  const std::array<BaseContainer*, 2> same = {b.Get(), b.Get()};
  EXPECT_EQ(settings_class_.ChainSources(same), b.Get());
  EXPECT_EQ(b->GetAncestor(), a.Get());

  RefPtr<BaseContainer> c = NewSource();
  // The gap is not bridged: c is linked neither to null nor back to a, so it inherits nothing.
  const std::array<BaseContainer*, 3> with_hole = {a.Get(), nullptr, c.Get()};
  EXPECT_EQ(settings_class_.ChainSources(with_hole), c.Get());
  EXPECT_EQ(c->GetAncestor(), nullptr);
}

TEST(ModuleSettingsRegistrationTest, NullSourceDeclaresWithoutCategoryWhateverWasCurrent) {
  VideoUserSettingsClass video("VideoUserSettings", nullptr);
  // A category other than the neutral -1, so the test can tell whether registration resets it
  // first.
  VariableCategories::SetCurrentCategory(3);  // left by another descriptor
  video.RegisterVariables(nullptr, nullptr);
  ASSERT_EQ(video.GetVariableCount(), 31u);
  for (const VariableDecl& decl : video.GetVariables()) {
    EXPECT_EQ(decl.category, kNoCategory) << decl.name;
  }
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);
}

TEST(ModuleSettingsRegistrationTest, ASourceOfTheSameClassIsCopiedAndNothingMoreDeclared) {
  VideoUserSettingsClass source("VideoUserSettings", nullptr);
  source.RegisterVariables(nullptr, nullptr);
  // A copy and not a reference, because the second registration could rewrite the static indexes
  // and the last check would then compare them with themselves.
  const VideoUserSettingsClass::VariableIndexes indexes = VideoUserSettingsClass::variable_index;

  VideoUserSettingsClass copy("VideoUserSettings", nullptr);
  copy.RegisterVariables(nullptr, &source);
  ASSERT_EQ(copy.GetVariableCount(), source.GetVariableCount());
  for (uint32_t i = 0; i < copy.GetVariableCount(); ++i) {
    EXPECT_STREQ(copy.GetVariable(i).name, source.GetVariable(i).name);
    // A copied declaration must carry its position in the new table.
    EXPECT_EQ(copy.GetVariable(i).index, i);
  }
  EXPECT_EQ(copy.FindVariable("SuperHeight"), indexes.super_height);
  EXPECT_EQ(VideoUserSettingsClass::variable_index.super_height, indexes.super_height);
}

// No value is stored in either container, so each read falls through to the declaration. This
// catches a default that is declared but not turned into a value of the variable's type.
TEST(ModuleSettingsDefaultsTest, ContainersWithoutValuesReadTheDeclaredDefaults) {
  VideoUserSettingsClass video_class("VideoUserSettings", nullptr);
  video_class.RegisterVariables(nullptr, nullptr);
  ResourceManagerSettingsClass resource_class("ResourceManagerSettings", nullptr);
  resource_class.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> video = video_class.CreateContainer(ResourceName());
  RefPtr<BaseContainer> resources = resource_class.CreateContainer(ResourceName());

  // A reference is enough here, since both classes are already registered and nothing registers
  // again below.
  const VideoUserSettingsClass::VariableIndexes& at = VideoUserSettingsClass::variable_index;
  struct IntCase {
    const char* name;
    uint32_t index;
    int32_t value;
  };
  const IntCase ints[] = {
      {"WindowMode", at.window_mode, 3},
      {"ConsoleMode", at.console_mode, 1},
      {"DistantShadowsQuality", at.distant_shadows_quality, 2},
      {"FramesLimit", at.frames_limit, 2},
      {"Adapter", at.adapter, -1},
      {"SuperWidth", at.super_width, 0},
      {"ScreenWidth", at.screen_width, 1280},
  };
  for (const IntCase& c : ints) EXPECT_EQ(video->GetInt(c.index), c.value) << c.name;
  EXPECT_FALSE(video->GetBool(at.vsynch));
  EXPECT_TRUE(video->GetBool(at.square_pixel));
  EXPECT_TRUE(video->GetBool(at.generate_shaders));
  EXPECT_FLOAT_EQ(video->GetFloat(at.ratio_3d), 1.0f);

  EXPECT_EQ(resources->GetInt(ResourceManagerSettingsClass::stream_mode_index), 2);
  for (uint32_t index : {ResourceManagerSettingsClass::memory_budget_meshes_index,
                         ResourceManagerSettingsClass::memory_budget_textures_index}) {
    // The arrays have no default elements, yet they must exist, because the result is
    // dereferenced.
    EXPECT_EQ(resources->GetArray<VariableType::kIntegerArray>(index)->Count(), 0u);
  }
}

}  // namespace
}  // namespace tsr
