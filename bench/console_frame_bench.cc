// One console frame with 255 visible log lines (the count over the ring, the lines in their
// level colours, the input line and the caret) through the draw context and the software
// fonts, while another thread keeps logging into the console, against pango-cairo laying out
// and drawing the same 255 lines, input line and caret into the same kind of surface with the
// same font, size and font options. Both sides take their lines out of the same ring under its
// lock, so the logging thread costs both the same.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "widgets/console/console_widget.h"
#include "widgets/draw/draw_context.h"

namespace tsr {
namespace {

constexpr float kTextSize = ConsoleWidget::kTextSize;
constexpr int kRow = static_cast<int>(kTextSize + 2.0f);
constexpr int kShown = ConsoleWidget::kLineCount - 1;
constexpr int kWidth = 900;
constexpr int kHeight = (kShown + 2) * kRow + 8;  // room for every line, the input and margin
constexpr uint32_t kLevels[] = {8, 16, 32, 4, 8, 2};

void FillConsole(ConsoleWidget& console, int first) {
  char text[96];
  for (int i = 0; i < kShown; ++i) {
    std::snprintf(text, sizeof text, "[%06d] resource load finished: worlds/level_%02d/chunk_%d",
                  first + i, (first + i) % 17, (first + i) * 7 % 1000);
    console.AddText(DynStringBase(text), kLevels[(first + i) % 6]);
  }
}

// A thread that logs into the console until it is told to stop.
class Logger {
 public:
  explicit Logger(ConsoleWidget& console)
      : thread_([this, &console] {
          char text[96];
          for (int i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
            std::snprintf(text, sizeof text, "[%06d] streaming: sector %d of %d ready", i, i % 4096,
                          4096);
            console.AddText(DynStringBase(text), kLevels[i % 6]);
            if ((i & 63) == 63) std::this_thread::yield();
          }
        }) {}
  ~Logger() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Target {
  Target() : widgets(renderer) {
    renderer.AddOutput(kWidth, kHeight);
    renderer.SetClearColor(0xFF000000);
    renderer.SetRenderTarget(0, kBackBufferTarget);
    renderer.Clear(0, kClearColor, nullptr, nullptr);
  }
  SoftwareRenderer renderer;
  SoftwareWidgetRenderer widgets;
};

// The console at the top left of the target, with the default font.
struct ConsoleScene {
  explicit ConsoleScene(Target& target) : console(new ConsoleWidget()) {
    console->SetFlags(WidgetFlags::VISIBLE);
    console->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    console->SetScreenRect({0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)});
    font = SoftwareWidgetFont::CreateDefault(kTextSize, target.renderer);
    if (font == nullptr) {
      std::fprintf(stderr, "console_frame_bench: no default font\n");
      std::exit(1);
    }
    console->SetFont(font);
    for (const char* c = "list worlds"; *c != '\0'; ++c) console->OnChar(*c);
    FillConsole(*console, 0);
    context.renderer = &target.widgets;
    context.clip_rect = console->GetScreenRect();
  }
  ~ConsoleScene() {
    context.EndAndReleaseFont();
    console->SetFont(nullptr);
  }
  void Frame() {
    console->Draw(&context);
    context.EndPrimitive();
  }

  RefPtr<ConsoleWidget> console;
  SoftwareWidgetFont* font = nullptr;
  WidgetDrawContext context;
};

// The same frame with pango: the shown lines copied out of the console's ring, each laid out
// in one reused layout and shown, then the input line and the caret after the measured prompt.
class PangoConsole {
 public:
  explicit PangoConsole(Target& target)
      : surface_(static_cast<cairo_surface_t*>(target.renderer.GetBoundSurface())) {
    cairo_ = cairo_create(surface_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    layout_ = pango_cairo_create_layout(cairo_);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
    cairo_font_options_destroy(options);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, kTextSize * PANGO_SCALE);
    pango_layout_set_font_description(layout_, description);
    pango_font_description_free(description);
    pango_layout_context_changed(layout_);
  }
  ~PangoConsole() {
    g_object_unref(layout_);
    cairo_destroy(cairo_);
  }

  void Frame(const ConsoleWidget& console) {
    const WidgetRect& rect = console.GetScreenRect();
    const int32_t count = console.CollectShownLines(rect.height, kRow, shown_);
    float y = rect.y;
    for (int32_t i = 0; i < count; ++i) {
      Show(shown_[i].text.c_str(), static_cast<int>(shown_[i].text.Length()), rect.x, y,
           ConsoleWidget::LevelColor(shown_[i].level));
      y += kRow;
    }
    const DynStringBase& input = console.GetInputLine();
    Show(input.c_str(), static_cast<int>(input.Length()), rect.x, y,
         ConsoleWidget::kInputLineColor);
    // The caret after the prompt and the typed text up to the cursor.
    PangoRectangle caret;
    pango_layout_index_to_pos(layout_, 6 + console.GetCursor(), &caret);
    Show("_", 1, rect.x + static_cast<float>(caret.x) / PANGO_SCALE, y,
         ConsoleWidget::PackColor(console.GetColor()));
    cairo_surface_flush(surface_);
  }

 private:
  void Show(const char* text, int length, float x, float y, uint32_t colour) {
    pango_layout_set_text(layout_, text, length);
    cairo_set_source_rgba(cairo_, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
    cairo_move_to(cairo_, x, y);
    pango_cairo_show_layout(cairo_, layout_);
  }

  cairo_surface_t* surface_;
  cairo_t* cairo_ = nullptr;
  PangoLayout* layout_ = nullptr;
  ConsoleWidget::ShownLine shown_[ConsoleWidget::kLineCount];
};

// Per text row: how far right the ink of the image reaches (-1 for an empty row).
std::vector<int> InkExtents(SoftwareRenderer& renderer) {
  std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
  std::vector<int> extents(kShown + 2, -1);
  for (int row = 0; row < kShown + 2; ++row) {
    for (int y = row * kRow; y < (row + 1) * kRow && y < kHeight; ++y) {
      const uint8_t* line = copy->pixels.data() + y * copy->stride;
      for (int x = kWidth - 1; x > extents[row]; --x) {
        const uint8_t* p = line + x * 4;
        if (p[0] + p[1] + p[2] > 96) {
          extents[row] = x;
          break;
        }
      }
    }
  }
  return extents;
}

// Both sides draw the same, still console once: every row's ink must end within a few pixels
// of the other side's (the two lay glyphs out with different rounding).
void CheckSameText() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  Target ours;
  Target theirs;
  ConsoleScene scene(ours);
  scene.Frame();
  PangoConsole pango(theirs);
  pango.Frame(*scene.console);
  const std::vector<int> a = InkExtents(ours.renderer);
  const std::vector<int> b = InkExtents(theirs.renderer);
  int rows = 0;
  for (size_t row = 0; row < a.size(); ++row) {
    if (a[row] < 0 && b[row] < 0) continue;
    ++rows;
    if (std::abs(a[row] - b[row]) > 6) {
      std::fprintf(stderr, "console_frame_bench: row %zu ends at %d here and %d with pango\n", row,
                   a[row], b[row]);
      std::exit(1);
    }
  }
  // Every line and the input line; descenders may reach one row further.
  if (rows < kShown + 1) {
    std::fprintf(stderr, "console_frame_bench: %d rows of text, %d expected\n", rows, kShown + 1);
    std::exit(1);
  }
}

void BM_ConsoleFrame(benchmark::State& state) {
  CheckSameText();
  Target target;
  ConsoleScene scene(target);
  Logger logger(*scene.console);
  for (auto _ : state) {
    target.renderer.Clear(0, kClearColor, nullptr, nullptr);
    scene.Frame();
  }
}
BENCHMARK(BM_ConsoleFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PangoConsoleFrame(benchmark::State& state) {
  CheckSameText();
  Target target;
  Target fonts;  // our console only holds the ring here
  ConsoleScene scene(fonts);
  PangoConsole pango(target);
  Logger logger(*scene.console);
  for (auto _ : state) {
    target.renderer.Clear(0, kClearColor, nullptr, nullptr);
    pango.Frame(*scene.console);
  }
}
BENCHMARK(BM_PangoConsoleFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
