#pragma once
// The title and description an edit box gives the on-screen keyboard: kept as passed (UTF-8) and
// translated with the widget manager's table, again when the language changes.
//
//   keyboard_.SetTitle("#enter_name");
//   keyboard_.Show(text, /*obfuscated=*/false);

#include <string>
#include <string_view>

#include "system/strings/unicode_string.h"

namespace tsr {

class VirtualKeyboardTexts {
 public:
  void SetTitle(const char* text);
  void SetDescription(const char* text);
  // Translates both again from what was passed.
  void Refresh();
  // Opens the input device manager's on-screen keyboard on `text`, when there is one.
  void Show(std::u16string_view text, bool obfuscated) const;

  const UnicodeString& title() const { return title_; }
  const UnicodeString& description() const { return description_; }

 private:
  std::string title_source_;
  std::string description_source_;
  UnicodeString title_;
  UnicodeString description_;
};

}  // namespace tsr
