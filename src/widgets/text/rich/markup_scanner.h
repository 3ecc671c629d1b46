#pragma once
// What RichTextWidget::ParseMarkup hands its runs to, and the bounds it keeps to.
//
//   RichTextWidget::ParseMarkup(widget, widget_flags, GetRichTextTagHandler(), text,
//                               literal_spans, sink);

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "widgets/manager/localize_text.h"
#include "widgets/text/rich/markup_tag.h"

namespace tsr {

// A span of the text (units [begin, end)) that is text whatever it holds: what translation
// parameters inserted into a marked-up format.
using LiteralSpan = TextSpan;

class MarkupSink {
 public:
  virtual ~MarkupSink() = default;
  // `text` may be empty (a closing pass of a self-closing tag). In a closing pass the tag to
  // be closed is still the innermost of `stack`.
  virtual void BuildRun(std::u16string_view text, const MarkupTagList& stack, bool closing) = 0;
};

// Longer tag texts are consumed without effect: normalising one costs its length squared.
inline constexpr size_t kMaxMarkupTagTextLength = 1024;
// Tags opened deeper are consumed without effect: every run folds the whole stack.
inline constexpr size_t kMaxOpenMarkupTags = 64;
// Unknown tags logged per parse; the rest are counted in one closing line.
inline constexpr int32_t kMaxUnknownTagLogs = 8;
// How much of an unknown tag's name a log line shows.
inline constexpr size_t kMaxLoggedTagNameLength = 64;

}  // namespace tsr
