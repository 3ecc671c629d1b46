#pragma once
// What the list box tests share: a text list box of a given size on a LibraryUi workspace, and
// a handler that records the selection and scroll events it sees.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/library_ui.h"
#include "widgets/library/lists/text_listbox_widget.h"

namespace tsr::test {

// Row, column, old row, old column.
using Selection = std::array<int32_t, 4>;

class ListEvents : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventItemSelected::kClassHash)) {
      const auto& e = static_cast<WidgetEventItemSelected&>(event);
      selections.push_back({e.row, e.column, e.oldRow, e.oldColumn});
    } else if (event.IsA(WidgetEventSliderChange::kClassHash)) {
      slider_values.push_back(static_cast<WidgetEventSliderChange&>(event).value);
    }
    return false;
  }
  std::vector<Selection> selections;
  std::vector<float> slider_values;
};

// A list box of the kind at (0, 0) of that size under `parent`, laid out.
template <class Kind>
RefPtr<Kind> MakeList(WidgetManager& manager, Widget* parent, float width, float height) {
  WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, width, height));
  RefPtr<Widget> made =
      manager.CreateWidget(Kind::kClassHash, parent, &slot, WidgetFlags::VISIBLE, nullptr, 0);
  RefPtr<Kind> list(ItemCast<Kind>(made.Get()));
  if (list) list->Update();
  return list;
}

inline RefPtr<TextListboxWidget> MakeTextList(WidgetManager& manager, Widget* parent, float width,
                                              float height) {
  return MakeList<TextListboxWidget>(manager, parent, width, height);
}

}  // namespace tsr::test
