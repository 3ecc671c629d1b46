#pragma once
// Two small reductions of codes the render side compares: the kind bits of a terrain
// occlusion type word, and an output's format code reduced to one of two format entries.

#include <cstdint>

namespace tsr {

// The word with only its top 4 bits (28 to 31) and its low 10 bits kept: what the terrain
// occlusion methods compare with 4 to tell one kind of input apart.
inline uint32_t TypeWordStripFlags(const uint32_t* word) {
  return *word & 0xF00003FFu;
}

// The code when it is 0 or 1, else 0: the render context picks one of its two output-format
// entries by it.
inline uint32_t ClampBool01(uint32_t code) {
  return code <= 1 ? code : 0;
}

}  // namespace tsr
