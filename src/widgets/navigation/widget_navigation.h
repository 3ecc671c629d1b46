#pragma once
// Directional focus navigation: the rules a widget carries per direction and the pieces the
// workspace's navigation search is built from (escape root, visible rectangle, edge distance,
// wrap start, the directional distance functions, the recursive search and the first focusable
// widget).
//
// Directions are (dx, dy) pairs of -1, 0 and 1; x grows to the right, y downwards.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "widgets/layout/layout_rect.h"

namespace tsr {

class Widget;

// Also the script enumeration of the same name.
enum class WidgetNavigationRuleType : int32_t { ESCAPE = 0, STOP = 1, WRAP = 2, EXPLICIT = 3 };

// The largest float: "no score yet" and "rejected".
inline constexpr float kNavigationNoScore = 3.4028235e38f;
// Edges within this distance count as touching.
inline constexpr float kNavigationTolerance = 0.001f;

// The index of a direction in a navigation record: right 1 for dx > 0, left 0 for dx < 0, up 2
// for dx = 0 and dy < 0, else down 3 (also for (0, 0)).
int32_t NavigationIndexOf(int32_t dx, int32_t dy);

// The first widget from `widget` up whose rule for the direction is not ESCAPE; the modal when
// the climb meets it or the widget lies outside it; the widget's workspace when the chain ends.
Widget* FindEscapeRoot(Widget* widget, Widget* modal, int32_t dx, int32_t dy);

// The widget's child clip rectangle narrowed by every clipping ancestor's.
WidgetRect GetVisibleRect(const Widget* widget);

// The gap between the widget's edge and its parent's in the direction; the largest float
// without a parent, 0 for (0, 0).
float DistanceToParentEdge(const Widget* widget, int32_t dx, int32_t dy);

// `rect` moved just outside the side of `container` opposite to the direction of travel.
WidgetRect WrapStartRect(const WidgetRect& container, const WidgetRect& rect, int32_t dx,
                         int32_t dy);

// Scores a candidate against a start rectangle; lower is better, kNavigationNoScore rejects.
using NavigationDistanceFunction = float (*)(const WidgetRect& candidate, const WidgetRect& start);

// The strict function (candidate beyond the start's edge and overlapping it across) or, with
// `lenient`, the one that never rejects and adds the sideways gap.
NavigationDistanceFunction SelectDistanceFunction(int32_t dx, int32_t dy, bool lenient);

// The best candidate so far of a search.
struct NavigationBest {
  Widget* widget = nullptr;
  float score = kNavigationNoScore;
};

// Scores the children of `root` (and their subtrees) against `start_a` or `start_b` by `mode`
// (0 to 3), keeping the best focusable one in `best`. `excluded` is not scored but its subtree
// is searched. `clip` bounds candidates in modes 0 and 3; `scroll_ancestors` are the focused
// widget's scroll containers, nearest first.
void SearchNavigation(Widget* root, const Widget* excluded, const WidgetRect& start_a,
                      const WidgetRect& start_b, NavigationBest& best,
                      NavigationDistanceFunction distance, const WidgetRect& clip,
                      const GenericArray<Widget*>& scroll_ancestors, int32_t mode);

// The first widget that can take the focus among `first`, its following siblings and their
// descendants, in pre-order over visible, enabled widgets; null when none.
Widget* FindFirstFocusable(Widget* first);

// True when `widget` is `root` or one of its descendants.
bool IsWidgetInSubtree(const Widget* root, const Widget* widget);

}  // namespace tsr
