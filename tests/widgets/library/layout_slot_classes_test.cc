/*
 * Checks that four slot descriptors begin with the same three alignment variables at the same
 * indices. That shared layout is what lets a container made by one descriptor be loaded into a
 * slot of another kind, which the loop does for each descriptor with a button slot and an overlay
 * slot.
 */
#include "widgets/library/layout_slot_classes.h"

#include <gtest/gtest.h>

#include <memory>

#include "reflection/base_container.h"
#include "widgets/library/button_widget_slot.h"
#include "widgets/library/layout_slots.h"

namespace tsr {
namespace {

// Returns the base pointer so that different descriptors fit into one array.
template <class SlotClass>
std::unique_ptr<AlignableSlotClass> Make(const char* name) {
  return std::make_unique<SlotClass>(name, nullptr);
}

TEST(LayoutSlotClassesTest, EachStartsWithTheAlignableDeclarationsAndLoadsAlignableSlots) {
  std::unique_ptr<AlignableSlotClass> kinds[] = {
      Make<ButtonWidgetSlotClass>("ButtonWidgetSlot"),
      Make<OverlayWidgetSlotClass>("OverlayWidgetSlot"),
      Make<GridWidgetSlotClass>("GridWidgetSlot"),
      Make<LayoutSlotClass>("LayoutSlot"),
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind->GetName());
    kind->RegisterVariables(nullptr, nullptr);
    ASSERT_EQ(kind->GetVariableCount(), 3u);
    EXPECT_STREQ(kind->GetVariable(0).name, "HorizontalAlign");
    EXPECT_STREQ(kind->GetVariable(1).name, "VerticalAlign");
    EXPECT_STREQ(kind->GetVariable(2).name, "Padding");

    RefPtr<BaseContainer> source = kind->CreateContainer(ResourceName());
    // 259 is 256 + 3 and loads as 3: the alignment keeps the low byte alone.
    source->SetValueFromText(AlignableSlotClass::horizontal_align_index, "259");
    source->SetValueFromText(AlignableSlotClass::padding_index, "1 2 3 4");
    ButtonWidgetSlot button;
    OverlayWidgetSlot overlay;
    AlignableSlot* slots[] = {&button, &overlay};
    for (AlignableSlot* slot : slots) {
      slot->LoadFromSource(source.Get());
      EXPECT_EQ(slot->GetHorizontalAlign(), 3);
      // Not set in the source, so this is the declared default.
      EXPECT_EQ(slot->GetVerticalAlign(), 1);
      EXPECT_FLOAT_EQ(slot->GetPadding().bottom, 4.0f);
    }
  }
  // Their own identities, sharing the alignable slot's.
  ButtonWidgetSlot button;
  EXPECT_TRUE(button.IsA(AlignableSlot::kClassHash));
  EXPECT_FALSE(button.IsA(OverlayWidgetSlot::kClassHash));
}

}  // namespace
}  // namespace tsr
