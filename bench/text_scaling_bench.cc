// How the text layouts grow with their input, each at n and 4n over the software font: a
// rich-text paragraph of n words in one segment wrapped at one size, a click in an edit box of n
// units (the caret hit test), and the text fit (wrapping searched over the sizes) of n words.
// Times four times the input should take about four times as long (a little more where a search
// adds a logarithm); no peer is timed here.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/edit/edit_box_widget.h"
#include "widgets/text/layout/text_fit.h"
#include "widgets/text/rich_text_widget.h"

namespace {

constexpr int kSize = 16;
constexpr float kWidth = 600.0f;

std::string Words(int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; ++i) text += i % 3 == 0 ? "wrap " : "words ";
  return text;
}

// The widget font over the software renderer, for as long as a benchmark runs.
struct SoftwareFont {
  SoftwareFont() : font(tsr::SoftwareWidgetFont::CreateDefault(kSize, renderer)) {
    tsr::AddFontReference(font);
  }
  ~SoftwareFont() { tsr::ReleaseFontReference(font); }

  tsr::SoftwareRenderer renderer;
  tsr::SoftwareWidgetFont* font;
};

void BM_RichTextWrapOneSegment(benchmark::State& state) {
  SoftwareFont font;
  tsr::RefPtr<tsr::RichTextWidget> rich(new tsr::RichTextWidget());
  rich->GetFontProperties().SetFont(font.font);
  rich->SetFlags(tsr::WidgetFlags::NO_LOCALIZATION | tsr::WidgetFlags::WRAP_TEXT);
  rich->SetExactFontSize(kSize);
  rich->SetScreenRect({0.0f, 0.0f, kWidth, 1.0e9f});
  rich->SetText(Words(state.range(0)).c_str());
  int32_t lines = 0;
  for (auto _ : state) {
    lines = rich->Relayout();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines + 1);
}
BENCHMARK(BM_RichTextWrapOneSegment)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_EditBoxCaretIndexAt(benchmark::State& state) {
  SoftwareFont font;
  tsr::RefPtr<tsr::EditBoxWidget> box(new tsr::EditBoxWidget());
  box->GetFontProperties().SetFont(font.font);
  box->SetFontSize(kSize);
  box->SetScreenRect({0.0f, 0.0f, 1.0e9f, 40.0f});
  box->SetText(std::string(static_cast<size_t>(state.range(0)), 'w').c_str());
  // A click three quarters along the text.
  const float x = 0.75f * box->Measure({1.0e9f, 40.0f}, 0).x;
  uint32_t caret = 0;
  for (auto _ : state) {
    caret = box->CaretIndexAt(x);
    benchmark::DoNotOptimize(caret);
  }
  state.counters["caret"] = caret;
}
BENCHMARK(BM_EditBoxCaretIndexAt)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_TextFitAndWrap(benchmark::State& state) {
  SoftwareFont font;
  const std::string words = Words(state.range(0));
  const std::u16string text(words.begin(), words.end());
  const tsr::TextLine line{text.data(), static_cast<uint32_t>(text.size())};
  tsr::WidgetTextStyle text_style;
  tsr::TextLayoutStyle style;
  style.font = font.font;
  style.text_style = &text_style;
  style.min_size = 8;
  style.desired_size = 40;
  // Room for the text at about the middle size.
  const float height = static_cast<float>(state.range(0)) * 2.0f;
  float size = 0.0f;
  for (auto _ : state) {
    tsr::FittedTextLines lines;
    tsr::FitAndWrap(style, &line, 1, {kWidth, height}, &lines, nullptr);
    size = lines.font_size;
    // Not DoNotOptimize: on a float lvalue this benchmark library, under g++ -O3, hands back
    // garbage in it.
    benchmark::ClobberMemory();
  }
  state.counters["size"] = size;
}
BENCHMARK(BM_TextFitAndWrap)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
