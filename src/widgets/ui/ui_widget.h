#pragma once
// UIWidget: the base of the styled controls. To the widget it adds the style it draws with
// (one of its class's styles, or none) and the text style record its text is drawn with.
// Loaded from a layout, it takes the "style" of its source and can take the focus unless the
// source sets "no focus".
//
//   ui->SetStyleByName("Dark");   // the class's style of that name, any case
//   ui->SetTextBold(true);

#include <cstdint>

#include "widgets/core/widget.h"
#include "widgets/draw/font_properties.h"
#include "widgets/style/widget_style.h"

namespace tsr {

class StyledWidgetClass;

class UIWidget : public Widget {
  TSR_TYPED_ITEM(UIWidget, Widget);

 public:
  UIWidget() = default;
  // The text record goes first, then the style.
  ~UIWidget() override;

  // The common properties, then the style of the "style" index (none unless 0 <= index <
  // the class's style count), "no focus", and the manager's default font.
  void LoadFromSource(BaseContainer* source) override;
  // The style's name; "" without a style.
  const char* GetStyleName() const override;
  // Takes the manager's default font when the record has no font.
  void OnSetup() override;

  // A style without an image set counts as none. A change invalidates the layout; a style
  // that names a font gives the record the manager's font of that name.
  void SetStyle(WidgetStyle* style);
  // The style of the class that FindStyle gives for the name (none when there is none).
  void SetStyleByName(const char* name);
  // The class's first style, or none.
  void ApplyDefaultStyle();
  WidgetStyle* GetStyle() const { return style_.Get(); }

  FontProperties& GetFontProperties() { return text_; }
  const FontProperties& GetFontProperties() const { return text_; }

  // The text style record's fields, as scripts set and read them.
  void SetTextColor(uint32_t color) { text_.style.color = color; }
  void SetTextOutline(int32_t size, uint32_t color);
  void SetTextShadow(int32_t size, uint32_t color, float opacity, float offset_x, float offset_y);
  void SetTextItalic(bool italic);
  void SetTextBold(bool bold);
  bool GetTextItalic() const { return (text_.style.style_bits & kTextItalic) != 0; }
  bool GetTextBold() const { return (text_.style.style_bits & kTextBold) != 0; }

 private:
  // The widget's class as a styled class, or null.
  StyledWidgetClass* GetStyledClass() const;

  RefPtr<WidgetStyle> style_;
  FontProperties text_;
};

}  // namespace tsr
