/*
 * Copies runs of bits between caller memory and the stream in chunks of up to 32 bits, through the
 * 64-bit accumulator. A write reserves room for the whole run, then hands its chunks to the inline
 * append, which flushes full words. A read checks the whole run against `size` first and loads
 * bytes only as a chunk needs them.
 */
#include "replication/wire/bit_stream.h"

#include <algorithm>
#include <cstring>

#include "system/memory/memory.h"

namespace tsr::il {
namespace {

constexpr uint64_t kChunkBits = 32;

uint64_t BytesFor(uint64_t bits) {
  return (bits + 7) / 8;
}

// `bits` must be 1 to 32: zero would shift a 32-bit value by 32, which is undefined.
uint32_t ChunkMask(uint64_t bits) {
  return 0xFFFFFFFFu >> (kChunkBits - bits);
}

uint64_t PowerOfTwoAtLeast(uint64_t n) {
  uint64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

bool BitStream::Grow(uint64_t bits) {
  if (fixed) return false;
  const uint64_t needed = BytesFor(TellBits() + bits);
  // Rounding up to a power of two keeps small writes from reallocating each time: needing 33 bytes
  // gives 64.
  const uint64_t grown = PowerOfTwoAtLeast(needed);
  auto* grown_buffer = static_cast<uint8_t*>(MemRealloc(buffer, grown));
  if (grown_buffer == nullptr) return false;
  buffer = grown_buffer;
  size = grown;
  return true;
}

bool BitStream::WriteBits(const void* source, uint64_t n) {
  if (!MakeRoom(n)) return false;
  const auto* bytes = static_cast<const uint8_t*>(source);
  for (uint64_t done = 0; done < n;) {
    const uint64_t m = std::min(n - done, kChunkBits);
    uint32_t chunk = 0;
    // A whole chunk is one fixed-size copy; only the last may read fewer bytes.
    if (m == kChunkBits) {
      std::memcpy(&chunk, bytes + done / 8, 4);
    } else {
      std::memcpy(&chunk, bytes + done / 8, BytesFor(m));
    }
    PutChunk(chunk, m);
    done += m;
  }
  return true;
}

bool BitStream::ReadBits(void* destination, uint64_t n) {
  if (BytesFor(TellBits() + n) > size) return false;
  auto* out = static_cast<uint8_t*>(destination);
  for (uint64_t done = 0; done < n;) {
    const uint64_t m = std::min(n - done, kChunkBits);
    // The consumed low word is dropped only now, so a chunk starts below bit 32 and ends within
    // the accumulator's 64 bits.
    if (bit_position >= kChunkBits) {
      accumulator >>= 32;
      bit_position -= kChunkBits;
      loaded_bits -= kChunkBits;
      byte_position += 4;
    }
    if (loaded_bits < bit_position + m) {
      // With bit_position 30, 32 bits loaded and m = 5, three bits are missing, so one byte is
      // loaded from byte_position + 4.
      const uint64_t missing_bytes = BytesFor(bit_position + m - loaded_bits);
      const uint64_t first = byte_position + loaded_bits / 8;
      if (first + missing_bytes > size) return false;
      for (uint64_t i = 0; i < missing_bytes; ++i) {
        accumulator |= uint64_t{buffer[first + i]} << loaded_bits;
        loaded_bits += 8;
      }
    }
    const auto value = static_cast<uint32_t>((accumulator >> bit_position) & ChunkMask(m));
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // Only the bytes the chunk covers are stored, with the last one's spare bits zeroed; callers
    // reading into a wider integer must clear it first.
    std::memcpy(out + done / 8, bytes, BytesFor(m));
    bit_position += m;
    done += m;
    highest_bit = std::max(highest_bit, TellBits());
  }
  return true;
}

}  // namespace tsr::il
