// The start-up registration of the animation classes: one list for every subsystem, ordered so
// that base descriptors are made before the ones derived from them.

#include "animation/animation_registrators.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "animation/animation_module.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"

namespace tsr {
namespace {

// The core descriptors that derive from another descriptor; every other one of the group
// derives from BaseClass.
const std::set<std::string> kDerivedDescriptors = {
    "AnimSrcGraph",
    "AnimSrcGraphFile",
    "AnimSrcGraphSheetClipboard",
    "AnimSrcGCTVarInt",
    "AnimSrcGCTVarFloat",
    "AnimSrcGCTVarString",
    "AnimSrcGCTVarBool",
    "AnimSrcDebugCtlCmd",
    "AnimSrcDebugCtlVar",
    "AnimSrcNodeState",
    "AnimSrcNodeStateMachine",
    "AnimSrcExpressionFunctionBool",
    "AnimSrcExpressionFunctionInt",
    "AnimSrcExpressionFunctionFloat",
    "AnimSrcExpressionFunctionString",
    "AnimSetTemplateSource",
    "AnimSetInstanceSource",
};

TEST(AnimationRegistratorsTest, TheListRunsInAscendingOrderWithEachAnimationClassAtItsDepth) {
  LinkAnimationClasses();
  uint32_t previous_order = 0;
  uint32_t animation_count = 0;
  std::set<std::string> derived_seen;
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    // Every subsystem's registrators share the rule.
    EXPECT_LE(previous_order, r->GetOrder());
    previous_order = r->GetOrder();
    if (r->GetGroupKey() != AnimationModule::kClassHash) continue;
    ++animation_count;
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->GetParent(), nullptr);
    const std::string name = descriptor->GetName();
    const bool derived = kDerivedDescriptors.count(name) != 0;
    if (derived) derived_seen.insert(name);
    EXPECT_EQ(r->GetOrder(), derived ? 3u : 2u) << name;
    // The order is the length of the descriptor's class chain less one.
    EXPECT_EQ(r->GetOrder(), descriptor->GetDepth() - 1) << name;
  }
  EXPECT_EQ(animation_count, 60u);
  EXPECT_EQ(derived_seen, kDerivedDescriptors);
}

TEST(AnimationRegistratorsTest, TheModuleMakesItsGroupsClassesWithTheirVariables) {
  LinkAnimationClasses();
  AnimationModule module;
  EXPECT_TRUE(module.IsA(ClassHash("AnimationModule")));
  EXPECT_EQ(module.GetRegistry().GetCount(), 60u);
  EXPECT_EQ(module.GetClassRegistry(), &module.GetRegistry());
  BaseClass* graph = module.GetRegistry().FindByName("AnimSrcGraph");
  ASSERT_NE(graph, nullptr);
  EXPECT_GT(graph->GetVariableCount(), 0u);
}

}  // namespace
}  // namespace tsr
