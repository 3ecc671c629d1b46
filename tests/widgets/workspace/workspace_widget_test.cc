/*
 * Checks the workspace widget: its scale, the layout queue, focus and focus fade, modals, tooltips
 * and widgets made from a layout. The fixture pairs a workspace with a manager whose layouts are
 * faked, and focusable widgets write their events into a shared log so that the order can be
 * compared. Several tests change the tree or drop the last reference from inside an event handler,
 * which fixes what the workspace must survive while it is still sending. Positions are given in
 * reference units and become pixels through the scale. Layout work is queued first and carried out
 * by ProcessLayoutQueue or by the manager's Update.
 */
#include "widgets/workspace/workspace_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_container.h"
#include "support/script/script_test_tools.h"
#include "widgets/classes/widget_class_registrator.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget_class.h"

namespace tsr {
namespace {

using test::CaptureLog;
using test::MakeFrame;

// A widget that takes the focus and records its focus events as "<kind> <self> <other>".
class Focusable : public Widget {
  TSR_TYPED_ITEM(Focusable, Widget);

 public:
  // The log may be null, in which case focus events are accepted but not written down.
  Focusable(const char* name, std::vector<std::string>* log) : log_(log) {
    SetName(name);
    SetFlags(WidgetFlags::VISIBLE);
  }
  // This is just the default: the tests set NOFOCUS on such a widget to make it refuse the focus.
  bool IsFocusableByDefault() const override { return true; }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  bool OnFocus(WidgetEventFocus& event) override { return Record("Focus", event.other); }
  bool OnFocusLost(WidgetEventFocusLost& event) override { return Record("Lost", event.other); }

 private:
  // Writes for example "Lost X Y" when X loses the focus to Y, with "-" where there is no other
  // widget. Returns true for both kinds of event.
  bool Record(const char* kind, Widget* other) {
    if (log_ != nullptr) {
      log_->push_back(std::string(kind) + " " + GetName() + " " +
                      (other != nullptr ? other->GetName() : "-"));
    }
    return true;
  }
  // Not owned; it has to outlive the widget.
  std::vector<std::string>* log_;
};

// Sized by its children, as scroll layouts are; matched by its class name.
class ScrollLayoutWidget : public Widget {
  // The class name is what the invalidation looks for, so renaming this type would change what is
  // queued.
  TSR_TYPED_ITEM(ScrollLayoutWidget, Widget);

 public:
  ScrollLayoutWidget() { SetFlags(WidgetFlags::VISIBLE); }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  // Children get frame slots because those can be marked as sized by their content.
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new FrameWidgetSlot()); }
  uint32_t GetChildSlotTypeId() const override { return FrameWidgetSlot::kClassHash; }
};

// A manager whose layouts hold one frame named "Root".
class LayoutManager : public WidgetManager {
 public:
  // Clears the result before the failure check, so a failed load leaves null and not an older
  // layout.
  void LoadLayout(RefPtr<WidgetLayout>& out, const ResourceName& name, uint32_t flags) override {
    out.Release();
    if (!fail_load) out = RefPtr<WidgetLayout>(new WidgetLayout());
  }
  // Counts each call, which lets a test prove that a refused request did not get as far as making
  // widgets.
  void CreateWidgetsFromLayout(RefPtr<Widget>& out, WidgetLayout* layout, Widget* parent,
                               uint32_t flags) override {
    out = MakeFrame("Root");
    out->SetFlags(WidgetFlags::VISIBLE);
    ++created;
    if (parent != nullptr) parent->AddChild(out.Get());
  }
  bool fail_load = false;
  int created = 0;
};

// Gives each test a visible workspace and a manager that builds layouts without loading any data.
// The workspace is declared last, so it is created after the manager and destroyed before the
// manager and the log that its widgets use.
class WorkspaceTest : public testing::Test {
 protected:
  WorkspaceTest() : workspace_(new WorkspaceWidget()) {
    workspace_->SetFlags(WidgetFlags::VISIBLE);
  }

  // A focusable widget in the workspace (or in `parent`).
  Focusable* Add(const char* name, Widget* parent = nullptr) {
    // The local reference ends on return and the tree keeps the widget alive. The returned pointer
    // is therefore good only while the widget stays in the tree.
    RefPtr<Focusable> widget(new Focusable(name, &log_));
    (parent != nullptr ? parent : workspace_.Get())->AddChild(widget.Get());
    return widget.Get();
  }

  LayoutManager manager_;
  std::vector<std::string> log_;
  RefPtr<WorkspaceWidget> workspace_;
};

TEST_F(WorkspaceTest, DpiScaleIsTheSmallerRatioAndSurvivesZeroSizes) {
  struct Case {
    int32_t width;
    int32_t height;
    float scale;
  };
  // The order of the rows matters, since a refused size keeps the scale of the row before. 1280 x
  // 1080 gives min(1280 / 1920, 1) = 0.667, 3840 x 1080 gives min(2, 1) = 1, and the 2 of 3840 x
  // 2160 stays through the three rows after it.
  const Case kCases[] = {
      {1920, 1080, 1.0f}, {1280, 1080, 1280.0f / 1920.0f},
      {3840, 1080, 1.0f}, {3840, 2160, 2.0f},
      {0, 1080, 2.0f},  // keeps the previous scale
      {1280, 0, 2.0f},    {-5, -5, 2.0f},
  };
  EXPECT_FLOAT_EQ(workspace_->GetDpiScale(), 1.0f);
  EXPECT_EQ(workspace_->GetWidth(), 1920);
  EXPECT_EQ(workspace_->GetHeight(), 1080);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Cleared each time so that the flag checked below comes from this call. The change is
    // reported even for a size that leaves the scale alone.
    workspace_->ClearChangeFlags();
    workspace_->SetPixelSize(c.width, c.height);
    EXPECT_FLOAT_EQ(workspace_->GetDpiScale(), c.scale);
    EXPECT_TRUE(workspace_->IsSizeChanged());
    EXPECT_NE(workspace_->GetFlags() & WidgetFlags::CLIPCHILDREN, 0u);
  }
  // A zero reference size is refused as well.
  manager_.reference_width = 0;
  workspace_->SetPixelSize(1920, 1080);
  EXPECT_FLOAT_EQ(workspace_->GetDpiScale(), 2.0f);
}

TEST_F(WorkspaceTest, ClampPosToWorkspaceKeepsABoxInsideTheRightAndBottomEdges) {
  struct Case {
    uint32_t reference;  // square reference size: 1000 gives scale 1, 500 scale 2
    Vector2 position;
    Vector2 expected;
  };
  // At scale 1 the limits are 1000 - 100 = 900 across and 1000 - 30 = 970 down. At scale 2 the
  // 1000 pixels are 500 units, so a box 100 wide may start at 400 at most.
  const Case kCases[] = {
      {1000, {950.0f, 10.0f}, {900.0f, 10.0f}},
      {1000, {10.0f, 10.0f}, {10.0f, 10.0f}},
      {1000, {-50.0f, 990.0f}, {-50.0f, 970.0f}},  // the left edge is not enforced
      {500, {450.0f, 10.0f}, {400.0f, 10.0f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.reference << " " << c.position.x);
    manager_.reference_width = c.reference;
    manager_.reference_height = c.reference;
    // The scale is worked out in this call, so the reference size has to be set before it.
    workspace_->SetPixelSize(1000, 1000);
    const Vector2 placed = ClampPosToWorkspace(workspace_.Get(), c.position, {100.0f, 30.0f});
    EXPECT_FLOAT_EQ(placed.x, c.expected.x);
    EXPECT_FLOAT_EQ(placed.y, c.expected.y);
  }
  // Without a workspace there are no edges, and the position comes back unchanged.
  const Vector2 alone = ClampPosToWorkspace(nullptr, {5000.0f, 5000.0f}, {100.0f, 30.0f});
  EXPECT_FLOAT_EQ(alone.x, 5000.0f);
}

TEST_F(WorkspaceTest, DpiScaleConvertsRectanglesBothWays) {
  // Twice the reference size in both directions gives scale 2.
  workspace_->SetPixelSize(3840, 2160);
  RefPtr<Widget> child = MakeFrame("Child");
  workspace_->AddChild(child.Get());
  child->SetScreenRect({1.5f, 2.5f, 10.0f, 20.0f});
  // Multiplies the widget's own rectangle in place and returns the workspace it found, or null
  // when the widget is in none.
  EXPECT_EQ(child->ApplyDpiScale(), workspace_.Get());
  const WidgetRect scaled = child->GetScreenRect();
  EXPECT_FLOAT_EQ(scaled.x, 3.0f);
  EXPECT_FLOAT_EQ(scaled.y, 5.0f);
  EXPECT_FLOAT_EQ(scaled.width, 20.0f);
  EXPECT_FLOAT_EQ(scaled.height, 40.0f);
  // Divides the rectangle back. The result equals the restored width of 10, while a widget outside
  // a workspace gives 0 and keeps its rectangle.
  EXPECT_FLOAT_EQ(child->RemoveDpiScale(), 10.0f);
  EXPECT_FLOAT_EQ(child->GetScreenRect().x, 1.5f);
  EXPECT_FLOAT_EQ(child->GetScreenRect().height, 20.0f);

  // Outside a workspace nothing is scaled.
  RefPtr<Widget> loose = MakeFrame("Loose");
  loose->SetScreenRect({1, 2, 3, 4});
  EXPECT_EQ(loose->ApplyDpiScale(), nullptr);
  EXPECT_FLOAT_EQ(loose->RemoveDpiScale(), 0.0f);
  EXPECT_FLOAT_EQ(loose->GetScreenRect().width, 3.0f);
}

TEST_F(WorkspaceTest, InvalidationClimbsSizeToContentParentsAndQueuesScrollLayouts) {
  // workspace > scroll > outer > middle > inner > leaf; outer, middle and inner are sized by
  // their content in their parents.
  RefPtr<ScrollLayoutWidget> scroll(new ScrollLayoutWidget());
  workspace_->AddChild(scroll.Get());
  Widget* parent = scroll.Get();
  std::vector<Widget*> chain;
  for (const char* name : {"Outer", "Middle", "Inner"}) {
    RefPtr<FrameWidget> frame(new FrameWidget());
    frame->SetName(name);
    frame->SetFlags(WidgetFlags::VISIBLE);
    auto* slot = new FrameWidgetSlot();
    // Marks the frame as sized by its content, which is what lets an invalidation climb past it to
    // its parent.
    slot->SetSizeToContent(true);
    WidgetSlotPtr holder(slot);
    parent->AddChild(frame.Get(), holder);
    chain.push_back(frame.Get());
    parent = frame.Get();
  }
  RefPtr<Widget> leaf = MakeFrame("Leaf");
  parent->AddChild(leaf.Get());
  // Adding widgets queues layout work of its own. It is processed and the DIRTY flags are cleared,
  // so what follows comes from the single InvalidateLayout call.
  workspace_->ProcessLayoutQueue();
  ASSERT_TRUE(workspace_->GetLayoutQueue().IsEmpty());
  for (Widget* w : {static_cast<Widget*>(scroll.Get()), chain[0], chain[1], chain[2], leaf.Get()}) {
    w->ClearFlags(WidgetFlags::DIRTY);
  }

  leaf->InvalidateLayout();
  for (Widget* w : {leaf.Get(), chain[2], chain[1], chain[0], static_cast<Widget*>(scroll.Get())}) {
    EXPECT_NE(w->GetFlags() & WidgetFlags::DIRTY, 0u) << w->GetName();
  }
  // A reference to the live queue, so the later checks see its current state. All five widgets
  // were marked, but just two are queued: the scroll layout first, then Outer, the topmost frame
  // below it. Middle, Inner and Leaf are reached through Outer.
  const GenericArray<WidgetWeakRef>& queue = workspace_->GetLayoutQueue();
  ASSERT_EQ(queue.Count(), 2u);
  EXPECT_EQ(queue[0].Get(), scroll.Get());
  EXPECT_EQ(queue[1].Get(), chain[0]);

  // Not sized by content: only the widget itself; a second call queues it again.
  workspace_->ProcessLayoutQueue();
  RefPtr<Widget> plain = MakeFrame("Plain");
  workspace_->AddChild(plain.Get());
  // Takes out the entry made by adding Plain, so the count below covers the two explicit calls.
  workspace_->ProcessLayoutQueue();
  plain->InvalidateLayout();
  plain->InvalidateLayout();
  ASSERT_EQ(queue.Count(), 2u);
  EXPECT_EQ(queue[0].Get(), plain.Get());
  EXPECT_EQ(queue[1].Get(), plain.Get());

  // A widget that left the tree after it was queued is not laid out here.
  RefPtr<Widget> gone = MakeFrame("Gone");
  workspace_->AddChild(gone.Get());
  // A known rectangle that a layout pass at scale 2 would replace. The test still holds a
  // reference, so the widget is passed over for having left the tree and not for being dead.
  gone->SetScreenRect({1, 2, 3, 4});
  workspace_->SetPixelSize(3840, 2160);
  gone->RemoveFromHierarchy();
  workspace_->ProcessLayoutQueue();
  EXPECT_FLOAT_EQ(gone->GetScreenRect().x, 1.0f);
  // Back to scale 1 for the frame update below.
  workspace_->SetPixelSize(1920, 1080);
  plain->InvalidateLayout();

  // The frame update runs the passes and empties the queue.
  manager_.AddRootWidget(workspace_.Get());
  manager_.Update(0.0f);
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(plain->GetFlags() & WidgetFlags::DIRTY, 0u);
  EXPECT_NE(GetUiFrameTimestamp(), 0u);
  manager_.RemoveRootWidget(workspace_.Get());
}

TEST_F(WorkspaceTest, AResizedWorkspaceIsLaidOutInPixelsAtTheNextFrame) {
  manager_.AddRootWidget(workspace_.Get());
  RefPtr<FrameWidget> panel(new FrameWidget());
  panel->SetFlags(WidgetFlags::VISIBLE);
  // Stretched with zero offsets, the panel covers the workspace, so its expected size is the pixel
  // size itself.
  WidgetSlotPtr stretch(new FrameWidgetSlot(FrameAnchorPreset::kStretch, 0, 0, 0, 0));
  workspace_->AddChild(panel.Get(), stretch);
  RefPtr<Widget> box(new FrameWidget());
  box->SetFlags(WidgetFlags::VISIBLE);
  WidgetSlotPtr fixed(new FrameWidgetSlot(10.0f, 20.0f, 100.0f, 30.0f));
  panel->AddChild(box.Get(), fixed);

  // Only the size is stored and flagged here; the rectangles follow in the Update call.
  workspace_->SetPixelSize(3840, 2160);
  manager_.Update(0.0f);
  EXPECT_FALSE(workspace_->IsSizeChanged());
  EXPECT_FLOAT_EQ(panel->GetScreenRect().width, 3840.0f);
  EXPECT_FLOAT_EQ(panel->GetScreenRect().height, 2160.0f);
  // Scale 2 turns the slot's 10, 20, 100 and 30 into 20, 40, 200 and 60 pixels.
  const WidgetRect& rect = box->GetScreenRect();
  EXPECT_FLOAT_EQ(rect.x, 20.0f);
  EXPECT_FLOAT_EQ(rect.y, 40.0f);
  EXPECT_FLOAT_EQ(rect.width, 200.0f);
  EXPECT_FLOAT_EQ(rect.height, 60.0f);
  EXPECT_FLOAT_EQ(workspace_->GetScreenRect().width, 3840.0f);

  // A later change relays only the changed part, still in pixels.
  auto* slot = ItemCast<FrameWidgetSlot>(box->GetSlot());
  // The new position 50 becomes 100 pixels. The width must still be 200: a second layout starts
  // from the slot's units again and does not scale the earlier pixels once more.
  slot->SetPos(50.0f, 20.0f);
  box->InvalidateLayout();
  manager_.Update(0.0f);
  EXPECT_FLOAT_EQ(box->GetScreenRect().x, 100.0f);
  EXPECT_FLOAT_EQ(box->GetScreenRect().width, 200.0f);
  EXPECT_FLOAT_EQ(panel->GetScreenRect().width, 3840.0f);
  manager_.RemoveRootWidget(workspace_.Get());
}

TEST_F(WorkspaceTest, FocusChangeSendsFocusLostBeforeFocus) {
  Focusable* x = Add("X");
  Focusable* y = Add("Y");
  workspace_->SetFocusedWidget(x, false);
  workspace_->SetFocusedWidget(x, false);  // already focused: no event
  workspace_->SetFocusedWidget(y, false);
  // Null takes the focus away from Y without giving it to another widget, so a lost event is sent
  // and no focus event.
  workspace_->SetFocusedWidget(nullptr, false);
  EXPECT_EQ(log_, (std::vector<std::string>{"Focus X -", "Lost X Y", "Focus Y X", "Lost Y -"}));
  EXPECT_TRUE(workspace_->IsFocusChanged());

  // A widget that may not take the focus changes nothing.
  log_.clear();
  // The focus is already empty at this point, so a refused request has to leave it empty and send
  // no event.
  y->SetFlags(WidgetFlags::NOFOCUS);
  workspace_->SetFocusedWidget(y, false);
  EXPECT_EQ(workspace_->GetFocusedWidget(), nullptr);
  EXPECT_TRUE(log_.empty());
}

// Takes the focus back to its widget when that widget loses it.
class RefocusOnLost : public WidgetEventHandler {
 public:
  // The pointer is not counted, so the workspace has to outlive this handler.
  explicit RefocusOnLost(WorkspaceWidget* workspace) : workspace_(workspace) {}
  bool OnEvent(WidgetEvent& event) override {
    // Calls back into SetFocusedWidget while an outer call is still sending the lost event. The
    // second argument completes the fade at once.
    if (event.IsA(WidgetEventFocusLost::kClassHash))
      workspace_->SetFocusedWidget(event.widget, true);
    return false;
  }

 private:
  WorkspaceWidget* workspace_;
};

TEST_F(WorkspaceTest, AFocusLostHandlerThatTakesTheFocusBackHasTheLastWord) {
  Focusable* x = Add("X");
  Focusable* y = Add("Y");
  workspace_->SetFocusedWidget(x, false);
  RefocusOnLost refocus(workspace_.Get());
  x->AddHandler(&refocus);
  log_.clear();

  // X's handler runs before X logs its own lost event. The nested call therefore logs "Lost Y X"
  // and "Focus X Y" first, and "Lost X Y" follows when the outer event goes on. The outer call
  // must then notice that Y no longer has the focus and send it no focus event.
  workspace_->SetFocusedWidget(y, false);
  EXPECT_EQ(workspace_->GetFocusedWidget(), x);
  // Y had the focus only while X's handler ran: it hears that it lost it, and nothing after.
  EXPECT_EQ(log_, (std::vector<std::string>{"Lost Y X", "Focus X Y", "Lost X Y"}));
  // The handler is a local of this test while X lives on in the fixture's workspace, so it has to
  // be detached before it goes out of scope.
  x->RemoveHandler(&refocus);
}

// Drops the reference it is given when an event of the kind reaches the handler.
class ReleaseOnEvent : public WidgetEventHandler {
 public:
  // Takes the address of the holder and not a copy, since a second reference here would keep the
  // workspace alive and defeat the test.
  ReleaseOnEvent(uint64_t kind, RefPtr<WorkspaceWidget>* held) : kind_(kind), held_(held) {}
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(kind_)) held_->Release();
    return false;
  }

 private:
  uint64_t kind_;
  RefPtr<WorkspaceWidget>* held_;
};

TEST_F(WorkspaceTest, AFocusLostHandlerMayReleaseTheWorkspace) {
  Focusable* x = Add("X");
  Add("Y");
  workspace_->SetFocusedWidget(x, false);
  // A weak reference tells afterwards whether the workspace is gone without keeping it alive.
  WidgetWeakRef watch(workspace_.Get());
  ReleaseOnEvent releaser(WidgetEventFocusLost::kClassHash, &workspace_);
  x->AddHandler(&releaser);
  log_.clear();
  // The handler empties workspace_ in the middle of the call, so the plain pointer is taken
  // beforehand.
  WorkspaceWidget* workspace = workspace_.Get();
  workspace->SetFocusedWidget(workspace->FindAnyWidget("Y"), false);
  // The workspace is gone once the call has returned, yet Y was told of its focus after the
  // release, so it must last until the events are sent. X went with the tree, which is why no
  // handler is detached here.
  EXPECT_EQ(watch.Get(), nullptr);
  // Y took the focus before the workspace went, and heard of it.
  EXPECT_EQ(log_, (std::vector<std::string>{"Lost X Y", "Focus Y X"}));
}

TEST_F(WorkspaceTest, AShownTooltipMayLeaveTheTreeWhileItIsAdded) {
  RefPtr<Widget> tooltip = MakeFrame("tip");
  WidgetWeakRef watch(tooltip.Get());
  // A child-add handler on the workspace takes the new child out again and drops our
  // reference, its last.
  class TakeOut : public WidgetEventHandler {
   public:
    explicit TakeOut(RefPtr<Widget>* held) : held_(held) {}
    bool OnEvent(WidgetEvent& event) override {
      // Once the reference has been dropped, further child-add events are ignored.
      if (event.IsA(WidgetEventChildAdd::kClassHash) && *held_) {
        // The child leaves the tree before the reference is dropped, because the event's pointer
        // is still needed for the first step.
        static_cast<WidgetEventChildAdd&>(event).child->RemoveFromHierarchy();
        held_->Release();
      }
      return false;
    }

   private:
    RefPtr<Widget>* held_;
  } take_out(&tooltip);
  workspace_->AddHandler(&take_out);
  // When this returns the widget no longer exists, so the workspace must check it after adding and
  // not record it as shown.
  workspace_->ShowTooltip(tooltip.Get());
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);
  workspace_->RemoveHandler(&take_out);
}

TEST_F(WorkspaceTest, FocusFadeAlphaFollowsTheProgress) {
  manager_.focus_fade_duration = 100;
  RefPtr<Widget> box = MakeFrame("Box");
  box->SetFlags(WidgetFlags::VISIBLE);
  workspace_->AddChild(box.Get());
  Focusable* x = Add("X", box.Get());
  Focusable* y = Add("Y", box.Get());
  // With true the fade is complete at once; the calls with false start it at 0.
  workspace_->SetFocusedWidget(x, true);
  EXPECT_FLOAT_EQ(workspace_->GetFocusFadeProgress(), 1.0f);
  // The alpha sits in the top byte and the colour bits are zero, so 0xFF000000 is full strength.
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(x), 0xFF000000u);
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(box.Get()), 0xFF000000u);

  workspace_->SetFocusedWidget(y, false);
  EXPECT_FLOAT_EQ(workspace_->GetFocusFadeProgress(), 0.0f);
  workspace_->AdvanceFocusFade(50.0f);
  // Half of the 100 duration gives 0.5 * 255 = 127.5, cut to 127 = 0x7F. The widget losing the
  // focus gets the remaining half, which is the same value here.
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(y), 0x7F000000u);
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(x), 0x7F000000u);
  // Box and the workspace contain both the old and the new focus, so they stay at full strength
  // throughout.
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(box.Get()), 0xFF000000u);
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(workspace_.Get()), 0xFF000000u);
  // 50 + 500 is far past the duration of 100; progress stops at 1 and the old widget's alpha at 0.
  workspace_->AdvanceFocusFade(500.0f);
  EXPECT_FLOAT_EQ(workspace_->GetFocusFadeProgress(), 1.0f);
  EXPECT_EQ(workspace_->GetFocusFadeAlpha(x), 0u);

  // A zero duration completes the fade at the next draw.
  manager_.focus_fade_duration = 0;
  workspace_->SetFocusedWidget(x, false);
  EXPECT_FLOAT_EQ(workspace_->GetFocusFadeProgress(), 0.0f);
  workspace_->Draw(nullptr);
  EXPECT_FLOAT_EQ(workspace_->GetFocusFadeProgress(), 1.0f);
}

TEST_F(WorkspaceTest, ModalsRestoreTheFocusOfTheOldestWhenTheLastCloses) {
  Focusable* before = Add("Before");
  workspace_->SetFocusedWidget(before, true);
  Focusable* a = Add("A");
  Focusable* in_a = Add("InA", a);
  a->SetFlags(WidgetFlags::NOFOCUS);  // a container: its child takes the focus
  Focusable* b = Add("B");
  Focusable* in_b = Add("InB", b);
  b->SetFlags(WidgetFlags::NOFOCUS);

  std::string logged = CaptureLog([&] { workspace_->AddModal(nullptr, nullptr); });
  EXPECT_NE(logged.find("Modal window to add must not be null"), std::string::npos);
  EXPECT_EQ(workspace_->GetModalCount(), 0u);

  // Closes the two modals in both orders. Each pass has to end with no modal and the focus on
  // Before, which is also the state the next pass starts from.
  for (bool remove_a_first : {true, false}) {
    SCOPED_TRACE(remove_a_first ? "A first" : "B first");
    // Without a given focus widget the modal's own tree is searched; A refuses the focus, so InA
    // gets it.
    workspace_->AddModal(a, nullptr);
    EXPECT_EQ(workspace_->GetFocusedWidget(), in_a);
    logged = CaptureLog([&] { workspace_->AddModal(a, nullptr); });
    EXPECT_NE(logged.find("Given widget is already modal, not adding again"), std::string::npos);
    EXPECT_EQ(workspace_->GetModalCount(), 1u);
    // Here the widget to focus is named by the caller.
    workspace_->AddModal(b, in_b);
    EXPECT_EQ(workspace_->GetModal(), b);
    EXPECT_EQ(workspace_->GetFocusedWidget(), in_b);

    EXPECT_TRUE(workspace_->RemoveModal(remove_a_first ? a : b));
    // Closing A below B leaves the focus in B. Closing B from the top returns the focus to InA,
    // where it was when B opened.
    EXPECT_EQ(workspace_->GetFocusedWidget(), remove_a_first ? in_b : in_a);
    EXPECT_TRUE(workspace_->RemoveModal(remove_a_first ? b : a));
    // When A closed first, what it remembered has to pass on to B; otherwise B would try to
    // restore InA, inside a modal that is already closed.
    EXPECT_EQ(workspace_->GetFocusedWidget(), before);
    EXPECT_EQ(workspace_->GetModal(), nullptr);
    // A is no longer modal, so a second removal reports false.
    EXPECT_FALSE(workspace_->RemoveModal(a));
  }
}

TEST_F(WorkspaceTest, ADeadModalHandsItsPreviousFocusUp) {
  Focusable* before = Add("Before");
  workspace_->SetFocusedWidget(before, true);
  // Held by the test and not made through Add, so that its last reference can be dropped on
  // purpose.
  RefPtr<Focusable> a(new Focusable("A", nullptr));
  workspace_->AddChild(a.Get());
  Focusable* b = Add("B");
  workspace_->AddModal(a.Get(), nullptr);
  // A has the focus when B opens, so A is what B would go back to.
  workspace_->AddModal(b, nullptr);
  a->RemoveFromHierarchy();
  // Both the tree's reference and this one must go before A is destroyed.
  a.Release();  // A dies while B is on top
  EXPECT_EQ(workspace_->GetModal(), b);
  // With A dead, the focus to restore comes from what A remembered. A's own entry must go as well,
  // or the count below would not be 0.
  EXPECT_TRUE(workspace_->RemoveModal(b));
  EXPECT_EQ(workspace_->GetModalCount(), 0u);
  EXPECT_EQ(workspace_->GetFocusedWidget(), before);
}

TEST_F(WorkspaceTest, TooltipsStayShownUntilHiddenAndMayDie) {
  RefPtr<Widget> t1 = MakeFrame("T1");
  RefPtr<Widget> t2 = MakeFrame("T2");
  workspace_->ShowTooltip(t1.Get());
  EXPECT_EQ(t1->GetParent(), workspace_.Get());
  // Showing a second tooltip replaces the remembered one but does not hide the first.
  workspace_->ShowTooltip(t2.Get());
  // Null hides just the tooltip shown last, so T1 stays visible and T2 does not.
  workspace_->ShowTooltip(nullptr);
  EXPECT_TRUE(t1->IsVisible());
  EXPECT_FALSE(t2->IsVisible());
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);

  // A remembered tooltip that dies is not touched by the next hide.
  workspace_->ShowTooltip(t2.Get());
  // Leaving the tree and dropping the last reference destroys T2 while the workspace still
  // remembers it.
  t2->RemoveFromHierarchy();
  t2.Release();
  workspace_->ShowTooltip(nullptr);
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);
}

TEST_F(WorkspaceTest, CreateWidgetsFillsTheWorkspaceOrRefusesAClosedParent) {
  ResourceName name;
  // A null parent means the workspace itself takes the new root widget.
  RefPtr<Widget> root = workspace_->CreateWidgets(name, nullptr);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetParent(), workspace_.Get());
  auto* slot = ItemCast<FrameWidgetSlot>(root->GetSlot());
  ASSERT_NE(slot, nullptr);
  // Far anchors at 1 together with four zero offsets make the root cover the whole workspace.
  EXPECT_FLOAT_EQ(slot->GetAnchorMax().x, 1.0f);
  EXPECT_FLOAT_EQ(slot->GetAnchorMax().y, 1.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(slot->GetOffsetsRef()[i], 0.0f);

  // A plain widget takes no children.
  RefPtr<Widget> leaf(new Widget());
  const int created = manager_.created;
  std::string logged =
      CaptureLog([&] { EXPECT_FALSE(workspace_->CreateWidgets(name, leaf.Get())); });
  EXPECT_NE(logged.find("Cannot create widgets, parent does not accept more children"),
            std::string::npos);
  // The parent is checked before widgets are made, so the counter has not moved.
  EXPECT_EQ(manager_.created, created);

  manager_.fail_load = true;
  logged = CaptureLog([&] { EXPECT_FALSE(workspace_->CreateWidgets(name, nullptr)); });
  EXPECT_NE(logged.find("Cannot load layout ''"), std::string::npos);
}

// Does not use the fixture, because the reference size has to be set before a workspace is created
// and the fixture builds its own at once.
TEST(WorkspaceClassTest, TheRegisteredClassMakesWorkspacesCoveringTheReferenceScreen) {
  WidgetManager manager;
  manager.reference_width = 1280;
  manager.reference_height = 720;
  std::unique_ptr<BaseClass> descriptor;
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    // Skips other groups before creating a descriptor; those that are created but do not match are
    // destroyed at the end of the pass.
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    std::unique_ptr<BaseClass> made(r->CreateClass());
    if (made != nullptr && std::string(made->GetClassName().c_str()) == "WorkspaceWidgetClass") {
      descriptor = std::move(made);
    }
  }
  auto* kind = ItemCast<WorkspaceWidgetClass>(descriptor.get());
  ASSERT_NE(kind, nullptr);
  EXPECT_TRUE(kind->IsA(RTTextureWidgetClass::kClassHash));
  EXPECT_EQ(WidgetClassRegistrator<WorkspaceWidgetClass>::kOrder, 4u);
  EXPECT_EQ(kind->GetWidgetTypeId(), WorkspaceWidget::kClassHash);
  EXPECT_STREQ(kind->GetWidgetTypeName(), "WorkspaceWidget");
  RefPtr<Widget> made(kind->CreateWidget());
  auto* workspace = ItemCast<WorkspaceWidget>(made.Get());
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(workspace->GetWorkspace(), workspace);
  // A new workspace takes its size from the manager's reference size, so the scale is 1280 / 1280
  // = 1 without a SetPixelSize call.
  EXPECT_EQ(workspace->GetWidth(), 1280);
  EXPECT_FLOAT_EQ(workspace->GetScreenRect().height, 720.0f);
  EXPECT_FLOAT_EQ(workspace->GetDpiScale(), 1.0f);
  EXPECT_FLOAT_EQ(workspace->GetFocusFadeProgress(), 0.0f);
  EXPECT_STREQ(workspace->GetClassName().c_str(), "WorkspaceWidget");
  EXPECT_TRUE(workspace->IsA(Widget::kClassHash));
  EXPECT_TRUE(workspace->IsA(RTTextureWidget::kClassHash));
  EXPECT_TRUE(workspace->HasOwnRenderTarget());
}

}  // namespace
}  // namespace tsr
