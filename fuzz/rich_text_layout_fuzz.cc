// A marked-up text of any content parsed into segments and laid out by the rich-text widget at
// any size, fitted, wrapped or not, elided and drawn. Unknown tags become program tags whose
// alignment value carries any of the stack and alignment bits. Every laid-out segment must sit
// on a line, and every line's segments must be laid-out ones.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/core/widget_flags.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget.h"

namespace {

// Inputs are cut here: a layout pass is linear in the text, the search a few passes.
constexpr size_t kMaxText = 8192;

class AligningTag : public tsr::MarkupTag {
 public:
  explicit AligningTag(uint32_t alignment) : alignment_(alignment) {}
  int32_t GetKind() const override { return tsr::kMarkupFlags; }
  void Apply(tsr::RichTextStyle& style) const override { style.alignment = alignment_; }

 private:
  uint32_t alignment_;
};

class AligningTags : public tsr::RichTextTagHandler {
 public:
  void CreateTags(tsr::Widget*, const std::vector<std::u16string>& tokens,
                  tsr::MarkupTagList& out) override {
    const uint32_t first = tokens.empty() || tokens[0].empty() ? 0 : tokens[0][0];
    out.push_back(std::make_unique<AligningTag>((first * 0x10u) & 0x500070u));
  }
};

void Check(const tsr::RichTextWidget& rich) {
  const tsr::RichTextLayout& layout = rich.GetLayout();
  size_t on_lines = 0;
  for (uint32_t line = 0; line < layout.GetLineCount(); ++line) {
    for (const tsr::Segment* segment : layout.GetLine(line)) {
      if (segment->line != line) __builtin_trap();
      ++on_lines;
    }
  }
  if (layout.GetLineCount() != 0 &&
      on_lines != layout.GetTextSegments().size() + layout.GetImageSegments().size()) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t options = data[0];
  const float width = static_cast<float>(data[1]) * 4.0f;
  const float height = static_cast<float>(data[2]) * 4.0f;
  const uint8_t elide = data[3];
  std::string text(reinterpret_cast<const char*>(data + 4), std::min(size - 4, kMaxText));
  text.resize(std::strlen(text.c_str()));

  AligningTags handler;
  tsr::RichTextTagHandler* previous =
      tsr::SetRichTextTagHandler((options & 1) != 0 ? &handler : nullptr);
  tsr::test::FixedAdvanceFont font;
  {
    tsr::RefPtr<tsr::RichTextWidget> rich(new tsr::RichTextWidget());
    rich->GetFontProperties().SetFont(&font);
    uint32_t flags = tsr::WidgetFlags::NO_LOCALIZATION;
    if ((options & 2) != 0) flags |= tsr::WidgetFlags::WRAP_TEXT;
    if ((options & 4) != 0) flags |= tsr::WidgetFlags::CENTER;
    if ((options & 8) != 0) flags |= tsr::WidgetFlags::RALIGN;
    if ((options & 16) != 0) flags |= tsr::WidgetFlags::VCENTER;
    rich->SetFlags(flags);
    rich->SetMinFontSize(1 + (options >> 5) * 4);
    rich->SetOffset({static_cast<float>(elide & 7), 0.0f});
    rich->SetScreenRect({0.0f, 0.0f, width, height});
    rich->SetText(text.c_str());
    Check(*rich);
    rich->Measure({width, height}, options & 3);
    rich->ElideText(elide >> 4, static_cast<float>(elide & 15) / 15.0f, "\xE2\x80\xA6");
    Check(*rich);
    rich->SetLinesVisibility(elide >> 6, (elide >> 3) & 7, (elide & 1) != 0);
    tsr::test::RecordingWidgetRenderer renderer;
    tsr::WidgetDrawContext context;
    context.renderer = &renderer;
    context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
    rich->Draw(&context);
    context.EndAndReleaseFont();
  }
  tsr::SetRichTextTagHandler(previous);
  return 0;
}
