#pragma once
// The two CRC-32 paths behind Crc32::Update, apart so tests can run each one.

#include <cstdint>

namespace tsr::crc32_internal {

// True when cpuid leaf 1 reports SSE3 and PCLMULQDQ; asked once per process.
bool CpuHasClmul();

// The running (inverted) state after `size` more bytes, one table lookup per
// byte.
uint32_t UpdateByTable(uint32_t state, const void* data, uint64_t size);

}  // namespace tsr::crc32_internal
