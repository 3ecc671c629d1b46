/*
 * Copies a widget's text as written or translates it through the installed manager; with no
 * manager, LocalizeText runs without a table, so "#id" stays as it is.
 */
#include "widgets/manager/translate_widget_text.h"

#include "widgets/core/widget.h"
#include "widgets/core/widget_flags.h"
#include "widgets/manager/localize_text.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {

void TranslateWidgetText(UnicodeString& out, const Widget& widget, const char* text) {
  if ((widget.GetFlags() & WidgetFlags::NO_LOCALIZATION) != 0) {
    out.AssignUtf8(text);
  } else if (WidgetManager* manager = GetWidgetManager()) {
    manager->TranslateN(out, text, nullptr, 0);
  } else {
    LocalizeText(out, text, nullptr, nullptr, 0);
  }
}

}  // namespace tsr
