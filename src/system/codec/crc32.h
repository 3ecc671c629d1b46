#pragma once
// Incremental CRC-32 (reflected, polynomial 0xEDB88320): the checksum of ZIP
// and zlib when started with seed 0. Long inputs take a carry-less-multiply
// folding path where the processor has one; both paths give the same result.

#include <cstdint>

namespace tsr {

class Crc32 {
 public:
  // A seed equal to an earlier Final() continues that checksum.
  void Init(uint32_t seed) { state_ = ~seed; }
  void Update(const void* data, uint64_t size);
  uint32_t Final() const { return ~state_; }

 private:
  uint32_t state_ = ~0u;
};

// The running (inverted) state after `size` more bytes, folded 16 bytes at a
// time with PCLMULQDQ. Only for processors with SSE3 and PCLMULQDQ; reads
// nothing past data + size, and needs no alignment.
uint32_t Crc32UpdateClmul(uint32_t state, const void* data, uint64_t size);

}  // namespace tsr
