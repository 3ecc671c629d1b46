#pragma once
// The one UTF-8 decoder for text that must be shown whole whatever bytes it holds: the full
// Unicode range, and each maximal invalid subpart of a bad sequence is one U+FFFD. It lives at
// the bottom so that the platform's services (fonts) and the engine (system/strings/utf.h)
// decode alike.

#include <cstdint>

namespace tsr {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one character of `text[0, available)` (available >= 1). Returns the bytes it takes
// (at least 1); an invalid sequence gives U+FFFD.
uint32_t DecodeUtf8Replacing(const unsigned char* text, uint64_t available, char32_t* point);

// The same, but `*point` is left alone when the bytes form no valid sequence (the count is
// then that of the maximal subpart).
uint32_t DecodeUtf8Scalar(const unsigned char* text, uint64_t available, char32_t* point);

}  // namespace tsr
