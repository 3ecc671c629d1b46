/*
 * Checks where the horizontal and vertical box layouts put their children and what size they ask
 * for, using leaves of a fixed desired size. A test sets the layout's rectangle and the size mode
 * and weight of the slots, calls ArrangeChildren and reads the leaves' screen rectangles back.
 * Auto children get their own size along the layout's axis, and Fill children split the rest by
 * weight. The last tests load a fill origin and slot fields from containers made by the registered
 * classes.
 */
#include "widgets/library/layout/box_layout_widgets.h"

#include <gtest/gtest.h>

#include <vector>

#include "reflection/containers/base_container.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

struct SlotSetup {
  LayoutSizeMode mode;
  float weight;
};

// Three 50 x 20 leaves in a (0, 0, 300, 40) horizontal layout, slots stretched both ways.
struct RowFixture {
  explicit RowFixture(const std::vector<SlotSetup>& slots) {
    row->SetScreenRect({0.0f, 0.0f, 300.0f, 40.0f});
    for (const SlotSetup& setup : slots) {
      leaves.push_back(ui.Leaf(row.Get(), 50.0f, 20.0f));
      // The slot exists only once the leaf has been added to the row, so mode and weight are set
      // afterwards. The cast is not checked: the row has to give its children a LayoutSlot.
      auto* slot = ItemCast<LayoutSlot>(leaves.back()->GetSlot());
      slot->SetSizeMode(static_cast<int32_t>(setup.mode));
      slot->SetFillWeight(setup.weight);
    }
  }
  // Returns the rectangles in child order, not from left to right. It can be called again on the
  // same fixture; a child that takes no part then reports its earlier rectangle.
  std::vector<WidgetRect> Arrange(int32_t origin) {
    row->SetFillOrigin(origin);
    row->ArrangeChildren();
    std::vector<WidgetRect> rects;
    for (const auto& leaf : leaves) rects.push_back(leaf->GetScreenRect());
    return rects;
  }

  // Declared before the row, whose initialiser uses it, and therefore destroyed after the row and
  // the leaves.
  test::LibraryUi ui;
  RefPtr<HorizontalLayoutWidget> row = ui.Make<HorizontalLayoutWidget>();
  std::vector<RefPtr<test::FixedLeaf>> leaves;
};

constexpr SlotSetup kAuto{LayoutSizeMode::kAuto, 1.0f};
constexpr SlotSetup kFill1{LayoutSizeMode::kFill, 1.0f};
constexpr SlotSetup kFill3{LayoutSizeMode::kFill, 3.0f};

TEST(BoxLayoutTest, FillOriginsPlaceAutoAndWeightedFillChildren) {
  struct Case {
    int32_t origin;
    std::vector<WidgetRect> rects;
  };
  // The Auto child takes 50 of 300, which leaves 250 for the weights 1 and 3: 62.5 and 187.5.
  // Origin 2 packs from the right, so the first child starts at 300 - 50 = 250, the second at
  // 187.5 and the third at 0.
  const Case cases[] = {
      {0, {{0, 0, 50, 40}, {50, 0, 62.5f, 40}, {112.5f, 0, 187.5f, 40}}},
      {2, {{250, 0, 50, 40}, {187.5f, 0, 62.5f, 40}, {0, 0, 187.5f, 40}}},
      // Values outside the three act as Left.
      {7, {{0, 0, 50, 40}, {50, 0, 62.5f, 40}, {112.5f, 0, 187.5f, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    RowFixture f({kAuto, kFill1, kFill3});
    EXPECT_EQ(f.Arrange(c.origin), c.rects);
  }
}

TEST(BoxLayoutTest, CenterOriginCentresAutoChildrenAndPaddingCounts) {
  RowFixture f({kAuto, kAuto, kAuto});
  const std::vector<WidgetRect> centred = f.Arrange(1);
  // The three children fill 150 of 300; half of the spare 150 goes before the first, which puts it
  // at 75.
  EXPECT_FLOAT_EQ(centred[0].x, 75.0f);
  EXPECT_FLOAT_EQ(centred[1].x, 125.0f);
  EXPECT_FLOAT_EQ(centred[2].x, 175.0f);
  // A padded middle child widens its cell; an invisible one takes no part and keeps its place.
  ItemCast<LayoutSlot>(f.leaves[1]->GetSlot())->SetPadding(10.0f, 5.0f, 10.0f, 5.0f);
  f.leaves[2]->SetVisible(false);
  const std::vector<WidgetRect> padded = f.Arrange(0);
  EXPECT_EQ(padded[0], (WidgetRect{0, 0, 50, 40}));
  // The middle cell starts at 50, and the left padding of 10 moves the leaf to 60. Padding of 5
  // above and below cuts the stretched height from 40 to 30.
  EXPECT_EQ(padded[1], (WidgetRect{60, 5, 50, 30}));
  EXPECT_EQ(padded[2], centred[2]);
}

TEST(BoxLayoutTest, ZeroWeightsGiveNothingAndLimitedMeasuresStayWithinTheLimit) {
  RowFixture f({kAuto, {LayoutSizeMode::kFill, 0.0f}, {LayoutSizeMode::kFill, 0.0f}});
  const std::vector<WidgetRect> rects = f.Arrange(0);
  // The weights add up to zero, so there is no share to work out; both widths are 0 although 250
  // is left over.
  EXPECT_FLOAT_EQ(rects[1].width, 0.0f);
  EXPECT_FLOAT_EQ(rects[2].width, 0.0f);

  RowFixture fill({kAuto, kFill1, kFill3});
  // Unlimited: Fill children ask their size like Auto ones.
  EXPECT_TRUE(test::SizeIs(fill.row->Measure({0.0f, 0.0f}, 0), 150.0f, 20.0f));
  // Limited: never more than the limit once a Fill child is there...
  EXPECT_TRUE(test::SizeIs(fill.row->Measure({120.0f, 0.0f}, 1), 120.0f, 20.0f));
  // ...while Auto children alone may overflow it.
  RowFixture autos({kAuto, kAuto, kAuto});
  // Auto children are not shrunk to fit: 3 * 50 = 150, past the 120 offered.
  EXPECT_TRUE(test::SizeIs(autos.row->Measure({120.0f, 0.0f}, 1), 150.0f, 20.0f));
}

TEST(BoxLayoutTest, VerticalLayoutFillsFromTheBottomAndReadsItsOrigin) {
  test::LibraryUi ui;
  RefPtr<VerticalLayoutWidget> column = ui.Make<VerticalLayoutWidget>();
  column->SetScreenRect({0.0f, 0.0f, 40.0f, 300.0f});
  RefPtr<test::FixedLeaf> first = ui.Leaf(column.Get(), 20.0f, 50.0f);
  RefPtr<test::FixedLeaf> second = ui.Leaf(column.Get(), 20.0f, 50.0f);
  ItemCast<LayoutSlot>(second->GetSlot())->SetSizeMode(1);
  column->SetFillOrigin(2);
  column->ArrangeChildren();
  // Origin 2 fills from the bottom: the Auto child sits at 300 - 50 = 250, and the Fill child
  // takes the 250 above it.
  EXPECT_EQ(first->GetScreenRect(), (WidgetRect{0, 250, 40, 50}));
  EXPECT_EQ(second->GetScreenRect(), (WidgetRect{0, 0, 40, 250}));

  BaseClass* kind = ui.FindClass("VerticalLayoutWidgetClass");
  ASSERT_NE(kind, nullptr);
  RefPtr<BaseContainer> source = kind->CreateContainer(ResourceName());
  EXPECT_EQ(source->GetInt(VerticalLayoutWidgetClass::fill_origin_index), 0);  // "Top"
  source->SetValueFromText(VerticalLayoutWidgetClass::fill_origin_index, "1");
  column->LoadFromSource(source.Get());
  EXPECT_EQ(column->GetFillOrigin(), 1);
}

TEST(LayoutSlotTest, LoadsItsOwnFieldsOnlyFromItsOwnClass) {
  test::LibraryUi ui;
  BaseClass* layout_slot = ui.FindClass("LayoutSlot");
  BaseClass* overlay_slot = ui.FindClass("OverlayWidgetSlot");
  ASSERT_NE(layout_slot, nullptr);
  ASSERT_NE(overlay_slot, nullptr);
  RefPtr<BaseContainer> source = layout_slot->CreateContainer(ResourceName());
  // Stretched by default, as the layouts make their slots.
  EXPECT_EQ(source->GetInt(AlignableSlotClass::horizontal_align_index), 3);
  source->SetValueFromText(LayoutSlotClass::size_mode_index, "1");
  source->SetValueFromText(LayoutSlotClass::fill_weight_index, "2.5");
  LayoutSlot slot;
  slot.LoadFromSource(source.Get());
  EXPECT_EQ(slot.GetSizeMode(), 1);
  EXPECT_FLOAT_EQ(slot.GetFillWeight(), 2.5f);

  RefPtr<BaseContainer> other = overlay_slot->CreateContainer(ResourceName());
  other->SetValueFromText(AlignableSlotClass::vertical_align_index, "0");
  // The overlay's class has the alignments but not the size mode or the fill weight, so this load
  // changes only the alignments, and 1 and 2.5 stay from the load before.
  slot.LoadFromSource(other.Get());
  EXPECT_EQ(slot.GetVerticalAlign(), 0);
  EXPECT_EQ(slot.GetSizeMode(), 1);
  EXPECT_FLOAT_EQ(slot.GetFillWeight(), 2.5f);
  // The overlay's alignments keep the alignable default.
  EXPECT_EQ(other->GetInt(AlignableSlotClass::horizontal_align_index), 1);
}

}  // namespace
}  // namespace tsr
