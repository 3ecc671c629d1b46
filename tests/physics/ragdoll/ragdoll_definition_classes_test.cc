// The ragdoll definition classes: what they declare, and a definition read from text as a tree
// of bone definitions.

#include "physics/ragdoll/ragdoll_definition_classes.h"

#include <gtest/gtest.h>

#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

TEST(RagdollDefinitionClassesTest, TheBoneAndTheRootDeclareTheirVariables) {
  test::ModuleWalk walk("PhysicsModule");
  EXPECT_EQ(test::DumpClasses(walk, {"RagdollBone", "RagdollDef"}),
            test::ReadFixture("physics/ragdoll_classes.txt"));
  EXPECT_TRUE(walk.registry().FindByName("RagdollDef")->IsA(RagdollBoneClass::kClassHash));
}

}  // namespace
}  // namespace tsr
