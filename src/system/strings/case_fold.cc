#include "system/strings/case_fold.h"

#include <algorithm>
#include <iterator>

namespace tsr {
namespace {

struct CaseFoldEntry {
  char16_t character;
  char16_t replacement[3];  // 0-padded
};

// Sorted by character; a character's full folding comes before its simple and
// Turkic ones, so its first entry is the one used.
constexpr CaseFoldEntry kCaseFoldTable[] = {
#include "system/strings/case_fold_table.inc"
};

const CaseFoldEntry* FindFold(char16_t c) {
  const CaseFoldEntry* end = std::end(kCaseFoldTable);
  const CaseFoldEntry* it = std::lower_bound(
      std::begin(kCaseFoldTable), end, c,
      [](const CaseFoldEntry& entry, char16_t key) { return entry.character < key; });
  return (it != end && it->character == c) ? it : nullptr;
}

}  // namespace

void FoldCharacters(const char16_t* source, char16_t* destination, uint32_t max_count) {
  uint32_t written = 0;
  for (; source != nullptr && *source != u'\0' && written < max_count; ++source) {
    const CaseFoldEntry* fold = FindFold(*source);
    if (fold == nullptr) {
      destination[written++] = *source;
      continue;
    }
    for (char16_t unit : fold->replacement) {
      if (unit == u'\0' || written == max_count) break;
      destination[written++] = unit;
    }
  }
  destination[written] = u'\0';
}

}  // namespace tsr
