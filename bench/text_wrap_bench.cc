// Wrapping and fitting a paragraph: our line layout over the software font against a Pango
// layout of the same DejaVu Sans file, kerning and hinting off on both sides. Fitting searches
// the whole sizes from 8 to 40 the same way on both sides, with one Pango layout per step.

#include <string>

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "widgets/text/layout/text_fit.h"
#include "widgets/text/layout/text_split.h"

namespace {

constexpr float kWidth = 600.0f;
constexpr float kHeight = 400.0f;
constexpr int kWrapSize = 16;
constexpr int kMinSize = 8;
constexpr int kMaxSize = 40;

std::string ParagraphUtf8() {
  const std::string words =
      "Captions and labels are translated, take parameters, wrap and shrink to fit. ";
  std::string text;
  while (text.size() + words.size() <= 2000) text += words;
  return text;
}

std::u16string ToUtf16(const std::string& ascii) {
  return {ascii.begin(), ascii.end()};
}

// Our side: the font and the paragraph split into its lines.
struct OurParagraph {
  OurParagraph() : font(tsr::SoftwareWidgetFont::CreateDefault(kWrapSize, renderer)) {
    tsr::AddFontReference(font);
    line = {text.data(), static_cast<uint32_t>(text.size())};
    style.font = font;
    style.text_style = &text_style;
    style.min_size = kMinSize;
    style.desired_size = kMaxSize;
  }
  ~OurParagraph() { tsr::ReleaseFontReference(font); }

  tsr::SoftwareRenderer renderer;
  tsr::SoftwareWidgetFont* font;
  std::u16string text = ToUtf16(ParagraphUtf8());
  tsr::TextLine line{};
  tsr::WidgetTextStyle text_style;
  tsr::TextLayoutStyle style;
};

// Pango's side: a layout of the paragraph with the same font options.
struct PangoParagraph {
  PangoParagraph() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cr = cairo_create(surface);
    layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_layout_context_changed(layout);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0"));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
    const std::string text = ParagraphUtf8();
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  }
  ~PangoParagraph() {
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void SetSize(int size) {
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
  }

  cairo_surface_t* surface;
  cairo_t* cr;
  PangoLayout* layout;
};

void BM_OurWrap(benchmark::State& state) {
  OurParagraph paragraph;
  tsr::FittedTextLines lines;
  for (auto _ : state) {
    const tsr::BreakUnitTable units(&paragraph.line, 1, tsr::kWordWrap);
    tsr::WrapLinesAtSize(paragraph.style, kWidth, kWrapSize, units, &lines);
    benchmark::DoNotOptimize(lines.lines.Count());
  }
  state.counters["lines"] = static_cast<double>(lines.lines.Count());
}
BENCHMARK(BM_OurWrap);

void BM_PangoWrap(benchmark::State& state) {
  PangoParagraph paragraph;
  paragraph.SetSize(kWrapSize);
  int lines = 0;
  for (auto _ : state) {
    // A changed context drops the layout's lines, as a new text or width would.
    pango_layout_context_changed(paragraph.layout);
    lines = pango_layout_get_line_count(paragraph.layout);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_PangoWrap);

void BM_OurFit(benchmark::State& state) {
  OurParagraph paragraph;
  float size = 0.0f;
  for (auto _ : state) {
    // A new result each time, as the text widget's layout pass makes one.
    tsr::FittedTextLines lines;
    tsr::FitAndWrap(paragraph.style, &paragraph.line, 1, {kWidth, kHeight}, &lines, nullptr);
    size = lines.font_size;
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_OurFit);

void BM_PangoFit(benchmark::State& state) {
  PangoParagraph paragraph;
  int chosen = kMinSize;
  for (auto _ : state) {
    paragraph.SetSize(kMinSize);
    pango_layout_get_line_count(paragraph.layout);
    chosen = kMinSize;
    int low = kMinSize;
    int high = kMaxSize;
    while (low <= high) {
      const int mid = low + (high - low) / 2;
      paragraph.SetSize(mid);
      PangoRectangle logical;
      pango_layout_get_pixel_extents(paragraph.layout, nullptr, &logical);
      if (logical.width > kWidth || logical.height > kHeight) {
        high = mid - 1;
        continue;
      }
      chosen = mid;
      low = mid + 1;
    }
    benchmark::DoNotOptimize(chosen);
  }
  state.counters["size"] = chosen;
}
BENCHMARK(BM_PangoFit);

}  // namespace

BENCHMARK_MAIN();
