#pragma once
// Unicode full case folding of UTF-16 text, for comparing localised texts
// without regard to case.

#include <cstdint>

namespace tsr {

// Copies source to destination, replacing each unit that the case-folding data
// maps (code points below 0x10000) by its one to three units, until the source
// ends or max_count units are written, then writes the NUL. The destination
// holds max_count + 1 units; a replacement that does not fit is cut there. A
// null source is the empty text.
void FoldCharacters(const char16_t* source, char16_t* destination, uint32_t max_count);

}  // namespace tsr
