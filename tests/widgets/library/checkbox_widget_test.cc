/*
 * Drives a check box through its setters, a click and a load from a container, and checks its
 * state, its caption and the events it raises. The fixture registers the class, has the manager
 * create the box before each test and keeps it alive through a counted reference. A test that
 * watches events adds the fixture's counter as a handler, and teardown takes it off again. Layout
 * requests are read from the workspace the box was created in.
 */
#include "widgets/library/checkbox_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// Counts the change events that reach it and the checked state each one saw.
class ChangeCounter : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (!event.IsA(WidgetEventChange::kClassHash)) return false;
    auto* box = ItemCast<CheckBoxWidget>(event.widget);
    // A failed cast is recorded as false, like a clear box, so the number of entries counts the
    // events even then.
    seen.push_back(box != nullptr && box->IsChecked());
    return true;
  }
  std::vector<bool> seen;
};

class CheckBoxWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_class_.RegisterVariables(nullptr, nullptr);
    // The manager finds the kind by its class hash, so the class has to be added before
    // CreateWidget asks for it.
    manager_.GetWidgetClasses()->AddClass(&box_class_);
    made_ = manager_.CreateWidget(CheckBoxWidget::kClassHash, workspace_.Get(), nullptr,
                                  WidgetFlags::VISIBLE, nullptr, 0);
    box_ = ItemCast<CheckBoxWidget>(made_.Get());
    ASSERT_NE(box_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when box_ is still null. The counter is
    // declared last and so destroyed first, before made_ lets go of the box, which must not keep a
    // handler that is gone.
    if (box_ != nullptr) box_->RemoveHandler(&counter_);
  }

  WidgetManager manager_;
  CheckBoxWidgetClass box_class_{"CheckBoxWidgetClass", nullptr};
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
  RefPtr<Widget> made_;
  // Borrowed from made_, which holds the reference.
  CheckBoxWidget* box_ = nullptr;
  ChangeCounter counter_;
};

TEST_F(CheckBoxWidgetTest, SetCheckedRaisesOneChangeEventPerChangeAndAClickToggles) {
  EXPECT_TRUE(box_->IsFocusableByDefault());
  box_->AddHandler(&counter_);
  box_->SetChecked(false);  // already clear
  box_->SetChecked(true);
  box_->SetChecked(true);
  box_->SetChecked(false);
  // Four calls give two events: the first false and the second true match the state already held.
  EXPECT_EQ(counter_.seen, (std::vector<bool>{true, false}));

  WidgetEventClick click(box_);
  EXPECT_TRUE(box_->DispatchEvent(click));
  EXPECT_TRUE(box_->IsChecked());
  EXPECT_EQ(counter_.seen.size(), 3u);
}

TEST_F(CheckBoxWidgetTest, SetTextTranslatesAndInvalidatesOnlyOnAChange) {
  // Settles the layout work left from creation, so that the count read next is a steady baseline
  // for the caption's own request.
  workspace_->ProcessLayoutQueue();
  const uint32_t queued = workspace_->GetLayoutQueue().Count();
  box_->SetText("Errors ##1");
  // A doubled # in the source text comes out as a single one.
  EXPECT_EQ(std::u16string(box_->GetText().sv()), u"Errors #1");
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
  box_->SetText("Errors ##1");
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
}

TEST_F(CheckBoxWidgetTest, LoadsItsStateAndCaptionAndNamesItsStatesAndParts) {
  RefPtr<BaseContainer> source = box_class_.CreateContainer(ResourceName());
  source->SetValueFromText(CheckBoxWidgetClass::checked_index, "1");
  source->SetValueFromText(CheckBoxWidgetClass::text_index, "Fatal");
  box_->AddHandler(&counter_);
  box_->LoadFromSource(source.Get());
  EXPECT_TRUE(box_->IsChecked());
  EXPECT_TRUE(counter_.seen.empty()) << "loading raises no change";
  EXPECT_EQ(std::u16string(box_->GetText().sv()), u"Fatal");
  EXPECT_EQ(box_class_.FindStateIndex("Disabled"), CheckBoxWidget::kDisabled);
  EXPECT_EQ(box_class_.FindStateIndex("Mark"), CheckBoxWidget::kMark);
  EXPECT_EQ(box_class_.FindPartIndex("Center"), 8u);
}

}  // namespace
}  // namespace tsr
