#include "system/codec/crc32.h"

#include <cpuid.h>

#include <array>
#include <cstddef>

#include "system/codec/internal/crc32_internal.h"

namespace tsr {
namespace crc32_internal {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
// Shorter inputs cost less byte by byte than one fold and a reduction.
constexpr uint64_t kClmulMinSize = 16;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1) ? kPolynomial : 0);
    table[i] = value;
  }
  return table;
}

// Fixed at compile time, so it is complete before any thread can read it.
constexpr std::array<uint32_t, 256> kTable = MakeTable();

bool QueryCpuHasClmul() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kSse3 = 1u << 0;
  constexpr unsigned kPclmulqdq = 1u << 1;
  return (ecx & kSse3) && (ecx & kPclmulqdq);
}

}  // namespace

bool CpuHasClmul() {
  static const bool has_clmul = QueryCpuHasClmul();
  return has_clmul;
}

uint32_t UpdateByTable(uint32_t state, const void* data, uint64_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint64_t i = 0; i < size; ++i) state = kTable[(state ^ bytes[i]) & 0xFF] ^ (state >> 8);
  return state;
}

}  // namespace crc32_internal

void Crc32::Update(const void* data, uint64_t size) {
  if (size >= crc32_internal::kClmulMinSize && crc32_internal::CpuHasClmul()) {
    state_ = Crc32UpdateClmul(state_, data, size);
  } else {
    state_ = crc32_internal::UpdateByTable(state_, data, size);
  }
}

}  // namespace tsr
