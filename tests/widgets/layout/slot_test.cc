/*
 * Checks how layout slots take their values from reflection containers and how a frame slot keeps
 * its offsets consistent. The fixture fills two slot class descriptors, the tests create
 * containers from them, set values as text, and load those into slots. A slot ignores a container
 * of the other class, while one of its own class replaces its values, with class defaults where
 * nothing is set. The last test needs no containers and drives a frame slot directly through its
 * setters and constructors.
 */
#include <gtest/gtest.h>

#include <string>

#include "reflection/containers/base_container.h"
#include "support/script/script_test_tools.h"
#include "system/resources/resource_name.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/frame/frame_widget_slot_class.h"
#include "widgets/slots/alignable_slot.h"
#include "widgets/slots/widget_slot_class.h"

namespace tsr {
namespace {

// The two slot classes filled as the start-up walk fills them.
class SlotClassesTest : public testing::Test {
 protected:
  // The containers are created from these descriptors, so the variables are registered before a
  // test body runs. gtest builds the fixture anew for each test, so no values carry over.
  SlotClassesTest() {
    frame_class_.RegisterVariables(nullptr, nullptr);
    alignable_class_.RegisterVariables(nullptr, nullptr);
  }

  FrameWidgetSlotClass frame_class_{"FrameWidgetSlot", nullptr};
  AlignableSlotClass alignable_class_{"AlignableSlot", nullptr};
};

// Loads from three sources in turn into the same slot, each step relying on the state the previous
// one left: a foreign container, an empty one, then one with an ancestor.
TEST_F(SlotClassesTest, AlignableSlotLoadsOnlyFromItsOwnClass) {
  AlignableSlot slot;
  EXPECT_EQ(slot.GetHorizontalAlign(), 1);
  EXPECT_EQ(slot.GetVerticalAlign(), 1);
  EXPECT_TRUE(slot.IsSizeToContent());

  RefPtr<BaseContainer> frame_source = frame_class_.CreateContainer(ResourceName());
  // Alignment 0 differs from the default of 1, so a load that wrongly applied defaults would show.
  slot.SetHorizontalAlign(0);
  slot.SetPadding(1, 2, 3, 4);
  slot.LoadFromSource(frame_source.Get());
  EXPECT_EQ(slot.GetHorizontalAlign(), 0);
  EXPECT_EQ(slot.GetPadding().bottom, 4);

  // Without values the class defaults apply.
  RefPtr<BaseContainer> empty = alignable_class_.CreateContainer(ResourceName());
  // An empty container of the right class is not ignored: it overwrites the alignment and padding
  // set above.
  slot.LoadFromSource(empty.Get());
  EXPECT_EQ(slot.GetHorizontalAlign(), 1);
  EXPECT_EQ(slot.GetVerticalAlign(), 1);
  EXPECT_EQ(slot.GetPadding().left, 0);
  EXPECT_EQ(slot.GetPadding().bottom, 0);

  // Values the source does not set come from its ancestor; alignments keep
  // their low 8 bits.
  RefPtr<BaseContainer> ancestor = alignable_class_.CreateContainer(ResourceName());
  ancestor->SetValueFromText(AlignableSlotClass::padding_index, "1 2 3 4");
  RefPtr<BaseContainer> source = alignable_class_.CreateContainer(ResourceName());
  SetAncestor(source.Get(), ancestor.Get());
  // 259 is 256 + 3, so the low byte kept is 3.
  source->SetValueFromText(AlignableSlotClass::horizontal_align_index, "259");
  source->SetValueFromText(AlignableSlotClass::vertical_align_index, "2");
  slot.LoadFromSource(source.Get());
  EXPECT_EQ(slot.GetHorizontalAlign(), 3);
  EXPECT_EQ(slot.GetVerticalAlign(), 2);
  // Only the ancestor sets the padding, as left, top, right, bottom, so left is 1 and right is 3.
  EXPECT_EQ(slot.GetPadding().left, 1);
  EXPECT_EQ(slot.GetPadding().right, 3);
}

// The anchor text holds the minimum x and y, then the maximum x and y. Only the left offset is
// set, so the other three come from the class defaults: 0, -100 and -30.
TEST_F(SlotClassesTest, FrameSlotLoadsTheValuesTheLayoutPassReads) {
  RefPtr<BaseContainer> source = frame_class_.CreateContainer(ResourceName());
  source->SetValueFromText(FrameWidgetSlotClass::anchor_index, "0.5 0.25 1 0.75");
  source->SetValueFromText(FrameWidgetSlotClass::offset_left_index, "10");
  source->SetValueFromText(FrameWidgetSlotClass::alignment_index, "0.5 1");
  source->SetValueFromText(FrameWidgetSlotClass::size_to_content_index, "1");
  // Editor helpers only: the slot ignores them.
  source->SetValueFromText(FrameWidgetSlotClass::position_x_index, "77");
  source->SetValueFromText(FrameWidgetSlotClass::size_x_index, "77");

  FrameWidgetSlot slot;
  slot.LoadFromSource(source.Get());
  EXPECT_EQ(slot.GetAnchorMin().x, 0.5f);
  EXPECT_EQ(slot.GetAnchorMin().y, 0.25f);
  EXPECT_EQ(slot.GetAnchorMax().x, 1.0f);
  EXPECT_EQ(slot.GetAnchorMax().y, 0.75f);
  const float* offsets = slot.GetOffsetsRef();
  EXPECT_EQ(offsets[0], 10);
  EXPECT_EQ(offsets[1], 0);
  EXPECT_EQ(offsets[2], -100);
  EXPECT_EQ(offsets[3], -30);
  EXPECT_EQ(slot.GetAlignment().x, 0.5f);
  EXPECT_EQ(slot.GetAlignment().y, 1.0f);
  EXPECT_TRUE(slot.IsSizeToContent());

  // An alignable slot container leaves a frame slot as it is.
  RefPtr<BaseContainer> other = alignable_class_.CreateContainer(ResourceName());
  slot.LoadFromSource(other.Get());
  EXPECT_EQ(slot.GetOffsetsRef()[0], 10);
}

// With the anchors at one point, the right and bottom offsets store the negated sum of position
// and size. A new slot is 100 by 30, so moving it to 20, 30 gives -(20 + 100) = -120 and -(30 +
// 30) = -60. Each setter must therefore rewrite these offsets to leave the other quantity
// unchanged.
TEST(FrameWidgetSlotTest, PositionAndSizeKeepEachOther) {
  FrameWidgetSlot slot;
  slot.SetPos(20, 30);
  // This pointer is read again after SetSize, so it must refer to the slot's live offsets and not
  // to a snapshot.
  const float* offsets = slot.GetOffsetsRef();
  EXPECT_EQ(offsets[0], 20);
  EXPECT_EQ(offsets[1], 30);
  EXPECT_EQ(offsets[2], -120);
  EXPECT_EQ(offsets[3], -60);
  EXPECT_EQ(slot.GetSlotSize().x, 100);
  EXPECT_EQ(slot.GetSlotSize().y, 30);

  // The position stays, so the offsets become -(20 + 40) = -60 and -(30 + 50) = -80.
  slot.SetSize(40, 50);
  EXPECT_EQ(slot.GetPos().x, 20);
  EXPECT_EQ(offsets[2], -60);
  EXPECT_EQ(offsets[3], -80);
  slot.Move(5, -5);
  EXPECT_EQ(slot.GetPos().x, 25);
  EXPECT_EQ(slot.GetPos().y, 25);
  EXPECT_EQ(slot.GetSlotSize().x, 40);
  EXPECT_EQ(slot.GetSlotSize().y, 50);

  const FrameWidgetSlot from_rect(7, 8, 9, 10);
  EXPECT_EQ(from_rect.GetOffsetsRef()[2], -16);
  EXPECT_EQ(from_rect.GetOffsetsRef()[3], -18);
  // No child to measure: a content-sized box has no size.
  FrameWidgetSlot content(10, 20, 30, 40);
  content.SetSizeToContent(true);
  // The null child replaces the 30 by 40 given to the constructor with a zero size, while x
  // remains 10.
  const WidgetRect rect = content.ComputeRect(nullptr, WidgetRect{0, 0, 800, 600});
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.height, 0);

  // On the stretched axis the right offset is kept as given, 3, instead of being turned into a
  // negated sum.
  const FrameWidgetSlot stretched(FrameAnchorPreset::kStretchHorizontal, 1, 2, 3, 4);
  EXPECT_EQ(stretched.GetAnchorMax().x, 1.0f);
  EXPECT_EQ(stretched.GetAnchorMax().y, 0.0f);
  EXPECT_EQ(stretched.GetOffsetsRef()[2], 3);
}

}  // namespace
}  // namespace tsr
