#pragma once
// The text a widget shows for what it was given: text and check box captions alike pass through
// the manager's translation, unless the widget asks to show its text as written.
//
//   UnicodeString shown;
//   TranslateWidgetText(shown, *this, "#show_all");

#include "system/strings/unicode_string.h"

namespace tsr {

class Widget;

// The UTF-16 text a widget shows for `text`: translated unless `widget` has NO_LOCALIZATION (a
// null table without a widget manager).
void TranslateWidgetText(UnicodeString& out, const Widget& widget, const char* text);

}  // namespace tsr
