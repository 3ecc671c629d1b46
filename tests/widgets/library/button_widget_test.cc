/*
 * Checks that a button accepts one child, gives it a button slot, places it by that slot's
 * alignment and padding, and creates button styles with the requested parts.
 */
#include "widgets/library/button_widget.h"

#include <gtest/gtest.h>

#include "widgets/widget_test_kinds.h"

namespace tsr {
namespace {

TEST(ButtonWidgetTest, HoldsOneChildPlacedByItsSlotAndMakesButtonStyles) {
  ButtonWidgetClass kind("ButtonWidgetClass", nullptr);
  EXPECT_EQ(kind.GetMaxChildren(), 1);
  EXPECT_EQ(kind.FindStateIndex("Focus"), ButtonWidget::kFocus);
  EXPECT_EQ(kind.FindPartIndex("Center"), 8);
  RefPtr<WidgetStyle> style = kind.CreateStyle(5, 9, nullptr);
  ASSERT_NE(style.Get(), nullptr);
  EXPECT_TRUE(style->IsA(ButtonWidgetStyle::kClassHash));
  EXPECT_EQ(style->GetPartCount(), 9u);

  RefPtr<Widget> made(kind.CreateWidget());
  auto* button = ItemCast<ButtonWidget>(made.Get());
  ASSERT_NE(button, nullptr);
  button->SetScreenRect({0.0f, 0.0f, 100.0f, 40.0f});
  RefPtr<Widget> caption = test::MakeFrame("caption");
  caption->SetVisible(true);
  button->AddChild(caption.Get());
  ASSERT_NE(caption->GetSlot(), nullptr);
  EXPECT_EQ(caption->GetSlot()->GetTypeKey(), ButtonWidgetSlot::kClassHash);
  // The widget reports the room left, 1 - 1 = 0, whereas the class reports the total of 1.
  EXPECT_EQ(button->GetChildCapacity(), 0);

  // Centred by default; stretched with padding when the slot says so.
  button->ArrangeChildren();
  // The caption measures 32 by 32, so centring in 100 by 40 gives (100 - 32) / 2 = 34 and (40 -
  // 32) / 2 = 4.
  EXPECT_EQ(caption->GetScreenRect(), (WidgetRect{34.0f, 4.0f, 32.0f, 32.0f}));
  auto* slot = static_cast<ButtonWidgetSlot*>(caption->GetSlot());
  slot->SetHorizontalAlign(3);
  slot->SetVerticalAlign(3);
  slot->SetPadding(5.0f, 2.0f, 5.0f, 2.0f);
  // The slot setters are followed by a new arrange pass, which gives a width of 100 - 5 - 5 = 90
  // and a height of 40 - 2 - 2 = 36.
  button->ArrangeChildren();
  EXPECT_EQ(caption->GetScreenRect(), (WidgetRect{5.0f, 2.0f, 90.0f, 36.0f}));
  // Measuring adds the horizontal padding to the child's own width, 32 + 5 + 5 = 42, not to its
  // stretched width.
  const Vector2 size = button->Measure({0.0f, 0.0f}, 0);
  EXPECT_FLOAT_EQ(size.x, 42.0f);
}

}  // namespace
}  // namespace tsr
