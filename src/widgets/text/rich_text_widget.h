#pragma once
// RichTextWidget: a text widget whose text carries inline markup (bold, italic, colour,
// outline, shadow, fonts, aligned paragraphs and headings, breaks, code points, images). The
// shown text is parsed into segments on every change and laid out on every layout pass: fitted
// between the minimum and desired font size, wrapped with WRAP_TEXT, aligned and elided. What
// translation parameters insert is text, never markup.
//
//   RefPtr<Widget> made = manager.CreateWidget(RichTextWidget::kClassHash, parent, nullptr,
//                                              WidgetFlags::VISIBLE, nullptr, 0);
//   ItemCast<RichTextWidget>(made.Get())->SetText("<h1>Title</h1>Body with <b>bold</b>");

#include <cstdint>
#include <string_view>
#include <vector>

#include "widgets/text/rich/markup_scanner.h"
#include "widgets/text/rich/rich_text_layout.h"
#include "widgets/text/text_widget.h"

namespace tsr {

class RichTextTagHandler;

class RichTextWidget : public TextWidget {
  TSR_TYPED_ITEM(RichTextWidget, TextWidget);

 public:
  RichTextWidget();
  ~RichTextWidget() override;

  // The text widget's properties, then the widget-wide image shadow.
  void LoadFromSource(BaseContainer* source) override;
  // Translates again, looks the font up again, parses and lays out (also when unchanged).
  void RefreshText() override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  void OnLayoutUpdated() override { Relayout(); }
  int32_t SetTextFormat(const char* text, const char* const* parameters) override;
  int32_t SetText(const char* text) override;

  // Shows the text when it differs from the shown one and returns the number of lines - 1.
  int32_t SetTextInternal(const char* text, const char* const* parameters);
  // Cuts a marked-up text into runs and tags. Each run is handed to the sink with the stack of
  // tags open for it; a closing tag closes the innermost open tag whatever its name. Malformed
  // markup never fails: a "<" without a later ">" is text, surplus closing tags close nothing.
  // `widget` and `widget_flags` are what the tags are made for (none in a bare parse); tag names
  // not built in go to `handler` when there is one. `literal` must be sorted and not overlap.
  static void ParseMarkup(Widget* widget, uint32_t widget_flags, RichTextTagHandler* handler,
                          std::u16string_view text, const std::vector<LiteralSpan>& literal,
                          MarkupSink& sink);
  // Parses the shown text into segments, not yet laid out.
  void RebuildSegments();
  // Lays the segments out in the widget's rectangle; the number of lines - 1.
  int32_t Relayout();
  void SetLinesVisibility(int32_t from, int32_t to, bool visible);
  // Lays out, keeps lines up to `line` visible and cuts that line at `fraction` of its room,
  // appending `suffix`.
  void ElideText(int32_t line, float fraction, const char* suffix);
  void ElideLine(int32_t line, float fraction, const char* suffix);

  uint32_t GetLineCount() const { return layout_.GetLineCount(); }
  // The summed widths of the line's segments; 0 for a line out of range.
  float GetLineWidth(int32_t line) const;
  float GetContentHeight() const { return layout_.GetContentHeight(); }
  const RichTextLayout& GetLayout() const { return layout_; }
  const SegmentList& GetParsedSegments() const { return parsed_; }

  // The "Image Shadow" properties: the shadow of images whose tag gives none.
  const MarkupShadow& GetImageShadow() const { return image_shadow_; }
  void SetImageShadow(const MarkupShadow& shadow) { image_shadow_ = shadow; }

 private:
  RichLayoutStyle GetRichLayoutStyle() const;
  // The widget's rectangle in widget units.
  Vector2 LayoutSize() const;
  float GetDpi();
  void DrawTextSegments(WidgetDrawContext* context);
  void DrawImageSegments(WidgetDrawContext* context);

  // Where parameters were inserted into the shown text.
  std::vector<TextSpan> inserted_;
  SegmentList parsed_;
  RichTextLayout layout_;
  MarkupShadow image_shadow_;
};

}  // namespace tsr
