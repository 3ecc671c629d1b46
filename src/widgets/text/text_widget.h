#pragma once
// TextWidget: a caption or label. Its text is a format with up to nine parameters, translated
// ("#id" lookup, "%1" to "%9" insertion) unless NO_LOCALIZATION is set; it is split into lines,
// optionally wrapped (WRAP_TEXT), and its font size shrinks from the desired toward the minimum
// size until it fits the widget's rectangle. CENTER, RALIGN and VCENTER place the lines.
//
//   RefPtr<TextWidget> caption = CreateTextWidget(*manager, button, nullptr, WidgetFlags::VISIBLE,
//                                                 nullptr, 0);
//   caption->SetText("#show_all");  // the current language's text
//   caption->SetExactFontSize(16);

#include <cstdint>
#include <vector>

#include "system/strings/unicode_string.h"
#include "widgets/core/widget.h"
#include "widgets/draw/font_properties.h"
#include "widgets/manager/localize_text.h"
#include "widgets/text/layout/line_size_cache.h"
#include "widgets/text/layout/text_line.h"

namespace tsr {

class WidgetManager;

class TextWidget : public Widget {
  TSR_TYPED_ITEM(TextWidget, Widget);

 public:
  static constexpr int32_t kDefaultFontSize = 24;
  static constexpr float kDefaultLineSpacing = 2.0f;
  // The translation refers to parameters as "%1" to "%9".
  static constexpr int32_t kMaxFormatParameters = 9;
  // Set while the rotation is not zero.
  static constexpr uint32_t kRotatedFlag = 0x20000000;

  TextWidget();

  // The common properties, then the text's; the font is the manager's default unless the
  // source's font properties name one that it has.
  void LoadFromSource(BaseContainer* source) override;
  // Takes the manager's default font when the widget has none.
  void OnSetup() override;
  // Rebuilds the shown text from the stored format (a language change) and lays out again.
  void RefreshText() override;
  // A non-finite angle or pivot is ignored.
  void SetRotation(float angle) override;
  float GetRotation() const override { return rotation_; }
  void SetPivot(Vector2 pivot) override;
  Vector2 GetPivot() const override { return pivot_; }
  // Bit 0 limits the width, bit 1 the height; the widget's own lines are not touched.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  void OnLayoutUpdated() override { BuildLines(); }

  // Stores the format and its parameters (a null-ended list, or null for none), shows the
  // translated result and returns the line count. The layout is invalidated only when the shown
  // text changed.
  virtual int32_t SetTextFormat(const char* text, const char* const* parameters);
  virtual int32_t SetText(const char* text);
  const UnicodeString& GetText() const { return text_; }
  // The stored format translated (or converted as written under NO_LOCALIZATION). With
  // `inserted`, what parameters insert is recorded there and kept as text (see
  // LocalizeTextMarkingParameters).
  void BuildDisplayText(UnicodeString& out, std::vector<TextSpan>* inserted = nullptr) const;

  // Splits, fits and wraps the lines to the widget's rectangle; run by the layout pass.
  void BuildLines();
  const TextLineArray& GetLines() const { return lines_; }
  // The current lines measured at the current font size.
  Vector2 GetTextSize() const;

  FontProperties& GetFontProperties() { return font_properties_; }
  const FontProperties& GetFontProperties() const { return font_properties_; }

  // Null takes the manager's default font; the layout is invalidated when the font changes.
  void SetFont(WidgetFont* font, const ResourceName& name);

  // The setters hold sizes to [0, kMaxFontSize] and keep minimum <= desired.
  void SetDesiredFontSize(int32_t size);
  void SetMinFontSize(int32_t size);
  void SetExactFontSize(int32_t size);
  int32_t GetDesiredFontSize() const { return desired_font_size_; }
  int32_t GetMinFontSize() const { return min_font_size_; }
  // The size the last layout chose.
  float GetCurrentFontSize() const { return current_font_size_; }

  // Non-finite values are refused (false) and the old value kept: they would pass every
  // comparison of the layout and leave its wrapping without progress.
  bool SetOffset(Vector2 offset);
  Vector2 GetOffset() const { return offset_; }
  bool SetLineSpacing(float spacing);

  // The text style the layout measures with, at the manager's current wrap mode.
  TextLayoutStyle GetLayoutStyle() const;

 protected:
  // Stores the format block; returns the number of parameters stored.
  int32_t StoreFormat(const char* text, const char* const* parameters);
  // Replaces the shown text when it differs and splits it into lines; true when it changed.
  bool ReplaceText(UnicodeString&& shown);
  // The shown text, for kinds that rewrite it in place; one that moves its units calls
  // SplitLines before the lines are read again. With `at` and `removed` naming the units about
  // to be replaced, the next layout measures again only the lines they touch; without, every
  // line.
  UnicodeString& MutableText(uint32_t at, uint32_t removed);
  UnicodeString& MutableText() { return MutableText(0, text_.Length()); }
  // The lines at the text's line feeds, unwrapped.
  void SplitLines();

 private:
  // The format as passed, then each parameter, each NUL-terminated.
  std::vector<char> format_;
  UnicodeString text_;
  TextLineArray lines_;
  // The lines are the text's, split and not wrapped since: the layout need not split again.
  bool lines_split_ = false;
  LineSizeCache line_sizes_;
  FontProperties font_properties_;
  Vector2 offset_{0.0f, 0.0f};
  float line_spacing_ = kDefaultLineSpacing;
  int32_t desired_font_size_ = kDefaultFontSize;
  int32_t min_font_size_ = kDefaultFontSize;
  float current_font_size_ = static_cast<float>(kDefaultFontSize);
  float rotation_ = 0.0f;
  Vector2 pivot_{0.5f, 0.5f};
};

// The colour text is drawn in: the font colour's channels times the draw colour's, with the
// draw colour's alpha.
uint32_t TintTextColour(uint32_t font_colour, const float (&context_colour)[4]);

// A text widget made as manager.CreateWidget makes one of the TextWidget kind; null when the
// made widget is not a text widget.
RefPtr<TextWidget> CreateTextWidget(WidgetManager& manager, Widget* parent, WidgetSlotPtr* slot,
                                    uint32_t flags, const WidgetColor* color, int32_t z_order);

}  // namespace tsr
