#pragma once
// The text between a tag's brackets, cut into its name and name='value' attribute tokens.

#include <string>
#include <string_view>
#include <vector>

namespace tsr {

// Appends the pieces of `text` cut at every `separator`: separators are dropped, empty pieces
// stay, the piece after the last separator is always appended; an empty text appends nothing.
void TextSplitAtChar(std::u16string_view text, char16_t separator,
                     std::vector<std::u16string>& out);

std::u16string TrimWhiteSpace(std::u16string_view text);

// Normalises a tag's text: the name, then one blank and one attribute token each. Double quotes
// become apostrophes; a quoted value written with blanks is joined into its token; tokens not
// starting with an ASCII letter are dropped.
std::u16string SplitTagTokens(std::u16string_view tag_text);

}  // namespace tsr
