#pragma once
// The columns of a list box: each has a translated title, a width as a fraction of the inner
// width and the rectangle the last draw gave it. The layout writes them as one text of titles
// and percentages separated by ';':
//
//   ParseListboxColumns("Name;30;Score;20;Rank", widget)   // widths 0.3, 0.2 and the rest, 0.5

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/widget_render.h"
#include "system/strings/unicode_string.h"

namespace tsr {

class Widget;

struct ListboxColumn {
  WidgetRect rect{0.0f, 0.0f, 0.0f, 0.0f};
  float width = 0.0f;
  UnicodeString title;
};

// Layouts name a handful of columns; a text asking for more keeps the first ones.
inline constexpr uint32_t kMaxListboxColumns = 64;

// Titles are translated for `widget`. Widths are percentages, negatives and non-numbers count
// as 0; a last title without a width takes what the others leave of 1.0. An empty text gives
// one column "column" of the whole width.
std::vector<ListboxColumn> ParseListboxColumns(std::string_view text, const Widget& widget);

}  // namespace tsr
