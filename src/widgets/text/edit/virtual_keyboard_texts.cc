/*
 * Keeps each keyboard text twice, as passed and as translated. The setters store the source and
 * translate it at once, a refresh repeats the translation from the source, and showing the
 * keyboard passes on the translated pair.
 */
#include "widgets/text/edit/virtual_keyboard_texts.h"

#include "platform/input.h"
#include "widgets/manager/localize_text.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {
namespace {

void Translate(UnicodeString& out, const std::string& text) {
  if (WidgetManager* manager = GetWidgetManager()) {
    manager->TranslateN(out, text.c_str(), nullptr, 0);
  } else {
    // Without a widget manager the text still goes through LocalizeText.
    LocalizeText(out, text.c_str(), nullptr, nullptr, 0);
  }
}

}  // namespace

void VirtualKeyboardTexts::SetTitle(const char* text) {
  // Null is stored as an empty text.
  title_source_ = text != nullptr ? text : "";
  Translate(title_, title_source_);
}

void VirtualKeyboardTexts::SetDescription(const char* text) {
  description_source_ = text != nullptr ? text : "";
  Translate(description_, description_source_);
}

void VirtualKeyboardTexts::Refresh() {
  // Starting from the source matters: an already translated text no longer holds its key.
  Translate(title_, title_source_);
  Translate(description_, description_source_);
}

void VirtualKeyboardTexts::Show(std::u16string_view text, bool obfuscated) const {
  if (InputDeviceManager* devices = GetInputDeviceManager()) {
    devices->ShowVirtualKeyboard(std::u16string(title_.sv()), std::u16string(description_.sv()),
                                 std::u16string(text), obfuscated);
  }
}

}  // namespace tsr
