#pragma once
// The word steps of the edit boxes' word-wise keys (Ctrl with the arrows, Backspace and Delete).
// A unit is a word unit when its low byte is an ASCII letter, digit or underscore; spaces are
// stepped over.
//
//   ScanForward(u"hello world", 0) == 6

#include <cstdint>
#include <string_view>

namespace tsr {

// The position left of `at` where a word starts; never stops at position 1.
uint32_t ScanBack(std::u16string_view text, uint32_t at);
// The position right of `at` after the word there and the spaces after it.
uint32_t ScanForward(std::u16string_view text, uint32_t at);

}  // namespace tsr
