/*
 * Points a weak reference at a widget's tracker, leaving it alone when unchanged.
 */
#include "widgets/core/widget_weak_ref.h"

#include "widgets/core/widget.h"

namespace tsr {

void WidgetWeakRef::Set(Widget* widget) {
  WeakPtrTracker* tracker = widget != nullptr ? widget->GetWeakRef() : nullptr;
  if (tracker != tracker_.Get()) tracker_.Reset(tracker);
}

}  // namespace tsr
