// The natives of the script class "WorkspaceWidget", called the way a script call reaches them.

#include "widgets/script/workspace_widget_natives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/registration/enum_registrator.h"
#include "script/values/value_rules.h"
#include "support/process/capture_log.h"
#include "support/script/native_call.h"
#include "widget_script_fixture.h"
#include "widgets/core/widget_flags.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/script/widget_library_enums.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// A widget that takes the focus.
class ScriptFocusable : public Widget {
  // Gives the class its own type identity below Widget, which typed casts such as ItemCast rely
  // on.
  TSR_TYPED_ITEM(ScriptFocusable, Widget);

 public:
  ScriptFocusable() { SetFlags(WidgetFlags::VISIBLE); }
  bool IsFocusableByDefault() const override { return true; }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
};

using Call = test::NativeCall;

// A projection that answers fixed points and records what it was given.
struct ProjectionSpy {
  // Of the position only x is recorded, so a script vector (4, 5, 6) shows up as 4. The camera
  // index is stored as a float so that one vector can hold the whole call.
  static Vector3 ToScreen(Instance* world, const Vector3& position, float width, float height,
                          int32_t camera) {
    seen = {position.x, width, height, static_cast<float>(camera)};
    return Vector3{100.0f, 50.0f, 7.0f};
  }
  static Vector3 ToWorld(Instance* world, float x, float y, float width, float height,
                         Vector3& direction, int32_t camera) {
    // Neither the height nor the incoming direction is recorded. The direction is an output, and
    // overwriting it lets a test see whether it travels back to the script argument.
    seen = {x, y, width, static_cast<float>(camera)};
    direction = Vector3{0.0f, 0.0f, 1.0f};
    return Vector3{1.0f, 2.0f, 3.0f};
  }
  // Static because the projection is installed as plain functions with no object behind them. It
  // outlives a call, so a test must clear it before the call it wants to check.
  static inline std::vector<float> seen;
};

// Adds the "WorkspaceWidget" script class to the module of the base fixture, together with a live
// workspace to call it on and a frame class that the creation natives can find in the manager.
class WorkspaceNativesTest : public test::WidgetScriptTest {
 protected:
  // The base constructor has already declared "Widget" in the same module by the time this body
  // runs, so object arguments and results can use widget_class_.
  WorkspaceNativesTest() : workspace_(new WorkspaceWidget()) {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    WorkspaceWidgetRegistrator.Declare(args);
    workspace_class_ = m_.module()->FindClass("WorkspaceWidget");
    workspace_->SetFlags(WidgetFlags::VISIBLE);
    // The class declares its variables before the manager gets it. The creation tests then name it
    // by TestFrame::kClassHash.
    frame_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&frame_class_);
  }
  // The projection is set through a free function and not on the workspace, so it would stay
  // installed for later tests unless it is cleared here.
  ~WorkspaceNativesTest() override { SetWorkspaceWorldProjection({}); }

  // Starts a call with the workspace already pushed as argument 0, so callers add only what
  // follows it. "CreateWidgets" is the exception: it is a method called on an object, and its
  // workspace goes to Run() instead. Without a result type the call is made for its effects only.
  Call On(const char* name, VarType* result_type = nullptr) {
    Call call(m_, workspace_class_, name, result_type);
    if (std::strcmp(name, "CreateWidgets") != 0) call.Object(widget_class_, workspace_.Get());
    return call;
  }
  // The local reference keeps the widget alive until the parent has taken it. The returned pointer
  // owns nothing and is good only while the widget stays in the tree.
  ScriptFocusable* AddFocusable(Widget* parent) {
    RefPtr<Widget> widget(new ScriptFocusable());
    parent->AddChild(widget.Get());
    return static_cast<ScriptFocusable*>(widget.Get());
  }

  test::TestFrameClass frame_class_{"TestFrameClass", nullptr};
  RefPtr<WorkspaceWidget> workspace_;
  Class* workspace_class_ = nullptr;
};

TEST_F(WorkspaceNativesTest, EveryMethodIsBoundToTheClassTheBindingPassKeeps) {
  ASSERT_NE(workspace_class_, nullptr);
  // The constructor declared with kScriptRegistratorBind, and that pass is the one that stores the
  // class for this getter.
  EXPECT_EQ(GetWorkspaceWidgetScriptClass(), workspace_class_);
  EXPECT_EQ(workspace_class_->functions.Count(), 16u);
  const int32_t managed = workspace_class_->FindFunctionIndex("CreateWidgets");
  ASSERT_GE(managed, 0);
  // This is why On() treats "CreateWidgets" differently: being non-static, it takes the workspace
  // as its object and not as an argument.
  EXPECT_EQ(workspace_class_->functions[static_cast<uint32_t>(managed)]->functFlags & FUNC_STATIC,
            0u);
  // A second declaration finds the class instead of making another.
  ScriptRegistratorArgs args{nullptr, m_.module(), 0};
  WorkspaceWidgetRegistrator.Declare(args);
  EXPECT_EQ(m_.module()->FindClass("WorkspaceWidget"), workspace_class_);
  EXPECT_EQ(workspace_class_->functions.Count(), 16u);
}

TEST_F(WorkspaceNativesTest, SizeAndDpiNatives) {
  workspace_->SetPixelSize(1280, 1080);  // scale 1280 / 1920 against the 1920 x 1080 reference
  struct Case {
    const char* name;
    float argument;
    float expected;
  };
  // The width ratio 2/3 is the scale here, not the height ratio 1080 / 1080 = 1. So DPIScale gives
  // 3 * 2/3 = 2 and DPIUnscale gives 2 / (2/3) = 3.
  const Case cases[] = {
      {"GetWidth", 0, 1280},
      {"GetHeight", 0, 1080},
      {"DPIScale", 3, 2},
      {"DPIUnscale", 2, 3},
  };
  for (const Case& c : cases) {
    // The two getters begin with 'G', return ints and take nothing but the workspace. The DPI
    // natives take and return a float.
    const bool is_int = c.name[0] == 'G';
    Call call = On(c.name, is_int ? vm()->intType : vm()->floatType);
    if (!is_int) call.Float(c.argument);
    call.Run();
    const float got = is_int ? static_cast<float>(call.result()->value.i) : call.result()->value.f;
    EXPECT_FLOAT_EQ(got, c.expected) << c.name;
  }
  // Without a workspace the result is left alone.
  Call none(m_, workspace_class_, "GetWidth", vm()->intType);
  // Built by hand because On() would push the fixture's workspace instead of null.
  none.Object(widget_class_, nullptr);
  // A value no getter would give for this workspace, so finding it again after the call shows that
  // the native wrote nothing.
  none.result()->value.i = 42;
  none.Run();
  EXPECT_EQ(none.result()->value.i, 42);
}

TEST_F(WorkspaceNativesTest, ProjectionsApplyTheDpiStepAndANullWorldIsTheOrigin) {
  workspace_->SetPixelSize(960, 540);  // scale 0.5
  // Any instance will do as the world, since the spy ignores it. Only null or not null matters to
  // the cases.
  RefPtr<Widget> world = test::MakeFrame("world");
  struct Case {
    const char* name;
    bool to_screen;
    Instance* world;
    bool installed;
    std::vector<float> result;
    std::vector<float> seen;  // what the projection was given; empty when not called
  };
  // At scale 0.5 the plain natives convert between pixels and workspace units: the screen point
  // (100, 50) becomes (200, 100) with its depth 7 unchanged, and the input (10, 20) reaches the
  // projection as (5, 10). The "Native" variants pass pixels through both ways. The width and
  // height given to the projection are the real pixel size in either form.
  const Case cases[] = {
      {"ProjWorldToScreen", true, nullptr, true, {0, 0, 0}, {}},
      {"ProjWorldToScreen", true, world.Get(), false, {0, 0, 0}, {}},
      {"ProjWorldToScreen", true, world.Get(), true, {200, 100, 7}, {4, 960, 540, -1}},
      {"ProjWorldToScreenNative", true, world.Get(), true, {100, 50, 7}, {4, 960, 540, -1}},
      {"ProjScreenToWorld", false, nullptr, true, {0, 0, 0}, {}},
      {"ProjScreenToWorld", false, world.Get(), true, {1, 2, 3}, {5, 10, 960, -1}},
      {"ProjScreenToWorldNative", false, world.Get(), true, {1, 2, 3}, {10, 20, 960, -1}},
  };
  for (const Case& c : cases) {
    // Installed anew for each case, because one of them needs a projection that is absent while
    // the world is not.
    SetWorkspaceWorldProjection(
        c.installed ? WorkspaceWorldProjection{ProjectionSpy::ToScreen, ProjectionSpy::ToWorld}
                    : WorkspaceWorldProjection{});
    ProjectionSpy::seen.clear();
    Call call = On(c.name, vm()->vectorType);
    if (c.to_screen) {
      call.Vec(4, 5, 6).Object(widget_class_, c.world).Int(-1);
    } else {
      // The direction starts as (9, 9, 9), so the (0, 0, 1) expected below can only have come from
      // the projection.
      call.Float(10).Float(20).Vec(9, 9, 9).Object(widget_class_, c.world).Int(-1);
    }
    call.Run();
    const Vector3 got = call.ResultVector();
    EXPECT_EQ((std::vector<float>{got.x, got.y, got.z}), c.result) << c.name;
    EXPECT_EQ(ProjectionSpy::seen, c.seen) << c.name;
    // Cases that never reach the projection are left out, since the spy wrote no direction for
    // them.
    if (!c.to_screen && !c.seen.empty()) {
      // Argument 3 is the direction: the workspace is 0 and the screen x and y are 1 and 2.
      const Vector3 direction = call.ArgVector(3);
      EXPECT_EQ((std::vector<float>{direction.x, direction.y, direction.z}),
                (std::vector<float>{0, 0, 1}));
    }
  }
}

TEST_F(WorkspaceNativesTest, FocusAndModalNatives) {
  ScriptFocusable* button = AddFocusable(workspace_.Get());
  RefPtr<Widget> dialog = test::MakeFrame("dialog");
  dialog->SetFlags(WidgetFlags::VISIBLE);
  workspace_->AddChild(dialog.Get());
  // The only focusable inside the dialog, so it is the one that must get the focus when the dialog
  // becomes modal.
  ScriptFocusable* inner = AddFocusable(dialog.Get());

  // The trailing 1 asks for the focus at once, which is why the fade progress is already complete
  // below.
  On("SetFocusedWidget").Object(widget_class_, button).Int(1).Run();
  EXPECT_EQ(workspace_->GetFocusedWidget(), button);
  EXPECT_FLOAT_EQ(workspace_->GetFocusFadeProgress(), 1.0f);  // no fade
  EXPECT_EQ(On("GetFocusedWidget", widget_class_).Run().ResultObject(), button);

  // A null focus widget: the first focusable of the modal takes it.
  On("AddModal").Object(widget_class_, dialog.Get()).Object(widget_class_, nullptr).Run();
  EXPECT_EQ(On("GetModal", widget_class_).Run().ResultObject(), dialog.Get());
  EXPECT_EQ(workspace_->GetFocusedWidget(), inner);

  // A bool result is read through the int member of the value, so only its low byte is compared.
  EXPECT_TRUE(On("RemoveModal", vm()->boolType)
                  .Object(widget_class_, dialog.Get())
                  .Run()
                  .result()
                  ->value.i &
              0xFF);
  // Removing the modal gives the focus back to the widget that had it before AddModal.
  EXPECT_EQ(workspace_->GetFocusedWidget(), button);
  // The dialog is no longer modal, so a second removal answers false.
  EXPECT_FALSE(On("RemoveModal", vm()->boolType)
                   .Object(widget_class_, dialog.Get())
                   .Run()
                   .result()
                   ->value.i &
               0xFF);
  EXPECT_EQ(On("GetModal", widget_class_).Run().ResultObject(), nullptr);

  // A null modal is reported in the log and leaves the modal list as it was.
  const std::string logged = test::CaptureLog(
      [&] { On("AddModal").Object(widget_class_, nullptr).Object(widget_class_, nullptr).Run(); });
  EXPECT_NE(logged.find("Modal window to add must not be null"), std::string::npos) << logged;
  EXPECT_EQ(workspace_->GetModalCount(), 0u);
}

// Covers both ways of choosing a parent: a null parent means the workspace, and
// CreateWidgetInWorkspace has no parent argument at all.
TEST_F(WorkspaceNativesTest, CreationNativesPlaceTheWidgetAndDropTheManagersReference) {
  RefPtr<Widget> parent = test::MakeFrame("parent");
  workspace_->AddChild(parent.Get());
  struct Case {
    const char* name;
    Widget* parent;
    Widget* expected_parent;
  };
  const Case cases[] = {
      {"CreateWidget", nullptr, workspace_.Get()},
      {"CreateWidget", parent.Get(), parent.Get()},
      {"CreateWidgetInWorkspace", nullptr, workspace_.Get()},
  };
  for (const Case& c : cases) {
    Call call = On(c.name, widget_class_);
    // Script ints are signed 32-bit values, so the class hash is passed as the same bits in an
    // int32_t.
    call.Int(static_cast<int32_t>(test::TestFrame::kClassHash));
    if (std::strcmp(c.name, "CreateWidget") == 0) {
      call.Int(WidgetFlags::VISIBLE)
          .Object(widget_class_, nullptr)
          .Int(3)
          .Object(widget_class_, c.parent);
    } else {
      // Position and size come before the flags, in the order x, y, width, height.
      call.Int(10)
          .Int(20)
          .Int(300)
          .Int(40)
          .Int(WidgetFlags::VISIBLE)
          .Object(widget_class_, nullptr)
          .Int(3);
    }
    // The result is a plain pointer that holds no reference, so the count checked below is not
    // raised by the test itself.
    auto* made = static_cast<Widget*>(call.Run().ResultObject());
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_EQ(made->GetParent(), c.expected_parent) << c.name;
    EXPECT_EQ(made->GetZOrder(), 3) << c.name;
    // No colour object: white.
    EXPECT_FLOAT_EQ(made->GetColor().r, 1.0f) << c.name;
    EXPECT_FLOAT_EQ(made->GetColor().a, 1.0f) << c.name;
    // The parent holds the only reference left.
    EXPECT_EQ(made->RefCount(), 1) << c.name;
    if (std::strcmp(c.name, "CreateWidgetInWorkspace") == 0) {
      const auto* slot = ItemCast<FrameWidgetSlot>(made->GetSlot());
      ASSERT_NE(slot, nullptr);
      EXPECT_FLOAT_EQ(slot->GetAnchorMin().x + slot->GetAnchorMin().y, 0.0f);
      EXPECT_FLOAT_EQ(slot->GetAnchorMax().x + slot->GetAnchorMax().y, 0.0f);
      const float* offsets = slot->GetOffsetsRef();
      // With the anchors at zero, the right and bottom offsets are the negated far edges: -(10 +
      // 300) = -310 and -(20 + 40) = -60.
      EXPECT_EQ(std::vector<float>(offsets, offsets + 4),
                (std::vector<float>{10.0f, 20.0f, -310.0f, -60.0f}));
    }
  }
}

TEST_F(WorkspaceNativesTest, CreationNativesTakeTheColourOfAColourObject) {
  // Four different values would expose swapped channels, and each is exact in binary, so the
  // comparison needs no tolerance.
  RefPtr<ManagedInstance> color = NewColor(0.5f, 0.25f, 0.125f, 0.75f);
  Call call = On("CreateWidget", widget_class_);
  call.Int(static_cast<int32_t>(test::TestFrame::kClassHash))
      .Int(WidgetFlags::VISIBLE)
      .Object(color_class_, color.Get())
      .Int(0)
      .Object(widget_class_, nullptr);
  auto* made = static_cast<Widget*>(call.Run().ResultObject());
  ASSERT_NE(made, nullptr);
  const WidgetColor& got = made->GetColor();
  EXPECT_EQ((std::vector<float>{got.r, got.g, got.b, got.a}),
            (std::vector<float>{0.5f, 0.25f, 0.125f, 0.75f}));
}

TEST_F(WorkspaceNativesTest, CreateWidgetsOfAMissingLayoutLogsAndAnswersNull) {
  Call call = On("CreateWidgets", widget_class_);
  call.OwnedText("missing.layout").Object(widget_class_, nullptr);
  // Gives the result slot a known value before the native runs.
  call.result()->value.pointer = nullptr;
  // The workspace is passed as the object of the call, since On() does not push it for this
  // method.
  const std::string logged = test::CaptureLog([&] { call.Run(workspace_.Get()); });
  EXPECT_NE(logged.find("Cannot load layout 'missing.layout'"), std::string::npos) << logged;
  EXPECT_EQ(call.ResultObject(), nullptr);
}

TEST_F(WorkspaceNativesTest, LibraryEnumerationsDeclareTheirValues) {
  struct Case {
    EnumRegistrator* registrator;
    const char* name;
    const char* last_value;
    int32_t last;
  };
  const Case cases[] = {
      {&RenderTargetWidgetBlendModeRegistrator, "RenderTargetWidgetBlendMode", "ADDITIVE", 2},
      {&RenderTargetWidgetFormatRegistrator, "RenderTargetWidgetFormat", "HDR_HIGH", 5},
      {&ScaleModeRegistrator, "EScaleWidgetMode", "USER_DEFINED", 2},
  };
  for (const Case& c : cases) {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    c.registrator->Declare(args);
    const Class* enumeration = m_.module()->FindClass(c.name);
    ASSERT_NE(enumeration, nullptr) << c.name;
    // Enumerators are stored as variables of the enumeration's class, with their number in the int
    // member.
    const Variable* value = enumeration->FindVariable(c.last_value);
    ASSERT_NE(value, nullptr) << c.name;
    EXPECT_EQ(value->value.i, c.last) << c.name;
  }
}

}  // namespace
}  // namespace tsr
