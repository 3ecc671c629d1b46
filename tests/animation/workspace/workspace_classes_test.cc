// The editor's workspace classes and the edit-source wrappers as declared, and what new
// containers of them hold.

#include "animation/workspace/workspace_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "animation/anim_definition_world.h"
#include "animation/workspace/edit_source_classes.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

// Walks the declared classes and builds new containers of them through one definition world. Each
// test gets its own world, so a container created in one test is not seen by the next.
class WorkspaceClassesTest : public ::testing::Test {
 protected:
  test::AnimDefinitionWorld world_;
  // Initialised by a call on world_, so it has to stay declared after it: members are initialised
  // in declaration order.
  test::ModuleWalk& walk_ = world_.walk();
};

TEST_F(WorkspaceClassesTest, TheClassesDeclareTheirVariablesInOrder) {
  // The whole dump is compared with the fixture as one text, so a change to these declarations
  // that shows in the dump needs the fixture changed with it.
  EXPECT_EQ(test::DumpClasses(
                walk_, {"BaseSource", "AnimSrcWorkspacePreviewModel",
                        "AnimSrcWorkspaceChildPreviewModel", "AnimSrcWorkspaceAttachmentTesting",
                        "AnimSrcWorkspaceAttachmentTest", "AnimSrcWorkspaceAudioTesting",
                        "AnimSrcWorkspaceAudioProject", "AnimSrcWorkspaceIkTesting",
                        "AnimSrcWorkspaceIkTargetTest", "AnimSrcWorkspaceIkTargetPlaneTest",
                        "AnimInstanceSrcEdit", "AnimChildModelSrcEdit"}),
            test::ReadFixture("animation/workspace_classes.txt"));
}

TEST_F(WorkspaceClassesTest, AWorkspaceIsAPlainBaseSourceOfTheWorkspaceDescriptor) {
  RefPtr<BaseContainer> workspace = world_.New("BaseSource", "Hero.aw");
  ASSERT_TRUE(workspace);
  // The container goes on reporting BaseSource as its own class name; only its descriptor tells
  // that it is a workspace.
  EXPECT_STREQ(workspace->GetClassName(), "BaseSource");
  ASSERT_TRUE(workspace->GetClass()->IsA(AnimSrcWorkspaceClass::kClassHash));
  EXPECT_STREQ(workspace->GetClass()->GetClassName(), "AnimSrcWorkspaceClass");
  EXPECT_EQ(workspace->GetClass()->GetVariableCount(), 11u);
}

TEST_F(WorkspaceClassesTest, ANewIkPlaneFacesUp) {
  RefPtr<BaseContainer> plane = world_.New("AnimSrcWorkspaceIkTargetPlaneTest");
  const Vector3* normal = plane->GetVector3(AnimSrcWorkspaceIkTargetPlaneTestClass::normal_index);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->x, 0.0f);
  EXPECT_EQ(normal->y, 1.0f);
  EXPECT_EQ(normal->z, 0.0f);
}

TEST_F(WorkspaceClassesTest, NewEditSourcesHoldNoReferences) {
  RefPtr<BaseContainer> instance = world_.New("AnimInstanceSrcEdit");
  // A raw pointer into the object that instance holds. It must not be used once instance is
  // cleared below.
  auto* edit = ItemCast<AnimInstanceSrcEdit>(instance.Get());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->userValue, 0u);
  EXPECT_FALSE(edit->object);
  EXPECT_TRUE(edit->objects.empty());
  // What the wrapper holds lives while the wrapper does, and no longer.
  RefPtr<BaseContainer> held = world_.New("AnimSetInstanceSource");
  edit->object = RefPtr<RefCountObject>(held.Get());
  edit->objects.emplace_back(held.Get());
  // Read after both references are stored, so the count includes one for object and one for
  // objects. Clearing the wrapper must then lower it by exactly 2, whatever else holds the item.
  const int32_t with_wrapper = held->RefCount();
  instance = nullptr;
  EXPECT_EQ(held->RefCount(), with_wrapper - 2);

  RefPtr<BaseContainer> child = world_.New("AnimChildModelSrcEdit");
  ASSERT_NE(ItemCast<AnimChildModelSrcEdit>(child.Get()), nullptr);
  EXPECT_FALSE(ItemCast<AnimChildModelSrcEdit>(child.Get())->object);
}

}  // namespace
}  // namespace tsr
