#pragma once
// Replication ids: bits 30-31 pick a row of the item table, bits 0-29 the index in it. Row 3
// holds no items, so -1 (invalid) and -2 (the local identity) never name one.

#include <cstdint>

namespace tsr::il {

inline constexpr uint32_t kInvalidRplId = 0xFFFFFFFFu;
inline constexpr int32_t kLocalRplIdentity = -2;
inline constexpr uint32_t kRplRowCount = 3;
inline constexpr uint32_t kRplIndexBits = 30;
// Indices a row can give.
inline constexpr uint32_t kMaxItemsPerRow = 1u << kRplIndexBits;

constexpr uint32_t RplIdRow(uint32_t id) {
  return id >> kRplIndexBits;
}
constexpr uint32_t RplIdIndex(uint32_t id) {
  return id & (kMaxItemsPerRow - 1);
}
constexpr uint32_t MakeRplId(uint32_t row, uint32_t index) {
  return row << kRplIndexBits | index;
}

}  // namespace tsr::il
