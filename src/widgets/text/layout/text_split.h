#pragma once
// Splitting texts: into lines at line feeds, a line into the units a wrap may break between, and
// a rich-text run into breakable pieces.

#include <cstdint>
#include <string_view>

#include "widgets/text/layout/text_line.h"

namespace tsr {

// The number of lines SplitTextLines makes: one per line feed, plus one when units follow the
// last line feed.
uint32_t CountTextLines(std::u16string_view text);
// Fills `out` (room for CountTextLines) and returns the count. Line feeds belong to no line.
uint32_t SplitTextLines(std::u16string_view text, TextLine* out);

// The break units of one line; `out` may be null to count them. Word wrapping drops each space
// (consecutive spaces leave empty units); character wrapping covers the line, keeping ASCII
// alphanumeric runs whole and never starting a unit with closing punctuation or small kana.
uint32_t SplitBreakUnits(const TextLine& line, int32_t wrap_mode, TextLine* out);

// True for the units that never begin a break unit in character mode.
bool IsNoLineStart(char16_t unit);

// Splits a run of code points into pieces a line may break between: in character mode as
// SplitBreakUnits does; otherwise whitespace stays at the end of the piece before it.
void SplitBreakPieces(const uint32_t* codes, uint32_t count, int32_t wrap_mode,
                      GenericArray<CodeRun>& out);

}  // namespace tsr
