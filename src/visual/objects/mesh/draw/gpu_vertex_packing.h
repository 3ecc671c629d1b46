#pragma once
// The vertex words the GPU reads, made from what model files store: vectors repacked from the
// file's 11:11:10 form to three 10-bit fields, and skin weights quantised to 10 bits each with
// their sum kept at 1023 at most.

#include <array>
#include <cstdint>

#include "visual/objects/mesh/mesh_lod.h"

namespace tsr {

namespace gpu_packing_internal {

// round(z * 1023/1022) for every 10-bit z of a file word: the file scales z by 511, the GPU's
// field by 1023 / 2.
constexpr std::array<uint16_t, 1024> MakeZTable() {
  std::array<uint16_t, 1024> table{};
  for (uint32_t z = 0; z < 1024; ++z) {
    const float scaled = static_cast<float>(z) * 1.0009785f;
    auto whole = static_cast<uint32_t>(scaled);
    if (scaled - static_cast<float>(whole) >= 0.5f) ++whole;
    table[z] = static_cast<uint16_t>(whole & 0x3FF);
  }
  return table;
}

inline constexpr std::array<uint16_t, 1024> kZTable = MakeZTable();

}  // namespace gpu_packing_internal

// A file-packed vector (x in bits 21-31, y in 10-20, z in 0-9) as the GPU's word: z in bits
// 20-29, y in 10-19, x in 0-9. x and y are halved with rounding.
inline uint32_t GpuPackVector(uint32_t file_word) {
  const uint32_t x = (((file_word >> 21) + 1) >> 1) & 0x3FF;
  const uint32_t y = ((((file_word >> 10) & 0x7FF) + 1) >> 1) & 0x3FF;
  const uint32_t z = gpu_packing_internal::kZTable[file_word & 0x3FF];
  return z << 20 | y << 10 | x;
}

// The first three weights of a skin record as one word: weight 0 in bits 20-29, weight 1 in
// 10-19, weight 2 in 0-9, rounded to 1023ths; a sum above 1023 is taken off one of them.
uint32_t PackSkinWeights(const MeshSkinWeight& record);

}  // namespace tsr
