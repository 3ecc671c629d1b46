#pragma once
// TextWidget: a caption or label. Its text passes through the translation (LocalizeText) unless
// NO_LOCALIZATION is set; it is measured and drawn with the widget's font at its font size
// (reference units, scaled to pixels by the workspace's DPI scale). CENTER, VCENTER and RALIGN
// place the text inside the widget's rectangle.
//
//   RefPtr<TextWidget> caption = CreateTextWidget(*manager, button, nullptr, WidgetFlags::VISIBLE,
//                                                 nullptr, 0);
//   caption->SetText("#show_all");  // the current language's text
//   caption->SetExactFontSize(16.0f);

#include <cstdint>

#include "system/strings/unicode_string.h"
#include "widgets/ui/ui_widget.h"

namespace tsr {

class WidgetManager;

class TextWidget : public UIWidget {
  TSR_TYPED_ITEM(TextWidget, UIWidget);

 public:
  static constexpr float kDefaultFontSize = 20.0f;

  // The styled widget's properties, then "text" and "font size".
  void LoadFromSource(BaseContainer* source) override;
  // The text's size at the font size in reference units; (0, 0) without a font or text.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;

  // Translates and stores the text; the layout is invalidated only when the shown text changed.
  void SetText(const char* text);
  const UnicodeString& GetText() const { return text_; }

  // The minimum and the desired font size become `size`; the layout is invalidated when either
  // changed.
  void SetExactFontSize(float size);
  float GetFontSize() const { return font_size_; }
  float GetMinFontSize() const { return min_font_size_; }

 private:
  UnicodeString text_;
  float font_size_ = kDefaultFontSize;
  float min_font_size_ = kDefaultFontSize;
};

// A text widget made as manager.CreateWidget makes one of the TextWidget kind; null when the
// made widget is not a text widget.
RefPtr<TextWidget> CreateTextWidget(WidgetManager& manager, Widget* parent, WidgetSlotPtr* slot,
                                    uint32_t flags, const WidgetColor* color, int32_t z_order);

}  // namespace tsr
