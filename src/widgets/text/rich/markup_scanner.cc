/*
 * Turns marked-up text into a series of BuildRun calls on a sink, each carrying a stretch of text
 * and the tags open around it. One pass from left to right ends a run at every line feed and every
 * consumed tag. The run before a tag is delivered before the stack changes, so the sink sees the
 * tags that were open for that text. Tag texts are cut into tokens and turned into tags by the
 * built-in factory first, then by the optional handler. The scanner owns the open tags and
 * destroys each one when it is popped or the scan ends.
 */
#include <string>

#include "system/log/log.h"
#include "widgets/text/rich/markup_tokens.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget.h"

namespace tsr {
namespace {

// Finds the first ">" at or after a position that no literal span holds. The answer is kept,
// so a text of many "<" and no ">" is searched once, not once per "<".
class CloseFinder {
 public:
  CloseFinder(std::u16string_view text, const std::vector<uint8_t>& literal)
      : text_(text), literal_(literal) {}

  // text.size() when there is none.
  size_t From(size_t from) {
    // A start between the last search's start and its answer has the same answer, since no usable
    // ">" lies between them. Once found_ is text.size(), every later "<" returns here.
    if (searched_ && from >= searched_from_ && from <= found_) return found_;
    searched_ = true;
    searched_from_ = from;
    found_ = from;
    while (found_ < text_.size() &&
           (text_[found_] != u'>' || (!literal_.empty() && literal_[found_] != 0))) {
      ++found_;
    }
    return found_;
  }

 private:
  std::u16string_view text_;
  const std::vector<uint8_t>& literal_;
  bool searched_ = false;
  size_t searched_from_ = 0;
  size_t found_ = 0;
};

// Control characters are escaped so that a tag name cannot forge log lines.
std::string EscapedName(std::u16string_view name) {
  std::string out;
  // The cut counts units before escaping. A control character grows to at most four characters, so
  // 64 units give at most 256.
  for (char16_t unit : name.substr(0, kMaxLoggedTagNameLength)) {
    if (unit == u'\n') {
      out += "\\n";
    } else if (unit == u'\r') {
      out += "\\r";
    } else if (unit == u'\t') {
      out += "\\t";
    } else if (unit < 0x20 || unit == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(unit));
      out += escaped;
    } else if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

// Cuts a marked-up text into runs and tags, keeping the stack of open tags between them.
class MarkupScanner {
 public:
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

void MarkupScanner::Scan(std::u16string_view text, const std::vector<LiteralSpan>& literal,
                         MarkupSink& sink) {
  stack_.clear();
  unknown_tags_ = 0;
  std::vector<uint8_t> literal_mask;
  // Without literal spans the mask stays empty, which the tests below and in CloseFinder take to
  // mean that nothing is literal.
  if (!literal.empty()) {
    literal_mask.assign(text.size(), 0);
    for (const LiteralSpan& span : literal) {
      for (size_t i = span.begin; i < span.end && i < text.size(); ++i) literal_mask[i] = 1;
    }
  }
  CloseFinder closes(text, literal_mask);
  const size_t n = text.size();
  size_t run_start = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t unit = text[i];
    // The line feed stays in the run it ends. It is tested before the literal mask, so one inside
    // a literal span ends a run too.
    if (unit == u'\n') {
      sink.BuildRun(text.substr(run_start, i + 1 - run_start), stack_, false);
      run_start = i + 1;
      continue;
    }
    const bool opens = unit == u'<' && (literal_mask.empty() || literal_mask[i] == 0);
    // The name after "</" is not read: the innermost tag closes whatever it says. With no later
    // ">" the units stay ordinary text.
    if (opens && i + 1 < n && text[i + 1] == u'/') {
      const size_t close = closes.From(i + 2);
      if (close < n) {
        CloseInnermost(text.substr(run_start, i - run_start), sink);
        i = close;
        run_start = close + 1;
        continue;
      }
    } else if (opens) {
      const size_t close = closes.From(i + 1);
      if (close < n) {
        sink.BuildRun(text.substr(run_start, i - run_start), stack_, false);
        // For "<br/>" at i = 0, close is 4 and text[3] is the slash. The slash remains in the text
        // given to OpenTag.
        const bool self_closing = close >= i + 2 && text[close - 1] == u'/';
        OpenTag(text.substr(i + 1, close - i - 1), self_closing, sink);
        i = close;
        run_start = close + 1;
        continue;
      }
    }
    // Reached at the last unit only when that unit is ordinary text; a line feed or a tag there
    // has already ended its run. "a<b>c" delivers "a", then "c" with b still open.
    if (i == n - 1) sink.BuildRun(text.substr(run_start), stack_, false);
  }
  // With 11 unknown tags, eight are logged by name and this line reports 3 more.
  if (unknown_tags_ > kMaxUnknownTagLogs) {
    LogPrintf(ERROR, GUI, "RichTextWidget: %d more unknown tags.",
              unknown_tags_ - kMaxUnknownTagLogs);
  }
  // Tags still open at the end are destroyed without a closing pass.
  stack_.clear();
}

void MarkupScanner::OpenTag(std::u16string_view tag_text, bool self_closing, MarkupSink& sink) {
  MarkupTagList made;
  if (!tag_text.empty() && tag_text.size() <= kMaxMarkupTagTextLength) CreateTags(tag_text, made);
  size_t pushed = 0;
  for (std::unique_ptr<MarkupTag>& tag : made) {
    if (stack_.size() >= kMaxOpenMarkupTags) break;
    stack_.push_back(std::move(tag));
    ++pushed;
  }
  if (!self_closing) return;
  // A handler may make several tags from one tag text, so each gets its own closing pass,
  // innermost first. Tags dropped at the depth limit are not counted, or enclosing tags would be
  // popped in their place.
  for (size_t k = 0; k < pushed; ++k) CloseInnermost(std::u16string_view(), sink);
}

void MarkupScanner::CloseInnermost(std::u16string_view run, MarkupSink& sink) {
  // The sink must run before the pop, while the closing tag is still on the stack. With no tag
  // open the run is still delivered, so a stray closing tag loses no text.
  sink.BuildRun(run, stack_, true);
  if (!stack_.empty()) stack_.pop_back();
}

void MarkupScanner::CreateTags(std::u16string_view tag_text, MarkupTagList& out) {
  std::vector<std::u16string> tokens;
  TextSplitAtChar(SplitTagTokens(tag_text), u' ', tokens);
  if (tokens.empty()) return;
  // "<br/>" names "br": the name ends at its first "/".
  const std::u16string& first = tokens[0];
  // Without a slash, find returns npos and min reduces it to the whole token.
  const std::u16string_view name(first.data(), std::min(first.find(u'/'), first.size()));
  // Built-in names win, so the handler is never asked about them.
  if (std::unique_ptr<MarkupTag> tag = CreateBuiltInTag(name, widget_flags_)) {
    tag->ParseAttributes(tokens);
    out.push_back(std::move(tag));
    return;
  }
  // Without a handler, unknown tags are dropped with no log line and no count.
  if (handler_ == nullptr) return;
  handler_->CreateTags(widget_, tokens, out);
  if (out.empty()) LogUnknownTag(name);
}

void MarkupScanner::LogUnknownTag(std::u16string_view name) {
  if (++unknown_tags_ > kMaxUnknownTagLogs) return;
  LogPrintf(ERROR, GUI, "RichTextWidget: unknown tag '%s'.", EscapedName(name).c_str());
}

}  // namespace

void RichTextWidget::ParseMarkup(Widget* widget, uint32_t widget_flags, RichTextTagHandler* handler,
                                 std::u16string_view text, const std::vector<LiteralSpan>& literal,
                                 MarkupSink& sink) {
  // Each call uses a new scanner, so no open tag or count carries over to the next text.
  MarkupScanner(widget, widget_flags, handler).Scan(text, literal, sink);
}

}  // namespace tsr
