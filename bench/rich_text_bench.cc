// Parsing and laying out a marked-up text: our rich-text widget (markup scan, segments, word
// metrics, one fitting pass and the final layout at one size) over the software font, against
// Pango parsing the same text's markup and laying it out with the same font, size and width.
// Both sides show the same characters in the same lines: a blank line, then a paragraph, nine
// times. The peer does more per character than ours: it shapes each run through HarfBuzz
// (kerning, ligatures, complex scripts), finds break opportunities by the Unicode line-breaking
// rules and bidirectional order, and takes the real bold and oblique faces from fontconfig. Ours
// sums unkerned advances of the one regular face (bold and italic are synthesised from it, at its
// widths) and breaks lines only at spaces, line feeds and paragraphs.

#include <pango/pangocairo.h>

#include <string>

#include <benchmark/benchmark.h>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/rich_text_widget.h"

namespace {

constexpr int kSize = 16;
// Not a width this text's sentences just fit on either side, where the two fonts' few pixels of
// difference would decide a line.
constexpr float kWidth = 500.0f;
constexpr int kParagraphs = 9;
constexpr int kSentences = 3;

// About 2,000 characters shown, in bold, italic, colour and another font. Pango writes colours
// and fonts as span attributes and has no paragraph tag: our paragraph starts on a new line after
// a blank one, which Pango is given as line feeds.
std::string Markup(bool ours) {
  std::string text;
  for (int paragraph = 0; paragraph < kParagraphs; ++paragraph) {
    text += ours ? "<p>" : (paragraph == 0 ? "\n" : "\n\n");
    for (int sentence = 0; sentence < kSentences; ++sentence) {
      text += sentence == 0 ? "" : " ";
      text += "Plain words <b>bold words</b> and <i>italic ones</i>, ";
      text += ours ? "<color name='red'>red</color> <font name='DejaVu Sans'>font</font>"
                   : "<span foreground='red'>red</span> <span font='DejaVu Sans'>font</span>";
      text += " and more words to wrap.";
    }
    text += ours ? "</p>" : "";
  }
  return text;
}

void BM_OurRichText(benchmark::State& state) {
  tsr::SoftwareRenderer renderer;
  tsr::SoftwareWidgetFont* font = tsr::SoftwareWidgetFont::CreateDefault(kSize, renderer);
  tsr::AddFontReference(font);
  {
    tsr::RefPtr<tsr::RichTextWidget> rich(new tsr::RichTextWidget());
    rich->GetFontProperties().SetFont(font);
    rich->SetFlags(tsr::WidgetFlags::NO_LOCALIZATION | tsr::WidgetFlags::WRAP_TEXT);
    rich->SetExactFontSize(kSize);
    rich->SetScreenRect({0.0f, 0.0f, kWidth, 100000.0f});
    rich->SetText(Markup(true).c_str());
    for (auto _ : state) {
      rich->RebuildSegments();
      benchmark::DoNotOptimize(rich->Relayout());
    }
    state.counters["lines"] = static_cast<double>(rich->GetLineCount());
  }
  tsr::ReleaseFontReference(font);
}
BENCHMARK(BM_OurRichText);

void BM_PangoRichText(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(description, kSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
  const std::string text = Markup(false);
  int lines = 0;
  for (auto _ : state) {
    PangoAttrList* attributes = nullptr;
    char* plain = nullptr;
    pango_parse_markup(text.c_str(), static_cast<int>(text.size()), 0, &attributes, &plain, nullptr,
                       nullptr);
    pango_layout_set_text(layout, plain, -1);
    pango_layout_set_attributes(layout, attributes);
    lines = pango_layout_get_line_count(layout);
    benchmark::DoNotOptimize(lines);
    pango_attr_list_unref(attributes);
    g_free(plain);
  }
  state.counters["lines"] = lines;
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoRichText);

}  // namespace

BENCHMARK_MAIN();
