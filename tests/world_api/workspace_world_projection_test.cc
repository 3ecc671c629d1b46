// The workspace natives' projections with the script API's world: through the world's cameras.

#include "world_api/workspace_world_projection.h"

#include <gtest/gtest.h>

#include "entity_runtime/world/world_bookkeeping.h"
#include "script/registration/script_registrator.h"
#include "scriptapi/engine/base_world.h"
#include "support/script/native_call.h"
#include "support/worlds/camera_world.h"
#include "widgets/script/widget_script_fixture.h"
#include "widgets/script/workspace_widget_natives.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

using test::NativeCall;

using test::CameraWorld;

// Runs the workspace projection natives against a world whose bookkeeping holds one perspective
// camera. The constructor installs the process-wide projection hook, declares the script class and
// sets up the camera; the tests then call the natives by name and compare the results with direct
// calls on the same bookkeeping. The destructor clears the hook.
class WorkspaceWorldProjectionTest : public test::WidgetScriptTest {
 protected:
  WorkspaceWorldProjectionTest() {
    // As a program's start-up installs it.
    InstallWorkspaceWorldProjection();
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    // Has to come before the FindClass below, which looks up the class in the module this call
    // declares into.
    WorkspaceWidgetRegistrator.Declare(args);
    workspace_class_ = m_.module()->FindClass("WorkspaceWidget");
    world_class_ = m_.AddClass("World");
    // The tests pass the same 960 by 540 to the direct projection calls, so the two sizes must
    // change together.
    workspace_->SetPixelSize(960, 540);

    camera_.transform.SetIdentity();
    camera_.projection.projectionKind = kCameraProjectionPerspective;
    camera_.projection.symmetric = 1;
    camera_.projection.tanUp = camera_.projection.tanDown = 0.5f;
    camera_.projection.tanLeft = camera_.projection.tanRight = 1.0f;
    camera_.projection.nearDistance = 0.1f;
    camera_.projection.farDistance = 100.0f;
    entities_.SetCamera(1, &camera_);
    // Matches the index the camera was stored under. The tests ask for the camera both as -1 and
    // as 1.
    entities_.current_camera = 1;
  }
  // The hook is shared by the whole process, so an empty one is put back to keep it from reaching
  // later tests.
  ~WorkspaceWorldProjectionTest() override { SetWorkspaceWorldProjection({}); }

  NativeCall On(const char* name) {
    NativeCall call(m_, workspace_class_, name, vm()->vectorType);
    // The widget is argument 0, so whatever a test appends starts at index 1.
    call.Object(widget_class_, workspace_.Get());
    return call;
  }
  Vector3 ToScreen(Instance* world) {
    NativeCall call = On("ProjWorldToScreenNative");
    call.Vec(1, 2, 10).Object(world_class_, world).Int(-1).Run();
    return call.ResultVector();
  }

  Class* workspace_class_ = nullptr;
  Class* world_class_ = nullptr;
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
  // Declared before entities_, which is given its address, so it is destroyed after it.
  WorldCamera camera_;
  CameraWorld entities_;
};

void ExpectVector(const Vector3& got, const Vector3& expected) {
  EXPECT_FLOAT_EQ(got.x, expected.x);
  EXPECT_FLOAT_EQ(got.y, expected.y);
  EXPECT_FLOAT_EQ(got.z, expected.z);
}

TEST_F(WorkspaceWorldProjectionTest, AWorldWithACameraProjectsThroughItsBookkeeping) {
  BaseWorld world(world_class_);
  world.entities = &entities_;

  EXPECT_EQ(GetWorkspaceWorldProjection().resolve_world(&world), &entities_);
  const Vector3 screen = ToScreen(&world);
  ExpectVector(screen, entities_.ProjectWorldToScreen(Vector3{1, 2, 10}, 960, 540, -1));
  // Rules out a match of two zero vectors, since the origin is also the result when there is no
  // usable world.
  EXPECT_NE(screen.x, 0.0f);

  NativeCall back = On("ProjScreenToWorldNative");
  // The nines are a filler the native must overwrite with the direction.
  back.Float(100).Float(50).Vec(9, 9, 9).Object(world_class_, &world).Int(1).Run();
  Vector3 direction;
  ExpectVector(back.ResultVector(),
               entities_.ProjectScreenToWorld(100, 50, 960, 540, direction, 1));
  // Index 3 is that vector: widget 0, the floats 100 and 50 at 1 and 2, then the vector.
  ExpectVector(back.ArgVector(3), direction);
  EXPECT_NE(direction.x, 0.0f);
}

TEST_F(WorkspaceWorldProjectionTest, NoWorldNoBookkeepingOrAnotherObjectIsTheOrigin) {
  BaseWorld bare(world_class_);
  // Has the same script class as the real world but is a plain Instance, so the script class alone
  // must not make it resolve.
  Instance not_a_world(world_class_);
  for (Instance* world :
       {static_cast<Instance*>(nullptr), static_cast<Instance*>(&bare), &not_a_world}) {
    ExpectVector(ToScreen(world), Vector3{0, 0, 0});
    EXPECT_EQ(GetWorkspaceWorldProjection().resolve_world(world), nullptr);
  }
}

}  // namespace
}  // namespace tsr
