// A marked-up text of any content scanned into runs and tags, each run cut into break pieces,
// and the plain text split, wrapped and fitted: every scan must end with a bounded stack, and
// every layout must keep its lines inside the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/layout/text_fit.h"
#include "widgets/text/layout/text_split.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget.h"

namespace {

class NoTags : public tsr::RichTextTagHandler {
 public:
  void CreateTags(tsr::Widget*, const std::vector<std::u16string>&, tsr::MarkupTagList&) override {}
};

class PieceSink : public tsr::MarkupSink {
 public:
  explicit PieceSink(int32_t wrap_mode) : wrap_mode_(wrap_mode) {}
  void BuildRun(std::u16string_view text, const tsr::MarkupTagList& stack, bool closing) override {
    if (stack.size() > tsr::kMaxOpenMarkupTags) __builtin_trap();
    tsr::RichTextStyle style;
    tsr::FoldTagStack(stack, style);
    codes_.assign(text.begin(), text.end());
    tsr::SplitBreakPieces(codes_.data(), static_cast<uint32_t>(codes_.size()), wrap_mode_, pieces_);
    uint32_t covered = 0;
    for (const tsr::CodeRun& piece : pieces_) covered += piece.length;
    if (covered != codes_.size()) __builtin_trap();
  }

 private:
  int32_t wrap_mode_;
  std::vector<uint32_t> codes_;
  tsr::GenericArray<tsr::CodeRun> pieces_;
};

void CheckInside(const std::u16string& text, const tsr::FittedTextLines& fitted) {
  for (const tsr::TextLine& line : fitted.lines) {
    if (line.length == 0) continue;
    if (line.text < text.data() || line.text + line.length > text.data() + text.size()) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t options = data[0];
  const uint8_t width = data[1];
  std::u16string text((size - 2) / 2, u' ');
  std::memcpy(text.data(), data + 2, text.size() * sizeof(char16_t));
  const int32_t wrap_mode = options & 1;

  // A literal span over the middle third, as an inserted parameter would be.
  std::vector<tsr::LiteralSpan> literal;
  if ((options & 2) != 0) literal.push_back({text.size() / 3, 2 * text.size() / 3});
  NoTags handler;
  PieceSink sink(wrap_mode);
  tsr::RichTextWidget::ParseMarkup(nullptr, options, (options & 4) != 0 ? &handler : nullptr, text,
                                   literal, sink);

  tsr::test::FixedAdvanceFont font;
  tsr::TextLayoutStyle style;
  style.font = &font;
  style.wrap_mode = wrap_mode;
  style.min_size = 1 + (options >> 4);
  style.desired_size = 24;
  std::vector<tsr::TextLine> lines(tsr::CountTextLines(text));
  tsr::SplitTextLines(text, lines.data());
  tsr::FittedTextLines fitted;
  tsr::FitAndWrap(style, lines.data(), static_cast<uint32_t>(lines.size()),
                  {static_cast<float>(width), 1000.0f}, &fitted, nullptr);
  CheckInside(text, fitted);
  return 0;
}
