#include "widgets/text/edit/multiline_edit_box_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/input_manager.h"
#include "widgets/core/widget_weak_ref.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr uint32_t Key(InputKey key) {
  return static_cast<uint32_t>(key);
}
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The bounding boxes (x0 y0 x1 y1) of the drawn vertices of one colour, `per_shape` at a time.
std::vector<std::string> Boxes(const std::vector<WidgetVertex>& drawn, uint32_t colour,
                               size_t per_shape) {
  std::vector<WidgetVertex> picked;
  std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(picked),
               [&](const WidgetVertex& v) { return v.color == colour; });
  std::vector<std::string> out;
  if (per_shape == 0) return out;  // nothing of that colour was drawn
  for (size_t i = 0; i + per_shape <= picked.size(); i += per_shape) {
    float x0 = picked[i].x, y0 = picked[i].y, x1 = x0, y1 = y0;
    for (size_t k = i; k < i + per_shape; ++k) {
      x0 = std::min(x0, picked[k].x);
      y0 = std::min(y0, picked[k].y);
      x1 = std::max(x1, picked[k].x);
      y1 = std::max(y1, picked[k].y);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %g %g", x0, y0, x1, y1);
    out.emplace_back(text);
  }
  return out;
}

// A box with the fixed-advance font (12 wide, 24 high per unit at size 24) and no line spacing,
// so lines lie 24 apart, in a 200 x 200 rectangle at the origin.
class MultilineEditBoxWidgetTest : public ::testing::Test {
 protected:
  MultilineEditBoxWidgetTest() {
    box_->GetFontProperties().SetFont(&font_);
    box_->SetLineSpacing(0.0f);
    box_->SetScreenRect({0.0f, 0.0f, 200.0f, 200.0f});
  }

  // The lines drawn ("x y length"), the selection boxes and the caret's box.
  struct Drawn {
    std::vector<std::string> lines;
    std::vector<std::string> selection;
    std::vector<std::string> caret;
  };
  Drawn Draw() {
    manager_.NotifyTextInput();  // the caret shows
    font_.drawn.clear();
    test::RecordingWidgetRenderer renderer;
    WidgetDrawContext context;
    context.renderer = &renderer;
    context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
    for (float& channel : context.colour) channel = 1.0f;
    box_->Draw(&context);
    context.EndAndReleaseFont();
    return {font_.drawn, Boxes(renderer.drawn, MultilineEditBoxWidget::kSelectionColour, 6),
            Boxes(renderer.drawn, kWhite,
                  std::count_if(renderer.drawn.begin(), renderer.drawn.end(),
                                [](const WidgetVertex& v) { return v.color == kWhite; }))};
  }

  test::FixedAdvanceFont font_;
  WidgetManager manager_;
  RefPtr<MultilineEditBoxWidget> box_{new MultilineEditBoxWidget()};
};

TEST_F(MultilineEditBoxWidgetTest, ASelectionIsDrawnOverEachNonEmptyLineItCrosses) {
  box_->SetText("abc\n\nwxyz");
  box_->ActivateWriteMode();
  box_->OnKeyDown(Key(InputKey::kHome), kKeyModifierCtrl);
  box_->OnKeyDown(Key(InputKey::kRight), 0);
  box_->OnKeyDown(Key(InputKey::kDown), kKeyModifierShift);
  box_->OnKeyDown(Key(InputKey::kDown), kKeyModifierShift);
  box_->OnKeyDown(Key(InputKey::kRight), kKeyModifierShift);
  box_->OnKeyDown(Key(InputKey::kRight), kKeyModifierShift);
  ASSERT_EQ(box_->GetAnchor(), 1u);
  ASSERT_EQ(box_->GetCaret(), 7u);
  const Drawn drawn = Draw();
  EXPECT_EQ(drawn.lines, (std::vector<std::string>{"0 0 3", "0 48 4"}));
  // From column 1 to the first line's end; the empty line has none; the last line to column 2.
  EXPECT_EQ(drawn.selection, (std::vector<std::string>{"12 0 36 24", "0 48 24 72"}));
  EXPECT_EQ(drawn.caret, std::vector<std::string>{"23.5 48 24.5 72"});
}

TEST_F(MultilineEditBoxWidgetTest, AClippingBoxDrawsOnlyTheLinesItsOwnRectangleCrosses) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "ab\n";
  box_->SetText(text.c_str());
  // The parent's clip (the draw context's) reaches far below the 200-high box: lines 0 to 8
  // start inside the box, so they alone are drawn.
  box_->SetFlags(WidgetFlags::CLIPCHILDREN);
  ASSERT_TRUE(box_->IsClippingChildren());
  const Drawn clipped = Draw();
  ASSERT_EQ(clipped.lines.size(), 9u);
  EXPECT_EQ(clipped.lines.back(), "0 192 2");
  box_->ClearFlags(WidgetFlags::CLIPCHILDREN);
  ASSERT_FALSE(box_->IsClippingChildren());
  EXPECT_EQ(Draw().lines.size(), 20u);
}

TEST_F(MultilineEditBoxWidgetTest, ACaretAfterAFinalLineFeedSitsBelowTheLastLine) {
  struct Case {
    uint32_t flags;
    const char* caret;  // x0 y0 x1 y1 of the one-pixel line
  };
  const Case cases[] = {
      {0, "-0.5 24 0.5 48"},
      {WidgetFlags::CENTER, "99.5 24 100.5 48"},
      {WidgetFlags::RALIGN, "199.5 24 200.5 48"},
  };
  for (const Case& c : cases) {
    box_->ClearFlags(WidgetFlags::CENTER | WidgetFlags::RALIGN);
    box_->SetFlags(c.flags);
    box_->SetText(c.flags == 0 ? "ab\n" : "cd\n");
    box_->ActivateWriteMode();
    ASSERT_EQ(box_->CaretToLineColumn(box_->GetCaret()).line, 1u);
    EXPECT_EQ(Draw().caret, std::vector<std::string>{c.caret}) << c.flags;
  }
}

TEST_F(MultilineEditBoxWidgetTest, CaretMappingCountsOneSeparatorPerLine) {
  box_->SetText("ab\n\ncde");
  struct Case {
    uint32_t position;
    uint32_t line;
    uint32_t column;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{2, 0, 2}, Case{3, 1, 0}, Case{4, 2, 0}, Case{7, 2, 3}, Case{9, 3, 1}}) {
    const MultilineEditBoxWidget::LineColumn at = box_->CaretToLineColumn(c.position);
    EXPECT_EQ(at.line, c.line) << c.position;
    EXPECT_EQ(at.column, c.column) << c.position;
  }
  // A click in the middle of a unit puts the caret before it; 0 without a font.
  EXPECT_EQ(box_->CaretIndexAt(17.0f, 60.0f), 5u);
  EXPECT_EQ(box_->CaretIndexAt(19.0f, 60.0f), 5u);
  EXPECT_EQ(box_->CaretIndexAt(25.0f, 60.0f), 6u);
  box_->GetFontProperties().SetFont(nullptr);
  EXPECT_EQ(box_->CaretIndexAt(25.0f, 60.0f), 0u);
}

// The layout after each kind of edit (and after a resize), with lines wrapping at 16 units,
// matches the layout of the same text set anew: nothing of an earlier layout is left stale.
TEST_F(MultilineEditBoxWidgetTest, EditsLaidOutMatchTheSameTextLaidOutAnew) {
  float width = 200.0f;
  auto prepare = [&](MultilineEditBoxWidget& box) {
    box.GetFontProperties().SetFont(&font_);
    box.SetLineSpacing(0.0f);
    box.SetExactFontSize(24);
    box.SetFlags(WidgetFlags::WRAP_TEXT);
    box.SetScreenRect({0.0f, 0.0f, width, 200.0f});
  };
  auto lines_of = [](const MultilineEditBoxWidget& box) {
    std::vector<std::u16string> out;
    for (const TextLine& line : box.GetLines()) out.emplace_back(line.text, line.length);
    return out;
  };
  prepare(*box_);
  box_->SetText("short\nline two");
  box_->ActivateWriteMode();
  box_->OnKeyDown(Key(InputKey::kEnd), kKeyModifierCtrl);  // nothing selected
  box_->OnLayoutUpdated();
  const std::vector<std::function<void()>> edits = {
      [&] {
        for (int i = 0; i < 12; ++i) box_->OnChar('x');  // wraps the second line
      },
      [&] {
        width = 400.0f;  // unwrapped again, with no edit
        box_->SetScreenRect({0.0f, 0.0f, width, 200.0f});
      },
      [&] {
        width = 200.0f;
        box_->SetScreenRect({0.0f, 0.0f, width, 200.0f});
      },
      [&] {
        box_->OnKeyDown(Key(InputKey::kHome), kKeyModifierCtrl);
        box_->OnKeyDown(Key(InputKey::kRight), 0);
        box_->OnChar('\n');
      },
      [&] { box_->OnKeyDown(Key(InputKey::kBackspace), 0); },
      [&] { box_->OnKeyDown(Key(InputKey::kDelete), 0); },
      [&] {
        box_->OnKeyDown(Key(InputKey::kDown), kKeyModifierShift);
        box_->OnChar('y');  // replaces a selection across lines
      },
      [&] { box_->OnTextInput(u"pasted words"); },
      [&] { box_->OnClearText(); },
      [&] { box_->OnChar('z'); },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    edits[i]();
    box_->OnLayoutUpdated();
    RefPtr<MultilineEditBoxWidget> fresh(new MultilineEditBoxWidget());
    prepare(*fresh);
    const std::u16string_view text = box_->GetText().sv();
    fresh->SetText(std::string(text.begin(), text.end()).c_str());
    fresh->OnLayoutUpdated();
    EXPECT_EQ(lines_of(*box_), lines_of(*fresh)) << "edit " << i;
    EXPECT_EQ(box_->GetCurrentFontSize(), fresh->GetCurrentFontSize()) << "edit " << i;
  }
  EXPECT_EQ(box_->GetText().sv(), u"z");
}

// Takes the box that raised a change out of its parent, which held its last reference.
class RemovingHandler : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventChange::kClassHash) && event.widget->GetParent() != nullptr) {
      event.widget->GetParent()->RemoveChild(event.widget);
    }
    return false;
  }
};

TEST(MultilineEditBoxReleaseTest, SettingTheTextOutlivesAChangeHandlerThatTakesTheBoxAway) {
  WidgetManager manager;  // events are dispatched through it
  for (const bool format : {false, true}) {
    RefPtr<WorkspaceWidget> parent(new WorkspaceWidget());
    RemovingHandler remover;
    MultilineEditBoxWidget* box = nullptr;
    {
      RefPtr<MultilineEditBoxWidget> made(new MultilineEditBoxWidget());
      parent->AddChild(made.Get());
      made->AddHandler(&remover);
      box = made.Get();
    }
    const WidgetWeakRef watch(box);
    const int32_t lines = format ? box->SetTextFormat("a\nb\nc", nullptr) : box->SetText("a\nb");
    EXPECT_EQ(lines, format ? 3 : 2) << format;
    EXPECT_EQ(watch.Get(), nullptr) << "released once the call was over";
  }
}

}  // namespace
}  // namespace tsr
