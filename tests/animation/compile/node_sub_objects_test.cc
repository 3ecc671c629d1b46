/*
 * Checks the helpers that turn the smaller parts of a node definition into compiled form: bone
 * pairs, IK bindings, cached variables and commands, and predictions. The fixture fills a compiled
 * graph's control template by hand, and each test resolves names against it or, for animation
 * sources, against an anim-set template. Results are small structs holding indices, hashes and
 * pointers into that graph. The helpers differ in how they treat a name that is not found: some
 * report it through the context, some only return false, and some carry on without it. The tests
 * pin down which does which.
 */
#include "animation/compile/node_sub_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "animation/anim_definition_world.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/statemachine/state_machine_classes.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

// No graph is compiled here: the tests call the helpers directly on definitions made by hand.
// graph_ comes before context_ because the context is built from its pointer.
class NodeSubObjectsTest : public ::testing::Test {
 protected:
  NodeSubObjectsTest() : graph_(new AnimCompiledGraph()), context_(graph_.Get()) {
    context_.keepMessages = 1;
    CompiledControlTemplate& control = graph_->controlTemplate;
    // The order of these calls fixes the indices the tests expect: speed 0, lean 1, turn 2, and
    // below them Jump 0 and Crouch 1.
    for (const char* name : {"speed", "lean", "turn"}) {
      control.AddVariable(AnimSystem::NameId(name), kAnimVariableFloat);
    }
    control.AddCommand(AnimSystem::NameId("Jump"));
    control.AddCommand(AnimSystem::NameId("Crouch"));
    control.ikChains.push_back({AnimSystem::NameId("LeftLeg")});
    control.ikChains.push_back({AnimSystem::NameId("RightArm")});
  }

  // Values are set as text by variable name, so the variable's own type decides how the text is
  // read: "0 90 0" as a rotation, "0.25" as a number.
  void SetText(BaseContainer& item, const char* name, const char* text) {
    item.SetValueText(item.GetClass()->FindVariable(name), text);
  }

  // Names are pushed in the order given, and that order matters, since the binding fills its slots
  // from the front of each list.
  RefPtr<BaseContainer> Storage(std::initializer_list<const char*> variables,
                                std::initializer_list<const char*> commands) {
    RefPtr<BaseContainer> storage = world_.New("AnimSrcVarCmdTempStorage");
    using Class = AnimSrcVarCmdTempStorageClass;
    auto* variable_list =
        storage->GetWritableArray<VariableType::kStringArray>(Class::variables_index);
    for (const char* name : variables) variable_list->Push(DynStringBase(name));
    auto* command_list =
        storage->GetWritableArray<VariableType::kStringArray>(Class::commands_index);
    for (const char* name : commands) command_list->Push(DynStringBase(name));
    return storage;
  }

  // Only the message texts are joined, without their locations, because these helpers are called
  // outside the compile of a node.
  std::string Errors() const {
    std::string text;
    for (const AnimCompileMessage& error : context_.errors)
      text += std::string(error.message.c_str()) + "\n";
    return text;
  }

  test::AnimDefinitionWorld world_;
  RefPtr<AnimCompiledGraph> graph_;
  AnimCompileContext context_;
};

TEST_F(NodeSubObjectsTest, BonePairsNeedASourceAndHashTheirBonesAsSkeletonsDo) {
  // The sevens are marks: with an empty source the call must return false, leave the struct as it
  // was and report nothing.
  BonePairRef untouched{7, 7, 7, 7, 1};
  EXPECT_FALSE(ResolveBonePair(untouched, context_, "", "Hips", "Foot", true));
  EXPECT_EQ(untouched.source, 7);
  EXPECT_EQ(context_.errorCount, 0);

  // Without an anim-set template no source id resolves, and the compile says so.
  BonePairRef pair;
  // Once a source is named, failing to resolve it is an error. The graph has no animSetTemplate
  // yet, so the lookup cannot succeed.
  EXPECT_FALSE(ResolveBonePair(pair, context_, "Walk.fwd", "Hips", "Foot", false));
  EXPECT_EQ(Errors(), "Invalid source id Walk.fwd\n");

  AnimSetTemplate anim_set;
  ASSERT_TRUE(anim_set.Build(*world_.LoadFixture("template_lookups.ast"), context_));
  graph_->animSetTemplate = &anim_set;
  ASSERT_TRUE(ResolveBonePair(pair, context_, "Walk.fwd", "Hips", "Foot_L", true));
  EXPECT_EQ(pair.source, anim_set.FindAnimationByPath("Walk.fwd"));
  // The bones were given as "Hips" and "Foot_L" and are compared with hashes of other spellings,
  // so the hash must ignore case.
  EXPECT_EQ(pair.fromBone, BoneNameHash("hips"));
  EXPECT_EQ(pair.toBone, BoneNameHash("FOOT_L"));
  EXPECT_EQ(pair.inModelSpace, 1);

  // No bone name hashes to 0, which is not the same as the 0xFFFFFFFF of a pair that was never
  // resolved.
  EXPECT_EQ(AnimBoneHash(""), 0u);
  EXPECT_EQ(AnimBoneHash(nullptr), 0u);
}

TEST_F(NodeSubObjectsTest, IkBindingsFindTheirChainByName) {
  RefPtr<BaseContainer> binding = world_.New("AnimSrcIkBinding");
  SetText(*binding, "IkTarget", "LeftFoot");
  SetText(*binding, "IkChain", "LeftLeg");
  IkBindingRef ref;
  ASSERT_TRUE(ResolveIkBinding(*binding, graph_->controlTemplate, ref));
  // The binding points at the chain inside the graph's control template and holds no copy, so it
  // depends on that list staying as it is.
  EXPECT_EQ(ref.chain, &graph_->controlTemplate.ikChains[0]);
  EXPECT_STREQ(AnimNameText(ref.target), "LeftFoot");

  SetText(*binding, "IkChain", "NeverNamedChain");
  // This helper is given no context, so it cannot report the unknown chain. The caller has to act
  // on the false result.
  EXPECT_FALSE(ResolveIkBinding(*binding, graph_->controlTemplate, ref));
  EXPECT_EQ(context_.errorCount, 0);
}

TEST_F(NodeSubObjectsTest, AnIkTargetBindingWithoutItsChainStillCompiles) {
  RefPtr<BaseContainer> binding = world_.New("AnimSrcIkTargetBinding");
  SetText(*binding, "IkTarget", "Hand");
  SetText(*binding, "IkChain", "Tail");
  SetText(*binding, "TargetOffsetRot", "0 90 0");
  SetText(*binding, "TargetOffsetPos", "1 2 3");
  IkTargetBindingRef ref;
  EXPECT_TRUE(ResolveIkTargetBinding(*binding, context_, ref));
  // Unlike the plain binding, this one succeeds without a chain, so whoever uses the result must
  // expect a null pointer.
  EXPECT_EQ(ref.chain, nullptr);
  EXPECT_STREQ(AnimNameText(ref.target), "Hand");
  EXPECT_FLOAT_EQ(ref.targetOffsetPosition.z, 3.0f);
  Quaternion expected;
  // The text gives degrees and FromAngles takes radians: 90 * 0.017453292 is about 1.5708.
  expected.FromAngles(Vector3{0.0f, 90.0f * 0.017453292f, 0.0f});
  EXPECT_FLOAT_EQ(ref.targetOffsetRotation.y, expected.y);
  EXPECT_FLOAT_EQ(ref.targetOffsetRotation.w, expected.w);
  // The model-space rotation was never set and stays the identity, whose w is 1.
  EXPECT_FLOAT_EQ(ref.modelSpaceOffsetRotation.w, 1.0f);
  // No poses named: both pairs unresolved, nothing reported.
  EXPECT_EQ(ref.targetOffsetPose.source, -1);
  EXPECT_EQ(ref.modelSpaceOffsetPose.fromBone, 0xFFFFFFFFu);
  EXPECT_EQ(context_.errorCount, 0);

  SetText(*binding, "IkChain", "RightArm");
  EXPECT_TRUE(ResolveIkTargetBinding(*binding, context_, ref));
  EXPECT_EQ(ref.chain, &graph_->controlTemplate.ikChains[1]);
}

TEST_F(NodeSubObjectsTest, AThirdCachedVariableIsReportedOnceAndTheCommandsStillBind) {
  CachedVarCmdBinding binding;
  BindCachedVarsAndCommands(*Storage({"turn", "speed", "lean", "extra"}, {"Crouch"}), context_,
                            binding);
  // turn and speed fill both slots, so lean is the first too many and is reported. The list is
  // left there: extra is not reported either, although no such variable exists. Commands are a
  // separate list and still bind.
  EXPECT_EQ(Errors(), "Ignoring cached variable lean, too many variables.\n");
  ASSERT_EQ(binding.variableCount, 2);
  // Slots follow the order of the request and hold template indices, so turn gives 2 and speed
  // gives 0.
  EXPECT_EQ(binding.variables[0], 2);
  EXPECT_EQ(binding.variables[1], 0);
  ASSERT_EQ(binding.commandCount, 1);
  EXPECT_EQ(binding.commands[0], 1u);
}

TEST_F(NodeSubObjectsTest, UnknownCachedNamesAreReportedAndSkipped) {
  CachedVarCmdBinding binding;
  BindCachedVarsAndCommands(
      *Storage({"neverPooledVariableName", "lean"}, {"Jump", "NoSuchCommand", "Crouch"}), context_,
      binding);
  EXPECT_EQ(Errors(),
            "Cached variable neverPooledVariableName not found.\n"
            "Cached command NoSuchCommand not found.\n");
  // An unknown name takes no slot. lean moves up to slot 0, and Crouch lands in slot 1 right
  // behind Jump.
  ASSERT_EQ(binding.variableCount, 1);
  EXPECT_EQ(binding.variables[0], 1);
  ASSERT_EQ(binding.commandCount, 2);
  EXPECT_EQ(binding.commands[0], 0u);
  EXPECT_EQ(binding.commands[1], 1u);
}

TEST_F(NodeSubObjectsTest, PredictionsJoinTheCompiledGraphInOrder) {
  RefPtr<BaseContainer> first = world_.New("AnimSrcNodePrediction", "LeftStep");
  SetText(*first, "Bone", "Foot_L");
  SetText(*first, "Event", "Step");
  SetText(*first, "PercentTime", "0.25");
  SetText(*first, "MainPath", "1");
  RefPtr<BaseContainer> second = world_.New("AnimSrcNodePrediction", "Root");
  SetText(*second, "Rotation", "0");

  // The value returned is the prediction's place in the graph's list, so it must match the order
  // of the calls.
  EXPECT_EQ(RegisterPrediction(*first, context_), 0);
  EXPECT_EQ(RegisterPrediction(*second, context_), 1);
  ASSERT_EQ(graph_->predictions.size(), 2u);
  const AnimPrediction& left = graph_->predictions[0];
  EXPECT_STREQ(AnimNameText(left.name), "LeftStep");
  EXPECT_STREQ(AnimNameText(left.bone), "Foot_L");
  EXPECT_STREQ(AnimNameText(left.event), "Step");
  EXPECT_FLOAT_EQ(left.percentTime, 0.25f);
  EXPECT_EQ(left.boneHash, BoneNameHash("Foot_L"));
  // Translation and Rotation were not set on this prediction, so both ones are defaults. The
  // second prediction turns Rotation off to show that a set value is used.
  EXPECT_EQ(left.translation, 1);
  EXPECT_EQ(left.rotation, 1);
  EXPECT_EQ(left.mainPath, 1);
  const AnimPrediction& root = graph_->predictions[1];
  EXPECT_EQ(root.boneHash, 0u);  // no bone
  EXPECT_EQ(root.bone, kNoNameId);
  EXPECT_EQ(root.rotation, 0);
}

}  // namespace
}  // namespace tsr
