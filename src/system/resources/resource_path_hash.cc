#include "system/resources/resource_path_hash.h"

#include <cstring>

namespace tsr {
namespace {

constexpr uint64_t kCrc64Polynomial = 0x42F0E1EBA9EA3693ull;  // ECMA-182

// tables[k][b]: the CRC register after byte b followed by k zero bytes, so
// eight bytes fold into the register with eight look-ups and no carried state.
struct Crc64Tables {
  uint64_t tables[8][256];
  constexpr Crc64Tables() : tables(), starts() {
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
    // Feeding a zero byte is invertible: walk the initial value back.
    starts[0] = ~0ull;
    for (int k = 1; k < 8; ++k) starts[k] = UnfeedZero(starts[k - 1]);
  }
  // The register that one zero byte turns into `after`.
  constexpr uint64_t UnfeedZero(uint64_t after) const {
    for (uint64_t top = 0; top < 256; ++top) {
      if (((after ^ tables[0][top]) & 0xFF) == 0)
        return ((after ^ tables[0][top]) >> 8) | (top << 56);
    }
    return 0;  // unreachable: the step is a bijection
  }
  // starts[k]: the register that k zero bytes turn into the initial value, so
  // a head of 8 - k bytes can be fed as a whole word after k zero bytes.
  uint64_t starts[8];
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

// Normalises up to eight bytes of a path in place, the first in the lowest
// byte of `word`: case folding and '\\' -> '/' are per byte, so the word keeps
// its length unless a separator continues a run (inside the word, or the one
// that ended the word before); then false, and the caller goes byte by byte.
inline bool NormaliseWord(uint64_t& word, bool& after_separator) {
  const uint64_t backslashes = ZeroBytes(word ^ (kOnes * '\\'));
  const uint64_t separators = ZeroBytes(word ^ (kOnes * '/')) | backslashes;
  if ((separators & (separators >> 8)) != 0 || (after_separator && (separators & 0x80))) {
    return false;
  }
  // 'a'-'z' lose their 0x20 bit; bytes with the high bit set are never letters.
  const uint64_t low = word & kLowBits;
  const uint64_t at_least_a = low + kOnes * (0x80 - 'a');
  const uint64_t beyond_z = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t letters = at_least_a & ~beyond_z & ~word & kHighBits;
  word ^= letters >> 2;
  word ^= (backslashes >> 7) * uint64_t{'\\' ^ '/'};
  after_separator = (separators >> 63) != 0;
  return true;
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
  // The first length % 8 bytes go as one word behind zero bytes (from the
  // register those zeros turn into the initial value), then eight bytes at a
  // time; a word that drops separators goes byte by byte.
  if (const size_t head = length % 8; head != 0) {
    uint64_t word = 0;  // zero bytes are neither separators nor letters
    std::memcpy(reinterpret_cast<uint8_t*>(&word) + (8 - head), p, head);
    if (NormaliseWord(word, after_separator)) {
      crc = FeedWord(kCrc64.starts[8 - head], word);
    } else {
      for (size_t i = 0; i < head; ++i) crc = FeedByte(crc, p[i], after_separator);
    }
    p += head;
    length -= head;
  }
  for (; length > 0; p += 8, length -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (NormaliseWord(word, after_separator)) {
      crc = FeedWord(crc, word);
    } else {
      for (size_t i = 0; i < 8; ++i) crc = FeedByte(crc, p[i], after_separator);
    }
  }
  return ~crc;
}

}  // namespace tsr
