/*
 * Exercises moving the focus from widget to widget in a direction (dx, dy), from single distance
 * scores up to a controller press that changes the workspace's focus. The first two tests call the
 * scoring, rule and geometry helpers on bare rectangles and a two-widget tree. The fixture tests
 * hang Box widgets under a workspace and run the searches over that tree. Rectangles are set by
 * hand, so a nearest neighbour can be worked out from the gaps between edges. Rules stay set until
 * replaced, so the order of the SetNavigation calls and the checks matters.
 */
#include "widgets/navigation/widget_navigation.h"

#include <gtest/gtest.h>

#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int32_t kEscape = static_cast<int32_t>(WidgetNavigationRuleType::ESCAPE);
constexpr int32_t kStop = static_cast<int32_t>(WidgetNavigationRuleType::STOP);
constexpr int32_t kWrap = static_cast<int32_t>(WidgetNavigationRuleType::WRAP);
constexpr int32_t kExplicit = static_cast<int32_t>(WidgetNavigationRuleType::EXPLICIT);
constexpr int kRight = 1;

// A visible container at a fixed rectangle; focusable unless made a NOFOCUS group.
class Box : public Widget {
 public:
  Box(const char* name, WidgetRect rect, bool focusable, bool scroll = false)
      : focusable_(focusable), scroll_(scroll) {
    SetName(name);
    SetFlags(WidgetFlags::VISIBLE);
    SetScreenRect(rect);
  }
  bool IsFocusableByDefault() const override { return focusable_; }
  bool IsScrollContainer() const override { return scroll_; }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }

 private:
  bool focusable_;
  bool scroll_;
};

// A score is the gap between the facing edges plus 0.001. The start spans x 100 to 150 and y 100
// to 120, so going right a candidate at x 160 scores 160 - 150 + 0.001 = 10.001. The strict form
// rejects a candidate that lies off to the side; the lenient form adds the sideways gap plus
// another 0.001, as in 130 - 120 + 0.001 for "right below lenient".
TEST(NavigationDistanceTest, StrictAndLenientScores) {
  const WidgetRect start{100, 100, 50, 20};
  struct Case {
    const char* name;
    int32_t dx, dy;
    bool lenient;
    WidgetRect candidate;
    float score;  // kNavigationNoScore: rejected
  };
  // A tiny overlap is forgiven: a candidate at x 149.9995 has a gap of -0.0005 and scores 0.0005,
  // while one at 149.99 has a gap of -0.01 and is rejected.
  const Case kCases[] = {
      {"right beside", 1, 0, false, {160, 95, 40, 30}, 10.001f},
      {"right below", 1, 0, false, {160, 130, 40, 10}, kNavigationNoScore},
      {"right below lenient", 1, 0, true, {160, 130, 40, 10}, 10.001f + 10.001f},
      {"right within tolerance", 1, 0, false, {149.9995f, 100, 10, 20}, 0.0005f},
      {"right beyond tolerance", 1, 0, false, {149.99f, 100, 10, 20}, kNavigationNoScore},
      {"left beside", -1, 0, false, {40, 100, 50, 20}, 10.001f},
      {"left behind", -1, 0, false, {160, 100, 50, 20}, kNavigationNoScore},
      {"down below", 0, 1, false, {110, 130, 10, 10}, 10.001f},
      {"down to the side", 0, 1, false, {200, 130, 10, 10}, kNavigationNoScore},
      {"down to the side lenient", 0, 1, true, {200, 130, 10, 10}, 10.001f + 50.001f},
      {"up above", 0, -1, false, {110, 80, 10, 10}, 10.001f},
      {"(0, 0) is up", 0, 0, false, {110, 80, 10, 10}, 10.001f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const float score = SelectDistanceFunction(c.dx, c.dy, c.lenient)(c.candidate, start);
    if (c.score == kNavigationNoScore) {
      EXPECT_EQ(score, kNavigationNoScore);
    } else {
      EXPECT_NEAR(score, c.score, 2e-4f);
    }
  }
}

TEST(NavigationPiecesTest, RulesEdgesAndWrapStarts) {
  RefPtr<Box> parent(new Box("P", {0, 0, 100, 50}, false));
  RefPtr<Box> child(new Box("C", {10, 5, 20, 10}, true));
  // Without a parent there is no edge to measure to, so this has to run before AddChild.
  EXPECT_EQ(DistanceToParentEdge(child.Get(), 1, 0), kNavigationNoScore);
  parent->AddChild(child.Get());

  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      EXPECT_EQ(child->GetNavigationRule(dx, dy).rule, kEscape);
      EXPECT_STREQ(child->GetNavigationRule(dx, dy).target.c_str(), "");
    }
  }
  child->SetNavigation(kRight, kExplicit, "Next");
  // An index outside the sides is dropped on writing and reads back as escape; the rule for the
  // right side is not disturbed.
  child->SetNavigation(7, kStop, "Ignored");
  EXPECT_EQ(child->GetNavigationRule(1, 0).rule, kExplicit);
  EXPECT_STREQ(child->GetNavigationRule(1, 0).target.c_str(), "Next");
  EXPECT_EQ(child->GetNavigationRule(0, 0).rule, kEscape);
  EXPECT_EQ(child->GetNavigation(7).rule, kEscape);

  // The child spans x 10 to 30 and y 5 to 15 in a 100 by 50 parent, which leaves 100 - 30 = 70 on
  // the right and 50 - 15 = 35 below.
  EXPECT_FLOAT_EQ(DistanceToParentEdge(child.Get(), 1, 0), 70.0f);
  EXPECT_FLOAT_EQ(DistanceToParentEdge(child.Get(), -1, 0), 10.0f);
  EXPECT_FLOAT_EQ(DistanceToParentEdge(child.Get(), 0, 1), 35.0f);
  EXPECT_FLOAT_EQ(DistanceToParentEdge(child.Get(), 0, -1), 5.0f);
  EXPECT_FLOAT_EQ(DistanceToParentEdge(child.Get(), 0, 0), 0.0f);

  const WidgetRect c{0, 0, 100, 50};
  const WidgetRect r{10, 5, 20, 10};
  // A wrap starts outside the container, on the side opposite to the travel: going right, x
  // becomes 0 - 100, so the children lie ahead. The coordinate across the travel stays the
  // widget's own, which keeps the search near its row or column.
  EXPECT_FLOAT_EQ(WrapStartRect(c, r, 1, 0).x, -100.0f);
  EXPECT_FLOAT_EQ(WrapStartRect(c, r, -1, 0).x, 100.0f);
  EXPECT_FLOAT_EQ(WrapStartRect(c, r, 0, 1).y, -50.0f);
  EXPECT_FLOAT_EQ(WrapStartRect(c, r, 0, -1).y, 50.0f);
  EXPECT_FLOAT_EQ(WrapStartRect(c, r, 0, -1).x, 10.0f);

  EXPECT_TRUE(IsWidgetInSubtree(parent.Get(), child.Get()));
  EXPECT_TRUE(IsWidgetInSubtree(child.Get(), child.Get()));
  EXPECT_FALSE(IsWidgetInSubtree(child.Get(), parent.Get()));
  EXPECT_FALSE(IsWidgetInSubtree(parent.Get(), nullptr));
}

class WorkspaceNavigationTest : public testing::Test {
 protected:
  WorkspaceNavigationTest() : workspace_(new WorkspaceWidget()) {
    workspace_->SetFlags(WidgetFlags::VISIBLE);
  }

  // The local reference ends with the call, so the returned pointer is borrowed and stays good
  // because the tree holds the child.
  Box* Add(const char* name, WidgetRect rect, bool focusable, Widget* parent = nullptr,
           bool scroll = false) {
    RefPtr<Box> box(new Box(name, rect, focusable, scroll));
    (parent != nullptr ? parent : workspace_.Get())->AddChild(box.Get());
    return box.Get();
  }
  Widget* Find(Widget* from, int32_t dx, int32_t dy) {
    const WidgetRect& rect = from->GetScreenRect();
    return workspace_->FindNavigationTarget(from, nullptr, rect, rect, dx, dy);
  }

  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
};

TEST_F(WorkspaceNavigationTest, EscapeRootIsTheNearestContainerWithARule) {
  Box* group = Add("Group", {0, 0, 400, 100}, false);
  group->SetNavigation(kRight, kWrap, "");
  Box* inner = Add("Inner", {0, 0, 200, 100}, false, group);
  Box* item = Add("Item", {10, 10, 50, 20}, true, inner);
  // The climb passes Inner, whose rule for right is still escape, and stops at Group, which wraps.
  // Group has no rule for left, so there the climb runs on to the workspace.
  EXPECT_EQ(FindEscapeRoot(item, nullptr, 1, 0), group);
  EXPECT_EQ(FindEscapeRoot(item, nullptr, -1, 0), workspace_.Get());
  Box* modal = Add("Modal", {500, 0, 100, 100}, false);
  // Going left, the second argument is returned in place of the workspace, whether it is outside
  // the item's ancestors, like Modal, or among them, like Inner.
  EXPECT_EQ(FindEscapeRoot(item, modal, -1, 0), modal);
  EXPECT_EQ(FindEscapeRoot(item, inner, -1, 0), inner);
}

TEST_F(WorkspaceNavigationTest, EscapeFindsTheNeighbourAndWrapGoesRound) {
  Box* group = Add("Group", {0, 0, 400, 100}, false);
  group->SetFlags(WidgetFlags::NOFOCUS);
  Box* first = Add("First", {10, 10, 50, 20}, true, group);
  Box* second = Add("Second", {100, 10, 50, 20}, true, group);
  Box* outside = Add("Outside", {500, 10, 50, 20}, true);
  EXPECT_EQ(Find(first, 1, 0), second);
  EXPECT_EQ(Find(second, 1, 0), outside);
  EXPECT_EQ(Find(first, 0, 1), nullptr);  // nothing below: the climb ends at the workspace

  group->SetNavigation(kRight, kWrap, "");
  // Wrap keeps the search inside the group, so Outside is no longer reached. From WrapStartRect's
  // start at x -400, First at 10 is nearer than Second at 100.
  EXPECT_EQ(Find(second, 1, 0), first);
  group->SetNavigation(kRight, kStop, "");
  workspace_->SetFocusedWidget(second, true);
  // Stop answers with the starting widget and not with null, which sets it apart from a search
  // that found nothing.
  EXPECT_EQ(Find(second, 1, 0), second);

  // The controller moves the focus of the focused widget only.
  WidgetEventController press(first, ControlID::LEFT, 1);
  EXPECT_FALSE(first->DispatchEvent(press));
  WidgetEventController back(second, ControlID::LEFT, 1);
  // The stop rule covers the right side alone, so the press to the left still escapes to First.
  EXPECT_TRUE(second->DispatchEvent(back));
  EXPECT_EQ(workspace_->GetFocusedWidget(), first);
}

TEST_F(WorkspaceNavigationTest, ExplicitRulesFollowNamesAndStopAtCycles) {
  Box* from = Add("From", {10, 10, 50, 20}, true);
  Box* target = Add("Target", {10, 300, 50, 20}, true);
  from->SetNavigation(kRight, kExplicit, "Target");
  EXPECT_EQ(Find(from, 1, 0), target);
  from->SetNavigation(kRight, kExplicit, "Missing");
  EXPECT_EQ(Find(from, 1, 0), nullptr);
  target->SetEnabled(false);
  from->SetNavigation(kRight, kExplicit, "Target");
  EXPECT_EQ(Find(from, 1, 0), nullptr);

  // A group is entered: its nearest child by the lenient distance.
  Box* group = Add("Group", {300, 0, 300, 300}, false);
  group->SetFlags(WidgetFlags::NOFOCUS);
  // Far is added first, so simply taking the first child would fail. From ends at x 60 and y 30:
  // Near is 320 - 60 = 260 away, Far 500 - 60 = 440 plus 200 - 30 = 170 down.
  Add("Far", {500, 200, 50, 20}, true, group);
  Box* near = Add("Near", {320, 20, 50, 20}, true, group);
  from->SetNavigation(kRight, kExplicit, "Group");
  EXPECT_EQ(Find(from, 1, 0), near);

  // Two empty groups naming each other.
  Box* a = Add("A", {700, 0, 10, 10}, false);
  Box* b = Add("B", {800, 0, 10, 10}, false);
  a->SetFlags(WidgetFlags::NOFOCUS);
  b->SetFlags(WidgetFlags::NOFOCUS);
  a->SetNavigation(kRight, kExplicit, "B");
  b->SetNavigation(kRight, kExplicit, "A");
  // From leads to A, A to B and B back to A. Neither group has a child to enter, so the search
  // must end with null instead of going round.
  from->SetNavigation(kRight, kExplicit, "A");
  EXPECT_EQ(Find(from, 1, 0), nullptr);
}

TEST_F(WorkspaceNavigationTest, AScrollContainerCandidateWinsItsLevel) {
  Box* root = Add("Root", {0, 0, 1000, 100}, false);
  Box* near = Add("Near", {20, 0, 10, 10}, true, root);
  Box* scroll = Add("Scroll", {100, 0, 100, 10}, false, root, true);
  Box* far = Add("Far", {150, 0, 10, 10}, true, scroll);
  Add("Later", {12, 0, 5, 10}, true, root);  // better, but after the scroll container
  const WidgetRect start{0, 0, 10, 10};
  const WidgetRect clip{0, 0, 2000, 2000};
  GenericArray<Widget*> no_scroll_ancestors;
  NavigationBest best;
  // By gap alone Later would win with 12 - 10 = 2, ahead of Near with 10 and Far with 140. A
  // candidate found inside a scroll container replaces the best so far and ends the level, so Near
  // is displaced and Later is not considered.
  SearchNavigation(root, nullptr, start, start, best, SelectDistanceFunction(1, 0, false), clip,
                   no_scroll_ancestors, 0);
  EXPECT_EQ(best.widget, far);

  // Without a candidate inside, the search goes on to the later siblings.
  far->SetVisible(false);
  // The search updates best in place, so a fresh one keeps the first result out of the second
  // search.
  best = NavigationBest{};
  SearchNavigation(root, nullptr, start, start, best, SelectDistanceFunction(1, 0, false), clip,
                   no_scroll_ancestors, 0);
  EXPECT_STREQ(best.widget->GetName(), "Later");
  EXPECT_NE(best.widget, near);
  EXPECT_EQ(WorkspaceWidget::CollectScrollAncestors(far).Count(), 1u);
  EXPECT_EQ(WorkspaceWidget::CollectScrollAncestors(far)[0], scroll);
}

TEST_F(WorkspaceNavigationTest, FirstFocusableSkipsHiddenAndDisabledBranches) {
  Box* hidden = Add("Hidden", {0, 0, 10, 10}, true);
  hidden->SetVisible(false);
  Box* group = Add("Group", {0, 0, 10, 10}, false);
  Box* off = Add("Off", {0, 0, 10, 10}, true, group);
  off->SetEnabled(false);
  Box* on = Add("On", {0, 0, 10, 10}, true, group);
  // The walk begins at Hidden, moves to its sibling Group, enters it although Group takes no focus
  // itself, and passes over Off.
  EXPECT_EQ(FindFirstFocusable(workspace_->GetFirstChild()), on);
  on->SetFlags(WidgetFlags::NOFOCUS);
  EXPECT_EQ(FindFirstFocusable(workspace_->GetFirstChild()), nullptr);
}

}  // namespace
}  // namespace tsr
