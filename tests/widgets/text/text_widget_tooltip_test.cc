/*
 * Checks a text tooltip from its creation out of a container's values through showing, placing and
 * hiding it. The fixture puts an owner frame into a workspace that is a root of the manager; Show
 * takes that owner, and the tests then ask the workspace which tooltip it holds. Sizes come from a
 * fixed advance font, so the expected positions can be worked out by hand.
 */
#include "widgets/text/text_widget_tooltip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/layout/panel_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_class.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

class TextWidgetTooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text_class_.RegisterVariables(nullptr, nullptr);
    panel_class_.RegisterVariables(nullptr, nullptr);
    tooltip_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&text_class_);
    manager_.GetWidgetClasses()->AddClass(&panel_class_);
    manager_.AddRootWidget(workspace_.Get());
    workspace_->AddChild(owner_.Get());
  }
  void TearDown() override { manager_.RemoveRootWidget(workspace_.Get()); }

  // Before the widgets, which hold references to it until the workspace goes.
  test::FixedAdvanceFont font_;
  // Members are destroyed in reverse order, so the owner and the workspace go first, then the
  // class descriptors, then this manager.
  WidgetManager manager_;
  TextWidgetClass text_class_{"TextWidgetClass", nullptr};
  PanelWidgetClass panel_class_{"PanelWidgetClass", nullptr};
  TextWidgetTooltipClass tooltip_class_{"TextWidgetTooltip", nullptr};
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
  RefPtr<Widget> owner_ = test::MakeFrame("owner");
};

TEST_F(TextWidgetTooltipTest, TheTooltipKeepsItsOwnCopyOfTheText) {
  EXPECT_FALSE(tooltip_class_.IsAbstract());
  RefPtr<BaseContainer> source = tooltip_class_.CreateContainer(ResourceName());
  source->SetValueFromText(TextWidgetTooltipClass::text_index, "Close the window");
  std::unique_ptr<WidgetTooltip> made(CreateWidgetTooltip(source.Get()));
  source.Reset();  // the configuration may go first
  auto* tooltip = dynamic_cast<TextWidgetTooltip*>(made.get());
  ASSERT_NE(tooltip, nullptr);
  EXPECT_STREQ(tooltip->GetText().c_str(), "Close the window");
  EXPECT_EQ(tooltip->GetTooltipWidget(), nullptr) << "made when first shown";
}

TEST_F(TextWidgetTooltipTest, ShowFillsThePanelAndKeepsItInsideTheWorkspace) {
  TextWidgetTooltip tooltip(&tooltip_class_, "abcdefghij");  // 120 x 24 at size 24
  // Near the bottom right corner (1920 x 1080 at scale 1) the box moves inside.
  manager_.ReportMouse(1900, 1070, WidgetMouseState{}, nullptr);
  // The first Show builds the panel and the text widget; before it there is no text widget to give
  // the test font to. The second Show below measures the text again with that font.
  tooltip.Show(owner_.Get(), nullptr);
  Widget* panel = tooltip.GetTooltipWidget();
  ASSERT_NE(panel, nullptr);
  EXPECT_STREQ(panel->GetName(), "Text tooltip panel");
  EXPECT_TRUE(panel->IsA(PanelWidget::kClassHash));
  EXPECT_EQ(workspace_->GetShownTooltip(), panel);
  TextWidget* text = tooltip.GetTextWidget();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->GetText().sv()), u"abcdefghij");
  text->GetFontProperties().SetFont(&font_);  // measured from here on
  tooltip.Show(owner_.Get(), nullptr);

  auto* text_slot = static_cast<FrameWidgetSlot*>(text->GetSlot());
  ASSERT_NE(text_slot, nullptr);
  const float* offsets = text_slot->GetOffsetsRef();
  // A margin of 2 surrounds the text. The last two offsets hold the negated far edges: -(2 + 120)
  // = -122 and -(2 + 24) = -26.
  EXPECT_FLOAT_EQ(offsets[0], 2.0f);
  EXPECT_FLOAT_EQ(offsets[1], 2.0f);
  EXPECT_FLOAT_EQ(offsets[2], -122.0f);
  EXPECT_FLOAT_EQ(offsets[3], -26.0f);
  auto* slot = static_cast<FrameWidgetSlot*>(panel->GetSlot());
  ASSERT_NE(slot, nullptr);
  // The panel is 120 + 2 * 2 = 124 wide and 24 + 2 * 2 = 28 high. From the mouse at x 1900 it
  // would end at 2024, past 1920, so it starts at 1796; in the same way y 1070 becomes 1052.
  EXPECT_FLOAT_EQ(slot->GetPos().x, 1920.0f - 124.0f);
  EXPECT_FLOAT_EQ(slot->GetPos().y, 1080.0f - 28.0f);

  tooltip.Hide();
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);
}

TEST_F(TextWidgetTooltipTest, ShowsNothingWithoutTextOrInAnotherTree) {
  RefPtr<Widget> frame = test::MakeFrame("not a panel");
  TextWidgetTooltip tooltip(&tooltip_class_, "text");
  // This frame is not a panel and has no parent, so it is not in the workspace's tree either.
  tooltip.ShowIn(workspace_.Get(), frame.Get(), {0.0f, 0.0f});
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);

  TextWidgetTooltip empty(&tooltip_class_, "");
  empty.Show(owner_.Get(), nullptr);
  // Empty text still gets its panel built; the panel is just not shown by the workspace.
  EXPECT_NE(empty.GetTooltipWidget(), nullptr);
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);
}

}  // namespace
}  // namespace tsr
