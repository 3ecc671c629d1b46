#pragma once
// RichTextTagHandler: the program's hook for tag names rich text does not know. It appends tag
// objects of its own, which then fold, open and close like built-in tags. At most one is
// installed; installing returns the previous one.

#include <string>
#include <vector>

#include "widgets/text/rich/markup_tag.h"

namespace tsr {

class Widget;

class RichTextTagHandler {
 public:
  virtual ~RichTextTagHandler() = default;
  // `tokens`: the tag's name, then its attribute tokens.
  virtual void CreateTags(Widget* widget, const std::vector<std::u16string>& tokens,
                          MarkupTagList& out) = 0;
};

RichTextTagHandler* SetRichTextTagHandler(RichTextTagHandler* handler);
RichTextTagHandler* GetRichTextTagHandler();

}  // namespace tsr
