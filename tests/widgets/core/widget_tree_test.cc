/*
 * Builds small widget trees and checks how children are linked, ordered, found and moved, and when
 * a widget is destroyed. A parent's list and a child's sibling link hold references, so the tests
 * drop their own RefPtr and then ask a weak reference or a destruction counter what is left. The
 * later tests attach handlers that change the tree from inside AddChild, RemoveChild, a dispatch
 * or the manager's update, then check that the outer call still ends in a consistent tree. Fixture
 * tests share one manager and one log, and the order of the log entries is itself part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/script/script_test_tools.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr::test {
namespace {

// Follows the sibling links from the first child, so the result shows the order of the list
// itself; a widget without children gives an empty vector.
std::vector<std::string> ChildNames(Widget* parent) {
  std::vector<std::string> names;
  for (Widget* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
    names.push_back(child->GetName());
  }
  return names;
}

// Traced by z order: "a" (5) stands alone, "b" (1) goes before it, "c" (5) goes behind its equal
// "a", and "d" (3) lands between "b" and "a", which gives b, d, a, c.
TEST(WidgetTreeTest, ChildrenStandInAscendingZOrderWithEqualOnesInInsertionOrder) {
  RefPtr<Widget> parent = MakeFrame("parent");
  const std::pair<const char*, int32_t> kChildren[] = {{"a", 5}, {"b", 1}, {"c", 5}, {"d", 3}};
  // The temporary RefPtr ends with this statement, so from then on the parent's list is what keeps
  // the child alive.
  for (const auto& [name, z] : kChildren) parent->AddChild(MakeFrame(name, z).Get());
  EXPECT_EQ(ChildNames(parent.Get()), (std::vector<std::string>{"b", "d", "a", "c"}));
  for (Widget* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
    EXPECT_EQ(child->GetParent(), parent.Get());
    EXPECT_NE(child->GetSlot(), nullptr);  // the parent's default slot
  }
}

// The manager is a member, so it exists before the test body starts and outlives the widgets the
// body holds in local RefPtrs.
class WidgetTreeEventsTest : public testing::Test {
 protected:
  WidgetManager manager_;
  std::vector<std::string> log_;
};

// A changed z order is carried out as a removal and a new insertion on the same parent, so
// handlers see both events. The last part of a log entry names the event's widget, which here is
// the parent and not the child that moved.
TEST_F(WidgetTreeEventsTest, ReAddingAChildRaisesRemoveThenAddAndMovesIt) {
  RefPtr<Widget> parent = MakeFrame("parent");
  RefPtr<Widget> first = MakeFrame("first", 1);
  RefPtr<Widget> second = MakeFrame("second", 2);
  parent->AddChild(first.Get());
  parent->AddChild(second.Get());
  // Attached after both children are in, so the log holds nothing from building the tree.
  RecordingHandler handler(&log_, "parent", false);
  parent->AddHandler(&handler);

  first->SetZOrder(3);  // re-inserted behind "second"
  EXPECT_EQ(log_, (std::vector<std::string>{"parent:WidgetEventChildRemove:parent",
                                            "parent:WidgetEventChildAdd:parent"}));
  EXPECT_EQ(ChildNames(parent.Get()), (std::vector<std::string>{"second", "first"}));

  log_.clear();
  first->SetZOrder(3);  // unchanged: nothing happens
  EXPECT_TRUE(log_.empty());
  // The handler is a local declared after the parent and is destroyed before it, so it has to be
  // detached first.
  parent->RemoveHandler(&handler);
}

// Both handlers write to one log, which makes the order across the two parents visible: the old
// parent reports the loss before the new one reports the gain.
TEST_F(WidgetTreeEventsTest, AddingFromAnotherParentRemovesItThereFirst) {
  RefPtr<Widget> old_parent = MakeFrame("old");
  RefPtr<Widget> new_parent = MakeFrame("new");
  RefPtr<Widget> child = MakeFrame("child");
  old_parent->AddChild(child.Get());
  RecordingHandler old_handler(&log_, "old", false);
  RecordingHandler new_handler(&log_, "new", false);
  old_parent->AddHandler(&old_handler);
  new_parent->AddHandler(&new_handler);

  new_parent->AddChild(child.Get());
  EXPECT_EQ(log_, (std::vector<std::string>{"old:WidgetEventChildRemove:old",
                                            "new:WidgetEventChildAdd:new"}));
  EXPECT_EQ(old_parent->GetFirstChild(), nullptr);
  EXPECT_EQ(new_parent->GetFirstChild(), child.Get());
  EXPECT_EQ(child->GetParent(), new_parent.Get());
  // Changing parents must not cost the widget its registration with the manager.
  EXPECT_TRUE(manager_.IsWidgetRegistered(child.Get()));
  old_parent->RemoveHandler(&old_handler);
  new_parent->RemoveHandler(&new_handler);
}

TEST(WidgetTreeTest, AddingItselfOrAnAncestorIsRefused) {
  RefPtr<Widget> root = MakeFrame("root");
  RefPtr<Widget> middle = MakeFrame("middle");
  RefPtr<Widget> leaf = MakeFrame("leaf");
  root->AddChild(middle.Get());
  middle->AddChild(leaf.Get());

  // Tries the leaf itself, its parent and its grandparent. Accepting one of them would make the
  // leaf its own descendant, and a walk up or down the tree would not end.
  for (Widget* refused : {leaf.Get(), middle.Get(), root.Get()}) {
    SCOPED_TRACE(refused->GetName());
    const std::string log = CaptureLog([&] { leaf->AddChild(refused); });
    EXPECT_NE(log.find("Cannot add a child"), std::string::npos) << log;
  }
  // Adding normally takes the child out of its old parent first, so the refusal has to come before
  // that step: "middle" must still hang under "root" after the failed attempts.
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(middle->GetParent(), root.Get());
  EXPECT_EQ(leaf->GetParent(), middle.Get());
  EXPECT_EQ(leaf->GetFirstChild(), nullptr);
}

// A plain Widget has a child capacity of 0, so the add fails before the slot or the child is
// touched.
TEST(WidgetTreeTest, AKindWithoutChildrenRefusesThemAndKeepsTheSlot) {
  RefPtr<Widget> plain(new Widget());
  RefPtr<Widget> child = MakeFrame("child");
  WidgetSlotPtr slot(new TestSlot());
  const std::string log = CaptureLog([&] { plain->AddChild(child.Get(), slot); });
  EXPECT_NE(log.find("Cannot add a child, the Widget  does not accept more children"),
            std::string::npos)
      << log;
  // The slot is passed by reference and is emptied when the parent takes it over. After a refusal
  // it is still set, and the caller still owns it.
  EXPECT_NE(slot, nullptr);
  EXPECT_EQ(child->GetParent(), nullptr);
}

// A mismatched slot does not stop the add: the child goes in with the parent's default slot and
// the given one stays with the caller. A matching slot is taken over, which leaves the caller's
// pointer null.
TEST(WidgetTreeTest, ASlotOfTheWrongKindStaysWithTheCaller) {
  RefPtr<Widget> parent = MakeFrame("parent");
  RefPtr<Widget> child = MakeFrame("child");
  WidgetSlotPtr wrong(new OtherSlot());
  const std::string log = CaptureLog([&] { parent->AddChild(child.Get(), wrong); });
  EXPECT_NE(log.find("Invalid slot given, using default instead"), std::string::npos) << log;
  EXPECT_NE(wrong, nullptr);
  ASSERT_NE(child->GetSlot(), nullptr);
  EXPECT_TRUE(child->GetSlot()->IsA(TestSlot::kClassHash));

  RefPtr<Widget> other = MakeFrame("other");
  WidgetSlotPtr right(new TestSlot());
  // Noted before the add, because "right" is empty afterwards and could no longer show that the
  // child received this very object.
  WidgetSlot* given = right.get();
  parent->AddChild(other.Get(), right);
  EXPECT_EQ(right, nullptr);
  EXPECT_EQ(other->GetSlot(), given);
}

TEST(WidgetTreeTest, FindWidgetFollowsAPathOfDirectChildren) {
  RefPtr<Widget> root = MakeFrame("root");
  RefPtr<Widget> panel = MakeFrame("Panel");
  RefPtr<Widget> close = MakeFrame("Close");
  RefPtr<Widget> other = MakeFrame("Other");
  RefPtr<Widget> other_close = MakeFrame("Close");
  // "Other" goes in before "Panel" at the same z order, so it is the first child and its "Close"
  // is met first in a walk over the whole tree.
  root->AddChild(other.Get());
  other->AddChild(other_close.Get());
  root->AddChild(panel.Get());
  panel->AddChild(close.Get());

  EXPECT_EQ(root->FindWidget("Panel.Close"), close.Get());
  EXPECT_EQ(root->FindWidget("Other.Close"), other_close.Get());
  EXPECT_EQ(root->FindWidget("Close"), nullptr);  // not a direct child
  EXPECT_EQ(root->FindWidget("Pan"), nullptr);    // names match whole
  EXPECT_EQ(root->FindWidget("Panel.Close.X"), nullptr);
  EXPECT_EQ(root->FindWidget("Panel.Missing"), nullptr);
  EXPECT_EQ(root->FindWidget(""), other.Get());
  // A null path gives the first child, not null as a failed search does.
  EXPECT_EQ(root->FindWidget(nullptr), other.Get());
  EXPECT_EQ(root->FindAnyWidget("Close"), other_close.Get());  // pre-order
  // Excluding "Other" also leaves out what lies below it, so the search passes its "Close" and
  // reaches the one under "Panel".
  EXPECT_EQ(root->FindAnyWidgetExcept("Close", other.Get()), close.Get());
  // "Other" is no ancestor of this "Close" but a sibling of its parent, so the search has to climb
  // and look beside the path it climbs.
  EXPECT_EQ(close->FindNearestWidget("Other"), other.Get());
}

TEST(WidgetTreeTest, FindAnyWidgetWithTheEmptyNameFindsTheFirstUnnamedDescendant) {
  RefPtr<Widget> root = MakeFrame("root");
  RefPtr<Widget> named = MakeFrame("named");
  RefPtr<Widget> unnamed_grandchild = MakeFrame("");
  RefPtr<Widget> unnamed_child = MakeFrame("", 1);
  root->AddChild(named.Get());
  named->AddChild(unnamed_grandchild.Get());
  root->AddChild(unnamed_child.Get());
  // The walk goes down into "named" before it moves on to the next sibling, so the grandchild is
  // found ahead of the direct child of the root.
  EXPECT_EQ(root->FindAnyWidget(""), unnamed_grandchild.Get());
  EXPECT_EQ(unnamed_grandchild->FindAnyWidget(""), nullptr);  // the widget itself is not tested
}

TEST(WidgetTreeTest, InheritedClippingWithoutAParentGivesTheOwnRectangle) {
  RefPtr<Widget> widget = MakeFrame("w");
  widget->SetScreenRect({1, 2, 30, 40});
  // With INHERIT_CLIPPING set, the widget's own two other flags do not count. As there is no
  // parent to ask, both queries answer false and the clip is the widget's own rectangle.
  widget->SetFlags(WidgetFlags::INHERIT_CLIPPING | WidgetFlags::CLIPCHILDREN |
                   WidgetFlags::DO_NOT_CLIP_RECT);
  EXPECT_FALSE(widget->IsClippingChildren());
  EXPECT_FALSE(widget->IsDoNotClipRect());
  const WidgetRect clip = widget->GetClipRect();
  EXPECT_EQ(clip.x, 1);
  EXPECT_EQ(clip.width, 30);

  // Under a parent that does not inherit, the parent's flags decide.
  RefPtr<Widget> parent = MakeFrame("p");
  // The parent lacks INHERIT_CLIPPING, so the lookup ends there. Its DO_NOT_CLIP_RECT lifts the
  // limit, and the child's clip width goes from 30 to the unbounded extent.
  parent->SetFlags(WidgetFlags::CLIPCHILDREN | WidgetFlags::DO_NOT_CLIP_RECT);
  parent->AddChild(widget.Get());
  EXPECT_TRUE(widget->IsClippingChildren());
  EXPECT_EQ(widget->GetClipRect().width, Widget::kUnboundedExtent);
}

// A bare Widget is invisible and accepts no children, which is why tests that need a tree use
// frames and set VISIBLE themselves.
TEST(WidgetTreeTest, ANewWidgetHasItsDefaults) {
  RefPtr<Widget> widget(new Widget());
  EXPECT_EQ(widget->GetOpacity(), 1.0f);
  EXPECT_EQ(widget->GetFlags(), 0u);
  EXPECT_FALSE(widget->IsVisible());
  EXPECT_EQ(widget->GetUserId(), 0);
  EXPECT_EQ(widget->GetZOrder(), 0);
  EXPECT_STREQ(widget->GetName(), "");
  EXPECT_EQ(widget->GetColor().a, 0.0f);
  EXPECT_EQ(widget->GetSlot(), nullptr);
  EXPECT_EQ(widget->GetTooltip(), nullptr);
  EXPECT_EQ(widget->GetNavigation(), nullptr);
  EXPECT_EQ(widget->GetHandlerCount(), 0u);
  EXPECT_EQ(widget->GetChildCapacity(), 0);
  EXPECT_EQ(widget->GetWorkspace(), nullptr);
  EXPECT_TRUE(widget->IsA(Widget::kClassHash));
  EXPECT_FALSE(widget->IsA(BaseItem::kClassHash));
  EXPECT_STREQ(widget->GetClassName().c_str(), "Widget");
}

// A sibling link owns the next child, so a destructor that simply dropped its link would nest one
// call per sibling, 100000 deep, and could overflow the stack.
TEST(WidgetTreeTest, ALongSiblingChainIsReleasedWithoutDeepRecursion) {
  constexpr int32_t kChildren = 100000;
  RefPtr<Widget> parent = MakeFrame("parent");
  WidgetWeakRef first;
  WidgetWeakRef last;
  for (int32_t i = 0; i < kChildren; ++i) {
    RefPtr<Widget> child(new TestFrame());
    child->SetZOrder(-i);  // each goes to the front of the list
    parent->AddChild(child.Get());
    // Front insertion reverses the creation order: the child made first, with z 0, ends up last,
    // and the one made at i = 99999, with z -99999, ends up first.
    if (i == 0) last.Set(child.Get());
    if (i == kChildren - 1) first.Set(child.Get());
  }
  EXPECT_EQ(parent->GetFirstChild(), first.Get());
  // One child is still held elsewhere: it outlives the parent with its own chain intact.
  RefPtr<Widget> kept(parent->GetFirstChild()->GetNextSibling());
  // Frees the parent and the first child. The reference in "kept" stops the chain at the second
  // child, so the rest survives this step.
  parent.Release();
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_NE(last.Get(), nullptr);  // held by the kept child's sibling link
  EXPECT_EQ(kept->GetParent(), nullptr);
  // This is the release that runs down the long chain: "kept" and the 99998 siblings behind it go
  // together.
  kept.Release();
  EXPECT_EQ(last.Get(), nullptr);
}

// Releases a widget when the root's layout pass raises its update event, and notes whether it
// was destroyed right away.
class ReleasingHandler : public WidgetEventHandler {
 public:
  ReleasingHandler(RefPtr<Widget>* held, const int* destroyed)
      : held_(held), destroyed_(destroyed) {}
  bool OnEvent(WidgetEvent& event) override {
    // The held pointer is null after the first release, so a further update event does nothing.
    if (event.IsA(WidgetEventUpdate::kClassHash) && *held_) {
      // Both references have to go for the widget to die: RemoveChild drops the tree's, Release
      // drops the test's. The raw pointer is taken first because the calls need it, and it is not
      // used after the release.
      Widget* widget = held_->Get();
      widget->GetParent()->RemoveChild(widget);
      held_->Release();
      destroyed_at_release = *destroyed_;
    }
    return false;
  }

  // Starts at -1 so that a handler that was not reached can be told from one that saw 0
  // destructions.
  int destroyed_at_release = -1;

 private:
  RefPtr<Widget>* held_;
  const int* destroyed_;
};

// While the manager updates, a widget whose last reference goes is queued and not deleted, so code
// further up the update may still use its pointer. The counter is read twice, inside the handler
// and after Update, to place the deletion between the two.
TEST_F(WidgetTreeEventsTest, DeletionsAreDeferredDuringTheManagersUpdate) {
  TestFrameClass kind("TestFrameClass", nullptr);
  manager_.GetWidgetClasses()->AddClass(&kind);
  RefPtr<Widget> root = manager_.CreateWidget(TestFrame::kClassHash, nullptr, nullptr,
                                              WidgetFlags::VISIBLE, nullptr, 0);
  RefPtr<Widget> child = manager_.CreateWidget(TestFrame::kClassHash, root.Get(), nullptr,
                                               WidgetFlags::VISIBLE, nullptr, 0);
  int destroyed = 0;
  static_cast<TestFrame*>(child.Get())->destroyed = &destroyed;
  WidgetWeakRef watch(child.Get());
  EXPECT_EQ(manager_.GetRegisteredCount(), 2u);

  ReleasingHandler releaser(&child, &destroyed);
  root->AddHandler(&releaser);
  // A dirty root is what makes the update run its layout pass and raise the event the releaser
  // waits for.
  root->SetFlags(WidgetFlags::DIRTY);
  manager_.Update(0.016f);
  EXPECT_EQ(releaser.destroyed_at_release, 0);  // queued while the update ran
  EXPECT_EQ(destroyed, 1);                      // deleted at its end
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(manager_.GetRegisteredCount(), 1u);
  EXPECT_EQ(root->GetFlags() & WidgetFlags::DIRTY, 0u);
  root->RemoveHandler(&releaser);

  // Outside an update the last reference deletes at once.
  RefPtr<Widget> other =
      manager_.CreateWidget(TestFrame::kClassHash, root.Get(), nullptr, 0, nullptr, 0);
  static_cast<TestFrame*>(other.Get())->destroyed = &destroyed;
  other.Release();
  // The tree still held "other" after the test let go of it. Its removal drops the last reference
  // with no update running, so the counter goes from 1 to 2 within this call.
  root->RemoveChild(root->GetFirstChild());
  EXPECT_EQ(destroyed, 2);
}

// Drops the reference it is given when an event of the kind reaches the handler.
class ReleaseOnEvent : public WidgetEventHandler {
 public:
  // Takes the address of the test's own RefPtr, so the reference that goes is the one the test
  // relies on, not a copy of it.
  ReleaseOnEvent(uint64_t kind, RefPtr<Widget>* held) : kind_(kind), held_(held) {}
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(kind_)) held_->Release();
    return false;
  }

 private:
  uint64_t kind_;
  RefPtr<Widget>* held_;
};

// The parent loses its outside reference in the middle of its own AddChild or RemoveChild. The
// call has to keep the widget alive until it is finished and let it go at its end.
TEST_F(WidgetTreeEventsTest, AChildEventHandlerMayReleaseTheParent) {
  struct Case {
    const char* name;
    uint64_t kind;
    bool added_first;
  };
  const Case cases[] = {{"child add", WidgetEventChildAdd::kClassHash, false},
                        {"child remove", WidgetEventChildRemove::kClassHash, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Widget> parent = MakeFrame("parent");
    RefPtr<Widget> child = MakeFrame("child");
    if (c.added_first) parent->AddChild(child.Get());
    WidgetWeakRef watch(parent.Get());
    ReleaseOnEvent releaser(c.kind, &parent);
    parent->AddHandler(&releaser);
    // The handler empties "parent" during the call, so the call goes through a raw pointer that
    // adds no reference and would not hide an early deletion.
    Widget* raw = parent.Get();
    if (c.added_first) {
      raw->RemoveChild(child.Get());
    } else {
      raw->AddChild(child.Get());
    }
    EXPECT_EQ(watch.Get(), nullptr);  // gone once the call was over
    // In the add case the child had been linked already, so the dying parent must also clear the
    // child's link back to it.
    EXPECT_EQ(child->GetParent(), nullptr);
  }
}

// Puts the removed child into another widget while its old parent raises the removal.
class ReplacingHandler : public WidgetEventHandler {
 public:
  explicit ReplacingHandler(Widget* elsewhere) : elsewhere_(elsewhere) {}
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventChildRemove::kClassHash)) {
      // The cast relies on the class check just above. This add runs nested inside the outer
      // AddChild that is still moving the same child.
      elsewhere_->AddChild(static_cast<WidgetEventChildRemove&>(event).child);
    }
    return false;
  }

 private:
  Widget* elsewhere_;
};

// Puts a widget below the removed child while its old parent raises the removal.
class AdoptingHandler : public WidgetEventHandler {
 public:
  explicit AdoptingHandler(Widget* adopted) : adopted_(adopted) {}
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventChildRemove::kClassHash)) {
      // Reverses the intended relation: the widget that was about to become the parent is now a
      // child of the one being moved.
      static_cast<WidgetEventChildRemove&>(event).child->AddChild(adopted_);
    }
    return false;
  }

 private:
  Widget* adopted_;
};

// The new parent moved below the child while the child leaves its old parent: adding it now
// would close a loop, so it is refused as adding an ancestor is.
TEST_F(WidgetTreeEventsTest, AParentMovedBelowTheChildMeanwhileDoesNotTakeIt) {
  RefPtr<Widget> old_parent = MakeFrame("old");
  RefPtr<Widget> target = MakeFrame("target");
  RefPtr<Widget> child = MakeFrame("child");
  old_parent->AddChild(child.Get());
  AdoptingHandler adopting(target.Get());
  old_parent->AddHandler(&adopting);

  // An ancestor check at the start passes, as "target" still stands alone. The child then leaves
  // "old", the handler puts "target" below it, and only a second check after the removal can
  // notice the loop.
  target->AddChild(child.Get());
  EXPECT_EQ(target->GetParent(), child.Get());
  // The child has already left "old" when the add is refused, and it is not put back there.
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(ChildNames(target.Get()), (std::vector<std::string>{}));
  EXPECT_EQ(ChildNames(child.Get()), (std::vector<std::string>{"target"}));
  old_parent->RemoveHandler(&adopting);
  target->RemoveFromHierarchy();
}

// Moving a child whose old parent's handler places it elsewhere meanwhile: the handler's place
// stands, and the child stands in one list only.
TEST_F(WidgetTreeEventsTest, AChildPlacedElsewhereWhileItLeavesItsParentStaysThere) {
  RefPtr<Widget> old_parent = MakeFrame("old");
  RefPtr<Widget> elsewhere = MakeFrame("elsewhere");
  RefPtr<Widget> target = MakeFrame("target");
  RefPtr<Widget> child = MakeFrame("child");
  // Gives the target a list of its own, so a child linked into it by mistake would show up beside
  // "sibling".
  target->AddChild(MakeFrame("sibling").Get());
  old_parent->AddChild(child.Get());
  ReplacingHandler replacing(elsewhere.Get());
  old_parent->AddHandler(&replacing);

  // The child leaves "old", whose handler adds it to "elsewhere". When the outer add resumes, the
  // child has a parent again, and linking it here too would put its one sibling link into two
  // lists.
  target->AddChild(child.Get());
  EXPECT_EQ(child->GetParent(), elsewhere.Get());
  EXPECT_EQ(ChildNames(elsewhere.Get()), (std::vector<std::string>{"child"}));
  EXPECT_EQ(ChildNames(target.Get()), (std::vector<std::string>{"sibling"}));
  EXPECT_EQ(ChildNames(old_parent.Get()), (std::vector<std::string>{}));
  old_parent->RemoveHandler(&replacing);
}

// On a click: the first takes the clicked widget out of its parent, the second (on the parent)
// adds it back.
class ClickHandler : public WidgetEventHandler {
 public:
  // A null argument selects removal; a widget selects adding the clicked one to it.
  explicit ClickHandler(Widget* adding_to) : adding_to_(adding_to) {}
  bool OnEvent(WidgetEvent& event) override {
    if (!event.IsA(WidgetEventClick::kClassHash)) return false;
    if (adding_to_ != nullptr) {
      adding_to_->AddChild(event.widget);
    } else {
      event.widget->RemoveFromHierarchy();
    }
    // False leaves the event unhandled, so the click goes on from the child's handler to the one
    // on the parent.
    return false;
  }

 private:
  Widget* adding_to_;
};

// A widget whose last reference went during a dispatch is dying: a handler later in the same
// dispatch cannot take it back into a tree, where it would be freed while linked.
TEST_F(WidgetTreeEventsTest, ADyingWidgetIsNotTakenBackIntoTheTree) {
  RefPtr<Widget> parent = MakeFrame("parent");
  int destroyed = 0;
  Widget* child = nullptr;
  {
    // This reference ends with the block, which leaves the tree as the child's sole owner, so
    // taking it out of the parent drops the last reference.
    RefPtr<Widget> made = MakeFrame("child");
    static_cast<TestFrame*>(made.Get())->destroyed = &destroyed;
    parent->AddChild(made.Get());
    child = made.Get();
  }
  ClickHandler removing(nullptr);
  ClickHandler adding(parent.Get());
  child->AddHandler(&removing);
  parent->AddHandler(&adding);

  WidgetEventClick click(child);
  // The child's handler unlinks it and its count reaches zero, but the running dispatch puts off
  // the deletion. The click then bubbles to the parent, whose handler tries to add the dying child
  // and is refused. Afterwards "child" dangles, so the checks use the counter and the parent.
  child->DispatchEvent(click);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(parent->GetFirstChild(), nullptr);
  parent->RemoveHandler(&adding);
}

// Taking and dropping a reference on a widget that is already dying brings its count to zero a
// second time. That must not start a second deletion, so the counter has to read exactly 1.
TEST_F(WidgetTreeEventsTest, AWidgetReleasedInItsOwnDispatchIsFreedOnceWhateverHoldsItMeanwhile) {
  RefPtr<Widget> parent = MakeFrame("parent");
  RefPtr<Widget> child = MakeFrame("child");
  int destroyed = 0;
  static_cast<TestFrame*>(parent.Get())->destroyed = &destroyed;
  WidgetWeakRef watch(parent.Get());
  // Releases the parent, then adds a child to it: the add holds the dying parent for a while.
  class ReleaseThenAdd : public WidgetEventHandler {
   public:
    ReleaseThenAdd(RefPtr<Widget>* parent, Widget* child) : parent_(parent), child_(child) {}
    bool OnEvent(WidgetEvent& event) override {
      if (!event.IsA(WidgetEventClick::kClassHash) || !*parent_) return false;
      // Release empties the test's pointer, so the address is saved first. The widget itself stays
      // valid for the add below because its dispatch is still running.
      Widget* raw = parent_->Get();
      parent_->Release();
      raw->AddChild(child_);
      return false;
    }

   private:
    RefPtr<Widget>* parent_;
    Widget* child_;
  } handler(&parent, child.Get());
  parent->AddHandler(&handler);
  WidgetEventClick click(parent.Get());
  parent->DispatchEvent(click);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(child->GetParent(), nullptr);
}

class ShownTooltip : public WidgetTooltip {
 public:
  // The tooltip writes its results through pointers to the test's locals, so they can still be
  // read after it has deleted itself.
  ShownTooltip(Widget** shown_for, void** argument, int* released)
      : shown_for_(shown_for), argument_(argument), released_(released) {}
  void Show(Widget* widget, void* argument) override {
    *shown_for_ = widget;
    *argument_ = argument;
  }
  void Release() override {
    // Counted before the delete, since the pointer to the counter is a member and is gone with the
    // object. Deleting itself also means the object has to be made with new.
    ++*released_;
    delete this;
  }

 private:
  Widget** shown_for_;
  void** argument_;
  int* released_;
};

TEST_F(WidgetTreeEventsTest, ATooltipRequestGoesToTheNearestWidgetWithATooltip) {
  RefPtr<Widget> parent = MakeFrame("parent");
  RefPtr<Widget> child = MakeFrame("child");
  parent->AddChild(child.Get());
  Widget* shown_for = nullptr;
  void* argument = nullptr;
  int released = 0;
  // The address of "released" serves merely as a recognizable argument, to be compared later with
  // what Show received.
  child->RequestTooltip(&released);  // no tooltip on the chain: nothing happens
  EXPECT_EQ(shown_for, nullptr);

  parent->SetTooltip(new ShownTooltip(&shown_for, &argument, &released));
  // The child has no tooltip, so the request climbs to the parent. Show is given the widget that
  // owns the tooltip, not the one that asked.
  child->RequestTooltip(&released);
  EXPECT_EQ(shown_for, parent.Get());
  EXPECT_EQ(argument, &released);

  // SetTooltip takes ownership: replacing a tooltip releases the former one at once, which brings
  // the count to 1.
  parent->SetTooltip(new ShownTooltip(&shown_for, &argument, &released));  // replaces the first
  EXPECT_EQ(released, 1);
  shown_for = nullptr;
  child->RequestTooltip(nullptr);  // the freed first tooltip is not touched (ASan)
  EXPECT_EQ(shown_for, parent.Get());
  parent.Release();
  child.Release();
  EXPECT_EQ(released, 2);  // the widget releases its tooltip when it goes
}

TEST(WidgetTreeTest, RemovingFromTheHierarchyDropsTheRootReference) {
  WidgetManager manager;
  RefPtr<Widget> created = manager.CreateWidget(TestFrame::kClassHash, nullptr, nullptr,
                                                WidgetFlags::VISIBLE, nullptr, 0);
  // Without a class for the requested hash, CreateWidget gives a null pointer, so a caller has to
  // check the result.
  EXPECT_EQ(created, nullptr);  // no class makes that kind yet

  TestFrameClass kind("TestFrameClass", nullptr);
  manager.GetWidgetClasses()->AddClass(&kind);
  RefPtr<Widget> root = manager.CreateWidget(TestFrame::kClassHash, nullptr, nullptr,
                                             WidgetFlags::VISIBLE, nullptr, 4);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetWidgetClass(), &kind);
  EXPECT_EQ(root->GetZOrder(), 4);
  EXPECT_TRUE(root->IsVisible());
  ASSERT_EQ(manager.GetRootWidgets().Count(), 1u);
  EXPECT_EQ(root->RefCount(), 2);  // ours and the root list's

  WidgetWeakRef watch(root.Get());
  // A root widget has no parent to leave. What goes is the root list's reference, which takes the
  // count from 2 to 1, so the Release below deletes the widget.
  root->RemoveFromHierarchy();
  EXPECT_EQ(manager.GetRootWidgets().Count(), 0u);
  root.Release();
  EXPECT_EQ(watch.Get(), nullptr);
}

TEST(WidgetTreeTest, ARemovedWidgetLeavesItsWorkspaceAndJoinsTheNextOne) {
  WidgetManager manager;
  RefPtr<WorkspaceWidget> old_workspace(new WorkspaceWidget());
  RefPtr<WorkspaceWidget> new_workspace(new WorkspaceWidget());
  RefPtr<Widget> moved = MakeFrame("moved");
  RefPtr<Widget> inner = MakeFrame("inner");
  moved->AddChild(inner.Get());
  old_workspace->AddChild(moved.Get());
  ASSERT_EQ(moved->GetWorkspace(), old_workspace.Get());
  ASSERT_EQ(inner->GetWorkspace(), old_workspace.Get());

  old_workspace->RemoveChild(moved.Get());
  // Works off whatever the adds and the removal queued, so an entry found below could come only
  // from the InvalidateLayout call.
  old_workspace->ProcessLayoutQueue();
  EXPECT_EQ(moved->GetWorkspace(), nullptr);
  EXPECT_EQ(inner->GetWorkspace(), nullptr);
  // A widget without a workspace has no queue to enter; a stale pointer to the old workspace would
  // show as an entry there.
  moved->InvalidateLayout();
  EXPECT_TRUE(old_workspace->GetLayoutQueue().IsEmpty());

  // Re-added through a parent that had no workspace, the way AddChild does not walk down.
  RefPtr<Widget> holder = MakeFrame("holder");
  holder->AddChild(moved.Get());
  new_workspace->AddChild(holder.Get());
  // Empties the new queue in the same way, so the count of 1 below stands for the single request
  // made by "inner".
  new_workspace->ProcessLayoutQueue();
  EXPECT_EQ(moved->GetWorkspace(), new_workspace.Get());
  EXPECT_EQ(inner->GetWorkspace(), new_workspace.Get());
  inner->InvalidateLayout();
  EXPECT_TRUE(old_workspace->GetLayoutQueue().IsEmpty());
  EXPECT_EQ(new_workspace->GetLayoutQueue().Count(), 1u);
}

}  // namespace
}  // namespace tsr::test
