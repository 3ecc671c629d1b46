// The slot, tooltip and frame classes as the widget module's start-up walk
// makes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/reflection/declaration_dump.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_class.h"
#include "widgets/frame/frame_widget_slot.h"

namespace tsr {
namespace {

// Compares one text dump of four classes with a stored fixture, so a change to any dumped
// declaration needs the fixture changed with it.
TEST(SlotDeclarationsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  test::ModuleWalk walk("WidgetManager");
  const std::string expected = test::ReadFixture("widgets/slot_classes.txt");
  // An empty expectation would match an empty dump, so it stops the test first.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(
      test::DumpClasses(walk, {"WidgetSlot", "AlignableSlot", "FrameWidgetSlot", "WidgetTooltip"}),
      expected);
}

TEST(SlotDeclarationsTest, FrameClassAnswersForItsKind) {
  test::ModuleWalk walk("WidgetManager");
  auto* frame_class = ItemCast<FrameWidgetClass>(walk.registry().FindByName("FrameWidgetClass"));
  ASSERT_NE(frame_class, nullptr);
  EXPECT_EQ(walk.OrderOf("FrameWidgetClass"), 3u);
  EXPECT_STREQ(frame_class->GetCategory(), "Layout");
  EXPECT_STREQ(frame_class->GetWidgetTypeName(), "FrameWidget");
  EXPECT_EQ(frame_class->GetWidgetTypeId(), FrameWidget::kClassHash);
  EXPECT_EQ(frame_class->GetSlotTypeId(), FrameWidgetSlot::kClassHash);
  // The largest signed 32-bit value, in effect no limit on children.
  EXPECT_EQ(frame_class->GetMaxChildren(), 2147483647);
  // The common widget properties and nothing of its own.
  EXPECT_EQ(frame_class->GetVariableCount(), WidgetClass::kCommonPropertyCount);

  // The descriptor acts as the factory: the widget it makes must point back to that same
  // descriptor and report the same slot type and capacity.
  RefPtr<Widget> frame(frame_class->CreateWidget());
  ASSERT_NE(ItemCast<FrameWidget>(frame.Get()), nullptr);
  EXPECT_EQ(frame->GetWidgetClass(), frame_class);
  EXPECT_EQ(frame->GetChildCapacity(), 2147483647);
  EXPECT_EQ(frame->GetChildSlotTypeId(), FrameWidgetSlot::kClassHash);
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

// Walks the global registrator list and keeps the wanted names in the order met. Comparing whole
// vectors catches a missing class, a second registration and a changed order alike.
TEST(SlotDeclarationsTest, RegistratorsKeepTheStartUpSequence) {
  // Ascending order; among equal orders the one constructed later comes first.
  const std::vector<std::string> kExpected = {
      "WidgetSlotClass",    "WidgetMouseCursorClass", "WidgetClass",     "AlignableSlotClass",
      "WidgetTooltipClass", "FrameWidgetSlotClass",   "FrameWidgetClass"};
  std::vector<std::string> found;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    // CreateClass hands over a new descriptor, freed at the end of each turn; a registrator may
    // also return null and is then passed over.
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    if (descriptor == nullptr) continue;
    const std::string name = descriptor->GetClassName().c_str();
    // Other classes linked into the test binary are ignored, so adding one does not disturb the
    // expected sequence.
    for (const std::string& wanted : kExpected) {
      if (name == wanted) found.push_back(name);
    }
  }
  EXPECT_EQ(found, kExpected);
}

}  // namespace
}  // namespace tsr
