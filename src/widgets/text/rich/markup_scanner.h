#pragma once
// Cuts a marked-up text into runs and tags. Each run is handed to the sink with the stack of
// tags open for it; a closing tag closes the innermost open tag whatever its name. Malformed
// markup never fails: a "<" without a later ">" is text, surplus closing tags close nothing.
//
//   MarkupScanner scanner(widget, widget_flags, GetRichTextTagHandler());
//   scanner.Scan(text, literal_spans, sink);

#include <cstdint>
#include <string_view>
#include <vector>

#include "widgets/manager/localize_text.h"
#include "widgets/text/rich/markup_tag.h"

namespace tsr {

class RichTextTagHandler;
class Widget;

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

class MarkupScanner {
 public:
  // Longer tag texts are consumed without effect: normalising one costs its length squared.
  static constexpr size_t kMaxTagTextLength = 1024;
  // Tags opened deeper are consumed without effect: every run folds the whole stack.
  static constexpr size_t kMaxOpenTags = 64;
  // Unknown tags logged per scan; the rest are counted in one closing line.
  static constexpr int32_t kMaxUnknownTagLogs = 8;
  // How much of an unknown tag's name a log line shows.
  static constexpr size_t kMaxLoggedNameLength = 64;

  MarkupScanner(Widget* widget, uint32_t widget_flags, RichTextTagHandler* handler)
      : widget_(widget), widget_flags_(widget_flags), handler_(handler) {}

  // `literal` must be sorted and not overlap.
  void Scan(std::u16string_view text, const std::vector<LiteralSpan>& literal, MarkupSink& sink);

 private:
  void OpenTag(std::u16string_view tag_text, bool self_closing, MarkupSink& sink);
  void CloseInnermost(std::u16string_view run, MarkupSink& sink);
  void CreateTags(std::u16string_view tag_text, MarkupTagList& out);
  void LogUnknownTag(std::u16string_view name);

  Widget* widget_;
  uint32_t widget_flags_;
  RichTextTagHandler* handler_;
  MarkupTagList stack_;
  int32_t unknown_tags_ = 0;
};

}  // namespace tsr
