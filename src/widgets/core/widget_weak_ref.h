#pragma once
// WidgetWeakRef: a weak reference to a widget, a counted reference to the widget's weak-pointer
// tracker. It reads null once the widget is destroyed.

#include "script/instances/weak_ptr.h"
#include "system/core/ref_count.h"

namespace tsr {

class Widget;

class WidgetWeakRef {
 public:
  WidgetWeakRef() = default;
  explicit WidgetWeakRef(Widget* widget) { Set(widget); }

  // The widget, or null when none is held or it was destroyed (defined in widget.h).
  inline Widget* Get() const;
  // Holds `widget`'s tracker (made when the widget has none yet); null holds nothing.
  void Set(Widget* widget);
  void Reset() { tracker_.Release(); }
  WeakPtrTracker* GetTracker() const { return tracker_.Get(); }
  // Takes another reference's tracker over (no count changes on the widget).
  void SetTracker(WeakPtrTracker* tracker) { tracker_.Reset(tracker); }

 private:
  RefPtr<WeakPtrTracker> tracker_;
};

}  // namespace tsr
