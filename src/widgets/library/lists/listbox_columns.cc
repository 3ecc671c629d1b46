/*
 * Splits the text into columns, one title and width per loop pass, summing the widths so that a
 * final title without one can take the remainder.
 */
#include "widgets/library/lists/listbox_columns.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "widgets/manager/translate_widget_text.h"

namespace tsr {
namespace {

// A percentage as strtod reads it, as a fraction; 0 for what does not parse, overflows or is
// negative.
float WidthOf(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  // strtod leaves errno alone on success, so a stale ERANGE would reject a good number.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || errno == ERANGE || !(value > 0.0)) return 0.0f;
  return static_cast<float>(value) * 0.01f;
}

UnicodeString TitleOf(std::string_view text, const Widget& widget) {
  UnicodeString title;
  TranslateWidgetText(title, widget, std::string(text).c_str());
  return title;
}

}  // namespace

std::vector<ListboxColumn> ParseListboxColumns(std::string_view text, const Widget& widget) {
  std::vector<ListboxColumn> columns;
  float sum = 0.0f;
  size_t p = 0;
  while (p < text.size() && columns.size() < kMaxListboxColumns) {
    ListboxColumn& column = columns.emplace_back();
    const size_t title_end = text.find(';', p);
    if (title_end == std::string_view::npos) {
      column.title = TitleOf(text.substr(p), widget);
      // After widths 0.3 and 0.2 the last title gets 0.5; once the others reach 1.0 it keeps width
      // 0.
      if (sum < 1.0f) column.width = 1.0f - sum;
      break;
    }
    column.title = TitleOf(text.substr(p, title_end - p), widget);
    p = title_end + 1;
    const size_t width_end = text.find(';', p);
    if (width_end == std::string_view::npos) {
      column.width = WidthOf(text.substr(p));
      break;
    }
    column.width = WidthOf(text.substr(p, width_end - p));
    sum += column.width;
    // A ';' that ends the text puts p at its size, so "A;30;" gives one column and no empty
    // second.
    p = width_end + 1;
  }
  if (columns.empty()) {
    ListboxColumn& column = columns.emplace_back();
    column.title = u"column";
    column.width = 1.0f;
  }
  return columns;
}

}  // namespace tsr
