#include "widgets/text/text_widget_tooltip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reflection/base_container.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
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
    tooltip_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&text_class_);
    manager_.AddRootWidget(workspace_.Get());
    workspace_->AddChild(owner_.Get());
  }
  void TearDown() override { manager_.RemoveRootWidget(workspace_.Get()); }

  WidgetManager manager_;
  TextWidgetClass text_class_{"TextWidgetClass", nullptr};
  TextWidgetTooltipClass tooltip_class_{"TextWidgetTooltip", nullptr};
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
  RefPtr<Widget> owner_ = test::MakeFrame("owner");
};

TEST_F(TextWidgetTooltipTest, TheClassMakesATooltipHoldingTheContainersText) {
  EXPECT_FALSE(tooltip_class_.IsAbstract());
  RefPtr<BaseContainer> source = tooltip_class_.CreateContainer(ResourceName());
  source->SetValueFromText(TextWidgetTooltipClass::text_index, "Close the window");
  std::unique_ptr<WidgetTooltip> made(CreateWidgetTooltip(source.Get()));
  auto* tooltip = dynamic_cast<TextWidgetTooltip*>(made.get());
  ASSERT_NE(tooltip, nullptr);
  EXPECT_STREQ(tooltip->GetText().c_str(), "Close the window");
  EXPECT_EQ(tooltip->GetTooltipWidget(), nullptr) << "made when first shown";
}

TEST_F(TextWidgetTooltipTest, ShowPlacesTheTextInsideTheWorkspaceAndHideHidesIt) {
  std::vector<std::string> calls;
  test::RecordingFont font(&calls, 10.0f);
  TextWidgetTooltip tooltip(&tooltip_class_, "abcdefghij");
  // The mouse sits near the right edge: the 10 character box (24 units at size 24) moves left.
  manager_.ReportMouse(1900, 100, WidgetMouseState{}, nullptr);
  tooltip.Show(owner_.Get(), nullptr);
  TextWidget* shown = tooltip.GetTooltipWidget();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::u16string(shown->GetText().sv()), u"abcdefghij");
  EXPECT_EQ(shown->GetParent(), workspace_.Get());
  EXPECT_TRUE(shown->IsVisible());
  EXPECT_EQ(workspace_->GetShownTooltip(), shown);

  // With a font the box is measured and kept inside the right edge (1920 at scale 1).
  shown->GetFontProperties().SetFont(&font);
  tooltip.Show(owner_.Get(), nullptr);
  auto* slot = static_cast<FrameWidgetSlot*>(shown->GetSlot());
  ASSERT_NE(slot, nullptr);
  EXPECT_NEAR(slot->GetPos().x, 1920.0f - 24.0f, 0.01f);
  EXPECT_FLOAT_EQ(slot->GetPos().y, 100.0f + TextWidgetTooltip::kCursorOffset);

  tooltip.Hide();
  EXPECT_FALSE(shown->IsVisible());
  EXPECT_EQ(workspace_->GetShownTooltip(), nullptr);
  shown->GetFontProperties().Release();
}

}  // namespace
}  // namespace tsr
