#include "widgets/core/widget_weak_ref.h"

#include "widgets/core/widget.h"

namespace tsr {

Widget* WidgetWeakRef::Get() const {
  WeakPtrTracker* tracker = tracker_.Get();
  if (tracker == nullptr || tracker->target == nullptr) return nullptr;
  return static_cast<Widget*>(ManagedInstance::FromWeakBase(tracker->target));
}

void WidgetWeakRef::Set(Widget* widget) {
  WeakPtrTracker* tracker = widget != nullptr ? widget->GetWeakRef() : nullptr;
  if (tracker != tracker_.Get()) tracker_.Reset(tracker);
}

}  // namespace tsr
