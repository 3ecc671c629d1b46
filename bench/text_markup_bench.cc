// Scanning marked-up text: our scanner, run by run with each run's folded style, against
// Pango's markup parser on the same text. The pathological case is a text of only "<", which
// must stay linear in its length.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pango/pango.h>

#include "widgets/text/rich_text_widget.h"

namespace {

class FoldingSink : public tsr::MarkupSink {
 public:
  void BuildRun(std::u16string_view text, const tsr::MarkupTagList& stack, bool closing) override {
    tsr::FoldTagStack(stack, style);
    units += text.size();
  }
  tsr::RichTextStyle style;
  size_t units = 0;
};

// About 2,000 characters of the markup both understand: bold, italic, colour, font.
std::string MarkupUtf8() {
  std::string text;
  while (text.size() < 2000) {
    text += "Plain words <b>bold words</b> and <i>italic ones</i>, ";
    text += "<span foreground='red'>red</span> <span font='DejaVu Sans'>font</span>\n";
  }
  return text;
}

std::u16string MarkupUtf16() {
  std::u16string text;
  while (text.size() < 2000) {
    text += u"Plain words <b>bold words</b> and <i>italic ones</i>, ";
    text += u"<color name='red'>red</color> <font name='DejaVu Sans'>font</font><br/>";
  }
  return text;
}

void BM_OurMarkup(benchmark::State& state) {
  const std::u16string text = MarkupUtf16();
  const std::vector<tsr::LiteralSpan> none;
  for (auto _ : state) {
    FoldingSink sink;
    tsr::RichTextWidget::ParseMarkup(nullptr, 0, nullptr, text, none, sink);
    benchmark::DoNotOptimize(sink.units);
  }
}
BENCHMARK(BM_OurMarkup);

void BM_PangoMarkup(benchmark::State& state) {
  const std::string text = MarkupUtf8();
  for (auto _ : state) {
    PangoAttrList* attributes = nullptr;
    char* plain = nullptr;
    pango_parse_markup(text.c_str(), static_cast<int>(text.size()), 0, &attributes, &plain, nullptr,
                       nullptr);
    benchmark::DoNotOptimize(plain);
    if (attributes != nullptr) pango_attr_list_unref(attributes);
    g_free(plain);
  }
}
BENCHMARK(BM_PangoMarkup);

void BM_OurOpeningBrackets(benchmark::State& state) {
  const std::u16string text(static_cast<size_t>(state.range(0)), u'<');
  const std::vector<tsr::LiteralSpan> none;
  for (auto _ : state) {
    FoldingSink sink;
    tsr::RichTextWidget::ParseMarkup(nullptr, 0, nullptr, text, none, sink);
    benchmark::DoNotOptimize(sink.units);
  }
}
BENCHMARK(BM_OurOpeningBrackets)->Arg(10000)->Arg(100000)->Arg(1000000);

// Pango refuses the text at its first bracket; its time is shown beside ours.
void BM_PangoOpeningBrackets(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), '<');
  for (auto _ : state) {
    GError* error = nullptr;
    char* plain = nullptr;
    pango_parse_markup(text.c_str(), static_cast<int>(text.size()), 0, nullptr, &plain, nullptr,
                       &error);
    benchmark::DoNotOptimize(plain);
    g_free(plain);
    if (error != nullptr) g_error_free(error);
  }
}
BENCHMARK(BM_PangoOpeningBrackets)->Arg(10000)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
