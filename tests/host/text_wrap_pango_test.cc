// The text layout over the host's font wraps a paragraph where Pango wraps the same text in the
// same font file, size and width (kerning and hinting off on both sides).

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "widgets/text/layout/text_fit.h"

namespace tsr {
namespace {

// Compares line starts, not pixels or drawn glyphs. PangoLineStarts lays the text out with Pango
// and returns the offset at which each line begins; the test wraps the same text with
// WrapLinesAtSize and turns each piece into an offset from the start of its buffer. The two lists
// compare directly because the text is plain ASCII, where a UTF-8 byte offset equals a UTF-16 unit
// offset. Both sides read this size, so they change together.
constexpr int kPangoFontSize = 18;

// The offset of each line's first character in Pango's layout.
std::vector<int> PangoLineStarts(const std::string& text, float width) {
  // Nothing is drawn here; the one-pixel surface only gives Pango a cairo context to measure with.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // Glyph advances stay fractional. Rounded ones would add up along a line and could move a break.
  pango_context_set_round_glyph_positions(context, FALSE);
  // The layout must be told that its context changed, or it may keep results from the old options.
  pango_layout_context_changed(layout);
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
  // An absolute size is in device units, not points, so no DPI scaling enters: 18 * 1024 = 18432.
  pango_font_description_set_absolute_size(description, kPangoFontSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  PangoAttrList* attributes = pango_attr_list_new();
  // The list takes ownership of the attribute, and the layout holds its own reference to the list.
  pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0"));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  std::vector<int> starts;
  // The lines belong to the layout, so their offsets are copied out before it is released.
  for (GSList* line = pango_layout_get_lines_readonly(layout); line != nullptr; line = line->next)
    starts.push_back(static_cast<PangoLayoutLine*>(line->data)->start_index);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return starts;
}

TEST(TextWrapPangoTest, AParagraphWrapsIntoPangosLines) {
  SoftwareRenderer renderer;
  SoftwareWidgetFont* font = SoftwareWidgetFont::CreateDefault(32.0f, renderer);
  ASSERT_NE(font, nullptr);
  AddFontReference(font);
  const std::string text =
      "Captions and labels are translated, take parameters, wrap, and shrink between a minimum "
      "and a desired size to fit. Tooltips show text in a panel at the mouse; rich texts carry "
      "inline markup, fitted, wrapped, aligned and elided.";
  const std::u16string wide(text.begin(), text.end());
  // Points into wide without copying it, so wide must outlive the pieces whose offsets are taken
  // below.
  const TextLine line{wide.data(), static_cast<uint32_t>(wide.size())};
  WidgetTextStyle text_style;
  TextLayoutStyle style;
  style.font = font;
  style.text_style = &text_style;
  for (float width : {150.0f, 233.0f, 410.0f}) {
    SCOPED_TRACE(width);
    FittedTextLines wrapped;
    const BreakUnitTable units(&line, 1, kWordWrap);
    WrapLinesAtSize(style, width, kPangoFontSize, units, &wrapped);
    std::vector<int> ours;
    for (const TextLine& piece : wrapped.lines)
      ours.push_back(static_cast<int>(piece.text - wide.data()));
    const std::vector<int> pango = PangoLineStarts(text, width);
    // Keeps the comparison from passing trivially: text on a single line would give {0} on both
    // sides.
    EXPECT_GT(pango.size(), 2u);
    EXPECT_EQ(ours, pango);
  }
  ReleaseFontReference(font);
}

}  // namespace
}  // namespace tsr
