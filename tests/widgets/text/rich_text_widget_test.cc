#include "widgets/text/rich_text_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/strings/string_tables.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/imageset/image_files.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// A manager that records the fonts it is asked for.
class FontRecordingManager : public WidgetManager {
 public:
  WidgetFont* GetFont(const ResourceName& name, int32_t size, uint32_t flag) override {
    asked.emplace_back(ResourceName::GetPath(name).c_str());
    return nullptr;
  }
  std::vector<std::string> asked;
};

// Rich texts with the fixed-advance font (12 wide, 24 high per unit at size 24) and no line
// spacing, in a 200 x 100 rectangle; "#greet" translates to "Hi <b>%1</b>".
class RichTextWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rich_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&rich_class_);
    runtime_class_.RegisterVariables(nullptr, nullptr);
    RefPtr<BaseContainer> runtime = runtime_class_.CreateContainer(ResourceName());
    runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::ids_index)
        ->Push(DynStringBase("greet"));
    runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::texts_index)
        ->Push(DynStringBase("Hi <b>%1</b>"));
    ASSERT_TRUE(manager_.GetLocalizationTable()->AddRuntimeTable(runtime.Get()));
  }

  RefPtr<RichTextWidget> MakeRich(uint32_t flags = 0, Widget* parent = nullptr) {
    RefPtr<Widget> made = manager_.CreateWidget(RichTextWidget::kClassHash,
                                                parent != nullptr ? parent : workspace_.Get(),
                                                nullptr, WidgetFlags::VISIBLE | flags, nullptr, 0);
    RefPtr<RichTextWidget> rich(ItemCast<RichTextWidget>(made.Get()));
    if (rich) {
      rich->GetFontProperties().SetFont(&font_);
      rich->SetLineSpacing(0.0f);
      rich->SetScreenRect({0.0f, 0.0f, 200.0f, 100.0f});
    }
    return rich;
  }

  static std::u32string Codes(const Segment& segment) {
    const UcsString& codes = *static_cast<const TextSegment&>(segment).text;
    return std::u32string(codes.begin(), codes.end());
  }

  test::FixedAdvanceFont font_;
  FontRecordingManager manager_;
  RichTextWidgetClass rich_class_{"RichTextWidgetClass", nullptr};
  StringTableRuntimeClass runtime_class_{"StringTableRuntime", nullptr};
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
};

TEST_F(RichTextWidgetTest, SetTextParsesAndLaysOutOnlyWhenTheShownTextChanges) {
  RefPtr<RichTextWidget> rich = MakeRich(WidgetFlags::NO_LOCALIZATION);
  ASSERT_NE(rich.Get(), nullptr);
  EXPECT_EQ(rich->SetText("one\ntwo"), 1);
  EXPECT_EQ(rich->GetLineCount(), 2u);
  const Segment* parsed = rich->GetParsedSegments()[0].get();
  EXPECT_EQ(rich->SetText("one\ntwo"), 1);
  EXPECT_EQ(rich->GetParsedSegments()[0].get(), parsed);  // not parsed again
  EXPECT_EQ(rich->SetText("<b>x</b>"), 0);
  EXPECT_EQ(rich->GetLineCount(), 1u);
  EXPECT_FLOAT_EQ(rich->GetLineWidth(0), 12.0f);
  EXPECT_FLOAT_EQ(rich->GetLineWidth(-1), 0.0f);
  EXPECT_FLOAT_EQ(rich->GetLineWidth(1), 0.0f);

  // An empty text has one empty line once laid out, and none before.
  RefPtr<RichTextWidget> empty = MakeRich(WidgetFlags::NO_LOCALIZATION);
  empty->SetScreenRect({0.0f, 0.0f, 0.0f, 0.0f});
  empty->SetText("");
  EXPECT_EQ(empty->GetLineCount(), 0u);
  empty->SetScreenRect({0.0f, 0.0f, 200.0f, 100.0f});
  empty->Relayout();
  EXPECT_EQ(empty->GetLineCount(), 1u);
  EXPECT_EQ(empty->Measure({100.0f, 100.0f}, 3).x, 0.0f);
}

TEST_F(RichTextWidgetTest, WhatParametersInsertIsShownAsTextAndOpensNothing) {
  RefPtr<RichTextWidget> rich = MakeRich();
  ASSERT_NE(rich.Get(), nullptr);
  const char* parameters[] = {"<font name='x'><color name='red'>y</color>", nullptr};
  rich->SetTextFormat("#greet", parameters);
  const SegmentList& segments = rich->GetParsedSegments();
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(Codes(*segments[0]), U"Hi ");
  EXPECT_EQ(Codes(*segments[1]), U"<font name='x'><color name='red'>y</color>");
  const auto& inserted = static_cast<const TextSegment&>(*segments[1]);
  EXPECT_EQ(inserted.font.style.style_bits & kTextBold, kTextBold);
  EXPECT_FALSE(inserted.colour_override);
  EXPECT_EQ(std::count(manager_.asked.begin(), manager_.asked.end(), "x"), 0);

  // A parameter's own "%1" and tags stay as written; the format's markup still counts.
  const char* percent[] = {"%1 <b>", nullptr};
  rich->SetTextFormat("<i>%1</i>", percent);
  ASSERT_EQ(rich->GetParsedSegments().size(), 1u);
  EXPECT_EQ(Codes(*rich->GetParsedSegments()[0]), U"%1 <b>");
  EXPECT_EQ(static_cast<const TextSegment&>(*rich->GetParsedSegments()[0]).font.style.style_bits,
            kTextItalic);
  // The same shown text from a format without parameters is markup again.
  const char* bold[] = {"<b>x</b>", nullptr};
  rich->SetTextFormat("%1", bold);
  EXPECT_EQ(Codes(*rich->GetParsedSegments()[0]), U"<b>x</b>");
  rich->SetTextFormat("<b>x</b>", nullptr);
  EXPECT_EQ(Codes(*rich->GetParsedSegments()[0]), U"x");
}

TEST_F(RichTextWidgetTest, ElideTextKeepsLinesUpToTheElidedOne) {
  RefPtr<RichTextWidget> rich = MakeRich(WidgetFlags::NO_LOCALIZATION);
  rich->SetScreenRect({0.0f, 0.0f, 100.0f, 100.0f});
  rich->SetText("abcdefgh\nij\nkl");
  rich->ElideText(0, 0.5f, "...");
  ASSERT_EQ(rich->GetLineCount(), 3u);
  const Segment& first = *rich->GetLayout().GetLine(0)[0];
  EXPECT_EQ(Codes(first), U"abcd...");
  EXPECT_TRUE(first.visible);
  EXPECT_FALSE(rich->GetLayout().GetLine(1)[0]->visible);
  EXPECT_FALSE(rich->GetLayout().GetLine(2)[0]->visible);
  // Eliding again starts from the parsed text: the suffix is not appended twice.
  rich->ElideText(0, 0.5f, "...");
  EXPECT_EQ(Codes(*rich->GetLayout().GetLine(0)[0]), U"abcd...");
  rich->ElideText(-1, 2.0f, "...");  // past the last line: everything shown, nothing cut
  EXPECT_TRUE(rich->GetLayout().GetLine(2)[0]->visible);
}

TEST_F(RichTextWidgetTest, DrawPlacesSegmentsInPixelsAndSkipsBreaks) {
  workspace_->SetPixelSize(3840, 2160);  // DPI scale 2
  RefPtr<RichTextWidget> rich = MakeRich(WidgetFlags::NO_LOCALIZATION);
  rich->SetScreenRect({10.0f, 20.0f, 400.0f, 200.0f});
  rich->SetText("ab <b>c</b><br/>d\n");
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  rich->Draw(&context);
  context.EndAndReleaseFont();
  // "ab " and "c" on line 0, "d" on line 1 (24 high, doubled); the closing line feed of "d"
  // and the break are not drawn.
  EXPECT_EQ(font_.drawn, (std::vector<std::string>{"10 20 3", "82 20 1", "10 68 1"}));
}

// Sets the widget's text again and lets it go while its text is being parsed.
class ReentrantHandler : public RichTextTagHandler {
 public:
  explicit ReentrantHandler(RefPtr<RichTextWidget>& held) : held_(held) {}
  void CreateTags(Widget*, const std::vector<std::u16string>&, MarkupTagList&) override {
    RefPtr<RichTextWidget> widget = std::move(held_);
    if (widget) widget->SetText("again <x>");
  }

 private:
  RefPtr<RichTextWidget>& held_;
};

TEST_F(RichTextWidgetTest, ATagHandlerMaySetTheTextAndReleaseTheWidgetWhileItParses) {
  // The handler holds the only reference.
  RefPtr<RichTextWidget> held(static_cast<RichTextWidget*>(rich_class_.CreateWidget()));
  held->GetFontProperties().SetFont(&font_);
  held->SetFlags(WidgetFlags::NO_LOCALIZATION);
  held->SetScreenRect({0.0f, 0.0f, 200.0f, 100.0f});
  RichTextWidget* widget = held.Get();
  ReentrantHandler handler(held);
  RichTextTagHandler* previous = SetRichTextTagHandler(&handler);
  EXPECT_EQ(widget->SetText("a <x> b"), 0);
  EXPECT_EQ(held.Get(), nullptr);
  SetRichTextTagHandler(previous);
}

// Rich texts with images of the "icons" image set ("wide" is 48 x 24).
class RichTextImageTest : public test::ImageFilesTest {
 protected:
  RefPtr<RichTextWidget> MakeRich() {
    RefPtr<Widget> made = manager_.CreateWidget(RichTextWidget::kClassHash, workspace_.Get(),
                                                nullptr, WidgetFlags::VISIBLE, nullptr, 0);
    RefPtr<RichTextWidget> rich(ItemCast<RichTextWidget>(made.Get()));
    rich->GetFontProperties().SetFont(&font_);
    rich->SetFlags(WidgetFlags::NO_LOCALIZATION);
    rich->SetLineSpacing(0.0f);
    rich->SetScreenRect({0.0f, 0.0f, 400.0f, 100.0f});
    return rich;
  }

  // The smallest x of the drawn vertices of a colour; -1 when none has it.
  static float LeftOf(const test::RecordingWidgetRenderer& renderer, uint32_t colour) {
    float left = -1.0f;
    for (const WidgetVertex& vertex : renderer.drawn) {
      if (vertex.color == colour && (left < 0.0f || vertex.x < left)) left = vertex.x;
    }
    return left;
  }

  test::FixedAdvanceFont font_;
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
};

TEST_F(RichTextImageTest, AnImageSitsInTheLineAtTheFontSizeWithTheWidgetsShadow) {
  RefPtr<RichTextWidget> rich = MakeRich();
  rich->SetText("a<image set='$tests:widgets/icons.imageset' name='wide'>alt</image>b");
  const RichTextLayout& layout = rich->GetLayout();
  ASSERT_EQ(layout.GetImageSegments().size(), 1u);
  const auto& image = static_cast<const ImageSegment&>(*layout.GetImageSegments()[0]);
  // 24 high at font size 24, so 48 wide; the text after it moves on by that, "alt" is not shown.
  EXPECT_FLOAT_EQ(image.x, 12.0f);
  EXPECT_FLOAT_EQ(image.width, 48.0f);
  EXPECT_FLOAT_EQ(image.height, 24.0f);
  ASSERT_EQ(layout.GetTextSegments().size(), 2u);
  EXPECT_FLOAT_EQ(layout.GetTextSegments()[1]->x, 60.0f);
  EXPECT_EQ(rich->GetLineCount(), 1u);

  // The tag gives no shadow: the widget's is drawn under the image, moved by its offset.
  rich->SetImageShadow({0, 0xFF000000u, 1.0f, 2.0f, 3.0f});
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  rich->Draw(&context);
  context.EndAndReleaseFont();
  EXPECT_FLOAT_EQ(LeftOf(renderer, 0xFF000000u), 14.0f);
  EXPECT_FLOAT_EQ(LeftOf(renderer, 0xFFFFFFFFu), 12.0f);

  // An unknown image or set shows nothing, and a tag's own shadow replaces the widget's.
  rich->SetText(
      "<image set='$tests:widgets/icons.imageset' name='none'/>"
      "<shadow mode='image' offset='5,0' color='255,0,0,255'><image "
      "set='$tests:widgets/icons.imageset' name='red'/></shadow>");
  ASSERT_EQ(layout.GetImageSegments().size(), 1u);
  test::RecordingWidgetRenderer own;
  context.renderer = &own;
  rich->Draw(&context);
  context.EndAndReleaseFont();
  EXPECT_FLOAT_EQ(LeftOf(own, 0xFFFF0000u), 5.0f);
}

}  // namespace
}  // namespace tsr
