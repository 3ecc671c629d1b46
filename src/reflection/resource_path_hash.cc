#include "reflection/resource_path_hash.h"

#include <cstring>

namespace tsr {
namespace {

constexpr uint64_t kCrc64Polynomial = 0x42F0E1EBA9EA3693ull;  // ECMA-182

// tables[k][b]: the CRC register after byte b followed by k zero bytes, so
// eight bytes fold into the register with eight look-ups and no carried state.
struct Crc64Tables {
  uint64_t tables[8][256];
  constexpr Crc64Tables() : tables() {
    for (uint64_t byte = 0; byte < 256; ++byte) {
      uint64_t crc = byte << 56;
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & (1ull << 63)) ? (crc << 1) ^ kCrc64Polynomial : crc << 1;
      }
      tables[0][byte] = crc;
    }
    for (int k = 1; k < 8; ++k) {
      for (int byte = 0; byte < 256; ++byte) {
        const uint64_t previous = tables[k - 1][byte];
        tables[k][byte] = (previous << 8) ^ tables[0][previous >> 56];
      }
    }
  }
};
constexpr Crc64Tables kCrc64;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

// The high bit of every byte of `word` that is zero, and of no other byte.
constexpr uint64_t ZeroBytes(uint64_t word) {
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

// Feeds one byte, normalised, into the register.
inline uint64_t FeedByte(uint64_t crc, uint8_t byte, bool& after_separator) {
  if (byte == '/' || byte == '\\') {
    if (after_separator) return crc;
    byte = '/';
    after_separator = true;
  } else {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 'a' + 'A');
    after_separator = false;
  }
  return (crc << 8) ^ kCrc64.tables[0][(crc >> 56) ^ byte];
}

// Eight normalised bytes, the first in the lowest byte of `word`.
inline uint64_t FeedWord(uint64_t crc, uint64_t word) {
  const uint64_t x = crc ^ __builtin_bswap64(word);
  return kCrc64.tables[7][x >> 56] ^ kCrc64.tables[6][(x >> 48) & 0xFF] ^
         kCrc64.tables[5][(x >> 40) & 0xFF] ^ kCrc64.tables[4][(x >> 32) & 0xFF] ^
         kCrc64.tables[3][(x >> 24) & 0xFF] ^ kCrc64.tables[2][(x >> 16) & 0xFF] ^
         kCrc64.tables[1][(x >> 8) & 0xFF] ^ kCrc64.tables[0][x & 0xFF];
}

}  // namespace

uint64_t ResourcePathHash(const char* path) {
  return path != nullptr ? ResourcePathHash(path, std::strlen(path)) : 0;
}

uint64_t ResourcePathHash(const char* path, size_t length) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read little-endian");
  const auto* p = reinterpret_cast<const uint8_t*>(path);
  uint64_t crc = ~0ull;
  bool after_separator = false;
  // Eight bytes at a time while the word's normalisation stays within the
  // word: case folding and '\\' -> '/' are per byte; only a run of separators
  // (inside the word, or continuing the one before it) drops bytes, and such
  // a word goes byte by byte.
  for (; length >= 8; p += 8, length -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t slashes = ZeroBytes(word ^ (kOnes * '/'));
    const uint64_t backslashes = ZeroBytes(word ^ (kOnes * '\\'));
    const uint64_t separators = slashes | backslashes;
    const bool run =
        (separators & (separators >> 8)) != 0 || (after_separator && (separators & 0x80));
    if (run) {
      for (int i = 0; i < 8; ++i) crc = FeedByte(crc, p[i], after_separator);
      continue;
    }
    // 'a'-'z' lose their 0x20 bit; bytes with the high bit set are never letters.
    const uint64_t low = word & kLowBits;
    const uint64_t at_least_a = low + kOnes * (0x80 - 'a');
    const uint64_t beyond_z = low + kOnes * (0x80 - 'z' - 1);
    const uint64_t letters = at_least_a & ~beyond_z & ~word & kHighBits;
    word ^= letters >> 2;
    word ^= (backslashes >> 7) * ('\\' ^ '/');
    crc = FeedWord(crc, word);
    after_separator = (separators >> 63) != 0;
  }
  for (; length > 0; ++p, --length) crc = FeedByte(crc, *p, after_separator);
  return ~crc;
}

}  // namespace tsr
