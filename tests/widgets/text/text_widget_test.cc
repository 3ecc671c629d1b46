#include "widgets/text/text_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/strings/string_tables.h"
#include "reflection/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget_class.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// A manager that knows the text widget class and translates "#greet" to "Hello", with a
// workspace to queue layout passes in.
class TextWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&text_class_);
    runtime_class_.RegisterVariables(nullptr, nullptr);
    RefPtr<BaseContainer> runtime = runtime_class_.CreateContainer(ResourceName());
    runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::ids_index)
        ->Push(DynStringBase("greet"));
    runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::texts_index)
        ->Push(DynStringBase("Hello"));
    ASSERT_TRUE(manager_.GetLocalizationTable()->AddRuntimeTable(runtime.Get()));
  }

  RefPtr<TextWidget> MakeText() {
    return CreateTextWidget(manager_, workspace_.Get(), nullptr, WidgetFlags::VISIBLE, nullptr, 0);
  }

  static std::u16string Shown(const TextWidget& text) {
    return std::u16string(text.GetText().sv());
  }

  WidgetManager manager_;
  TextWidgetClass text_class_{"TextWidgetClass", nullptr};
  StringTableRuntimeClass runtime_class_{"StringTableRuntime", nullptr};
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
};

TEST_F(TextWidgetTest, SetTextTranslatesAndInvalidatesOnlyWhenTheShownTextChanges) {
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  workspace_->ProcessLayoutQueue();
  const uint32_t queued = workspace_->GetLayoutQueue().Count();

  text->SetText("#greet");
  EXPECT_EQ(Shown(*text), u"Hello");
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
  text->SetText("#greet");
  text->SetText("Hello");  // another source text, the same shown text
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
  text->SetText("a ## b");
  EXPECT_EQ(Shown(*text), u"a # b");
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 2);

  text->SetFlags(WidgetFlags::NO_LOCALIZATION);
  text->SetText("#greet");
  EXPECT_EQ(Shown(*text), u"#greet");
}

TEST_F(TextWidgetTest, SetExactFontSizeSetsBothSizesAndInvalidatesOnAChange) {
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  workspace_->ProcessLayoutQueue();
  const uint32_t queued = workspace_->GetLayoutQueue().Count();
  text->SetExactFontSize(TextWidget::kDefaultFontSize);
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued);
  text->SetExactFontSize(16.0f);
  EXPECT_FLOAT_EQ(text->GetFontSize(), 16.0f);
  EXPECT_FLOAT_EQ(text->GetMinFontSize(), 16.0f);
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
}

TEST_F(TextWidgetTest, MeasuresAndDrawsWithItsFontAtTheDpiScaledSize) {
  std::vector<std::string> calls;
  test::RecordingFont font(&calls, 10.0f);  // measures length x scale by scale
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  text->GetFontProperties().SetFont(&font);
  text->SetText("abcd");
  text->SetExactFontSize(20.0f);
  const Vector2 size = text->Measure({0.0f, 0.0f}, 0);
  EXPECT_FLOAT_EQ(size.x, 8.0f);  // 4 characters at scale 20 / 10
  EXPECT_FLOAT_EQ(size.y, 2.0f);

  workspace_->SetPixelSize(3840, 2160);  // DPI scale 2
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  text->Draw(&context);
  context.EndAndReleaseFont();
  const std::vector<std::string> expected = {"BeginText 2", "DrawTextWide 4 4", "EndText"};
  EXPECT_EQ(calls, expected);
  text->GetFontProperties().Release();
}

TEST_F(TextWidgetTest, CreateTextWidgetMakesATextWidgetUnderTheParent) {
  RefPtr<TextWidget> made = MakeText();
  ASSERT_NE(made.Get(), nullptr);
  EXPECT_EQ(made->GetParent(), workspace_.Get());
  EXPECT_EQ(made->GetWidgetClass(), &text_class_);
  EXPECT_TRUE(made->IsVisible());
}

// A class that claims the text kind but makes frames.
class Impostor : public test::TestFrameClass {
 public:
  using TestFrameClass::TestFrameClass;
  uint32_t GetWidgetTypeId() const override { return TextWidget::kClassHash; }
};

TEST(CreateTextWidgetTest, AnythingButATextWidgetGivesNothing) {
  WidgetManager manager;
  EXPECT_EQ(CreateTextWidget(manager, nullptr, nullptr, 0, nullptr, 0).Get(), nullptr);
  Impostor claims("TextWidgetClass", nullptr);
  manager.GetWidgetClasses()->AddClass(&claims);
  EXPECT_EQ(CreateTextWidget(manager, nullptr, nullptr, 0, nullptr, 0).Get(), nullptr);
}

}  // namespace
}  // namespace tsr
