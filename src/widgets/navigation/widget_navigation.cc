/*
 * Supplies the geometry and tree walks for moving the focus in a direction. FindEscapeRoot yields
 * the widget to search under, SelectDistanceFunction yields a scoring function, and
 * SearchNavigation applies such a function down a subtree. A running search keeps its state in the
 * NavigationBest passed by reference through the recursion, where the lower score wins. Rules are
 * stored per widget in a record that exists only once one has been set.
 */
#include "widgets/navigation/widget_navigation.h"

#include <algorithm>
#include <cmath>

#include "widgets/core/widget.h"

namespace tsr {
namespace {

const WidgetNavigationEntry& DefaultEntry() {
  // Shared by all widgets without a record; being static, it keeps the references returned by
  // GetNavigation valid.
  static const WidgetNavigationEntry entry;
  return entry;
}

float Right(const WidgetRect& r) {
  return r.x + r.width;
}
float Bottom(const WidgetRect& r) {
  return r.y + r.height;
}

constexpr float kEps = kNavigationTolerance;

// The gap across the direction of travel when the two do not overlap there.
float VerticalGap(const WidgetRect& c, const WidgetRect& s) {
  // The tolerance shrinks the candidate, so flush edges count as apart: a bottom at 10 against a
  // top at 10 gives a gap of about 0.001, against a top at 30 about 20.001.
  if (Bottom(c) - kEps < s.y) return s.y - (Bottom(c) - kEps);
  if (c.y + kEps > Bottom(s)) return (c.y + kEps) - Bottom(s);
  return 0.0f;
}
float HorizontalGap(const WidgetRect& c, const WidgetRect& s) {
  if (Right(c) - kEps < s.x) return s.x - (Right(c) - kEps);
  if (c.x + kEps > Right(s)) return (c.x + kEps) - Right(s);
  return 0.0f;
}
bool OverlapsVertically(const WidgetRect& c, const WidgetRect& s) {
  // True exactly where VerticalGap gives 0, so the strict and lenient scores agree on what
  // overlaps.
  return Bottom(c) - kEps >= s.y && c.y + kEps <= Bottom(s);
}
bool OverlapsHorizontally(const WidgetRect& c, const WidgetRect& s) {
  return Right(c) - kEps >= s.x && c.x + kEps <= Right(s);
}

// With the start's right edge at 100, a candidate at x 120 scores about 20.001, one at 100 about
// 0.001, and one at 99 is rejected. An accepted score is never negative.
float StrictRight(const WidgetRect& c, const WidgetRect& s) {
  if (c.x + kEps < Right(s) || !OverlapsVertically(c, s)) return kNavigationNoScore;
  return c.x + kEps - Right(s);
}
float StrictLeft(const WidgetRect& c, const WidgetRect& s) {
  if (Right(c) - kEps > s.x || !OverlapsVertically(c, s)) return kNavigationNoScore;
  return s.x - Right(c) + kEps;
}
float StrictDown(const WidgetRect& c, const WidgetRect& s) {
  if (c.y + kEps < Bottom(s) || !OverlapsHorizontally(c, s)) return kNavigationNoScore;
  return c.y + kEps - Bottom(s);
}
float StrictUp(const WidgetRect& c, const WidgetRect& s) {
  if (Bottom(c) - kEps > s.y || !OverlapsHorizontally(c, s)) return kNavigationNoScore;
  return s.y - Bottom(c) + kEps;
}

// The absolute value lets candidates on the wrong side score too. With the start's right edge at
// 100, one at x 120 lying 30 below scores about 50, and one at x 40 in the same row about 60.
float LenientRight(const WidgetRect& c, const WidgetRect& s) {
  return std::fabs(c.x + kEps - Right(s)) + VerticalGap(c, s);
}
float LenientLeft(const WidgetRect& c, const WidgetRect& s) {
  return std::fabs(s.x - Right(c) + kEps) + VerticalGap(c, s);
}
float LenientDown(const WidgetRect& c, const WidgetRect& s) {
  return std::fabs(c.y + kEps - Bottom(s)) + HorizontalGap(c, s);
}
float LenientUp(const WidgetRect& c, const WidgetRect& s) {
  return std::fabs(s.y - Bottom(c) + kEps) + HorizontalGap(c, s);
}

// One lies entirely left, right, above or below the other; touching edges do not overlap.
bool RectsOverlap(const WidgetRect& a, const WidgetRect& b) {
  return a.x < Right(b) && b.x < Right(a) && a.y < Bottom(b) && b.y < Bottom(a);
}

bool IsCandidate(const Widget* widget) {
  return widget->IsFocusableByDefault() && (widget->GetFlags() & WidgetFlags::NOFOCUS) == 0;
}

}  // namespace

// ---- The widget's navigation record ----

int32_t NavigationIndexOf(int32_t dx, int32_t dy) {
  // dx is tested first, so a diagonal such as (1, -1) counts as right.
  if (dx > 0) return 1;
  if (dx < 0) return 0;
  return dy < 0 ? 2 : 3;
}

const WidgetNavigationEntry& Widget::GetNavigation(int32_t index) const {
  if (navigation_ == nullptr || index < 0 || index > 3) return DefaultEntry();
  return navigation_->entries[index];
}

void Widget::SetNavigation(int32_t index, int32_t rule, const char* target) {
  if (index < 0 || index > 3) return;
  if (navigation_ == nullptr) navigation_ = std::make_unique<WidgetNavigation>();
  navigation_->entries[index].rule = rule;
  navigation_->entries[index].target = target != nullptr ? target : "";
}

const WidgetNavigationEntry& Widget::GetNavigationRule(int32_t dx, int32_t dy) const {
  return GetNavigation(NavigationIndexOf(dx, dy));
}

WidgetRect Widget::GetVisibleRect() const {
  WidgetRect rect = GetChildClipRect();
  for (const Widget* ancestor = GetParent(); ancestor != nullptr;
       ancestor = ancestor->GetParent()) {
    if (ancestor->IsClippingChildren()) rect = IntersectRects(rect, ancestor->GetChildClipRect());
  }
  return rect;
}

WidgetRect GetVisibleRect(const Widget* widget) {
  return widget->GetVisibleRect();
}

// ---- Search pieces ----

Widget* FindEscapeRoot(Widget* widget, Widget* modal, int32_t dx, int32_t dy) {
  if (modal != nullptr && !widget->IsSelfOrAncestor(modal)) return modal;
  for (Widget* current = widget; current != nullptr; current = current->GetParent()) {
    // Tested before the rule, so a modal whose own rule is ESCAPE still ends the climb.
    if (current == modal) return modal;
    if (current->GetNavigationRule(dx, dy).rule !=
        static_cast<int32_t>(WidgetNavigationRuleType::ESCAPE)) {
      return current;
    }
  }
  return widget->GetWorkspace();
}

float DistanceToParentEdge(const Widget* widget, int32_t dx, int32_t dy) {
  const Widget* parent = widget->GetParent();
  if (parent == nullptr) return kNavigationNoScore;
  const WidgetRect& w = widget->GetScreenRect();
  const WidgetRect& p = parent->GetScreenRect();
  if (dx > 0) return Right(p) - Right(w);
  if (dx < 0) return w.x - p.x;
  if (dy > 0) return Bottom(p) - Bottom(w);
  if (dy < 0) return w.y - p.y;
  return 0.0f;
}

// Only the coordinate along the travel changes, so the search stays in the same row or column.
// Moving right in a container at x 0 and 800 wide, the start goes to x -800; a start 50 wide then
// scores a child at x 0 about 750 and one at x 200 about 950, so the leftmost wins.
WidgetRect WrapStartRect(const WidgetRect& c, const WidgetRect& r, int32_t dx, int32_t dy) {
  WidgetRect out = r;
  if (dx < 0) out.x = c.x + c.width;
  if (dx > 0) out.x = c.x - c.width;
  if (dy < 0) out.y = c.y + c.height;
  if (dy > 0) out.y = c.y - c.height;
  return out;
}

NavigationDistanceFunction SelectDistanceFunction(int32_t dx, int32_t dy, bool lenient) {
  if (dx > 0) return lenient ? LenientRight : StrictRight;
  if (dx < 0) return lenient ? LenientLeft : StrictLeft;
  if (dy > 0) return lenient ? LenientDown : StrictDown;
  return lenient ? LenientUp : StrictUp;
}

// Modes 1 and 3 score against `start_a`, modes 0 and 2 against `start_b`; modes 0 and 3 also cut
// the candidate to `clip`. Skipping a child with `continue` skips its whole subtree.
void SearchNavigation(Widget* root, const Widget* excluded, const WidgetRect& start_a,
                      const WidgetRect& start_b, NavigationBest& best,
                      NavigationDistanceFunction distance, const WidgetRect& clip,
                      const GenericArray<Widget*>& scroll_ancestors, int32_t mode) {
  for (Widget* child = root->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible() || !child->IsEnabled()) continue;
    if (child != excluded) {
      WidgetRect candidate = child->GetScreenRect();
      if (mode == 0 || mode == 3) {
        candidate = IntersectRects(candidate, clip);
        if (candidate.width <= 0.0f || candidate.height <= 0.0f) continue;
      }
      const WidgetRect& start = (mode == 1 || mode == 3) ? start_a : start_b;
      const float score = distance(candidate, start);
      // Strictly less, so on a tie the earlier widget stays, and a rejected candidate can never
      // win. A better-scoring child that cannot take the focus leaves `best` alone, but its
      // subtree is still searched.
      if (score < best.score) {
        if (IsCandidate(child)) best = {child, score};
      } else if (child->IsClippingChildren() && !RectsOverlap(candidate, start)) {
        // Nothing inside a clipping container that scores no better can be seen there.
        continue;
      }
    }

    int32_t child_mode = mode;
    const uint32_t count = scroll_ancestors.Count();
    // The nearest scroll ancestor switches to mode 1 and the farther ones to 2. Any other scroll
    // container gets 3 when met inside mode 1, else 0, so its content must be visible to count.
    // Other children inherit the mode.
    if (count > 0 && scroll_ancestors[0] == child) {
      child_mode = 1;
    } else if (std::find(scroll_ancestors.begin(), scroll_ancestors.end(), child) !=
               scroll_ancestors.end()) {
      child_mode = 2;
    } else if (child->IsScrollContainer()) {
      child_mode = mode == 1 ? 3 : 0;
    }

    WidgetRect child_clip = clip;
    // On entering the nearest scroll ancestor from another mode the clip is not narrowed, so
    // content scrolled out of its view stays reachable.
    if (child->IsClippingChildren() && (child_mode != 1 || mode == 1)) {
      child_clip = IntersectRects(clip, child->GetChildClipRect());
    }

    if (child->IsScrollContainer()) {
      // What lies inside a scroll container wins: it can be scrolled into view.
      NavigationBest inner{child, kNavigationNoScore};
      SearchNavigation(child, excluded, start_a, start_b, inner, distance, child_clip,
                       scroll_ancestors, child_mode);
      if (inner.widget != child) {
        best = inner;
        return;
      }
    } else {
      SearchNavigation(child, excluded, start_a, start_b, best, distance, child_clip,
                       scroll_ancestors, child_mode);
    }
  }
}

Widget* FindFirstFocusable(Widget* first) {
  for (Widget* widget = first; widget != nullptr; widget = widget->GetNextSibling()) {
    if (!widget->IsVisible() || !widget->IsEnabled()) continue;
    if (widget->CanFocus()) return widget;
    if (Widget* found = FindFirstFocusable(widget->GetFirstChild())) return found;
  }
  return nullptr;
}

bool IsWidgetInSubtree(const Widget* root, const Widget* widget) {
  return widget != nullptr && root != nullptr && widget->IsSelfOrAncestor(root);
}

}  // namespace tsr
