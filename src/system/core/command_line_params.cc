#include "system/core/command_line_params.h"

#include <bit>
#include <cstring>

namespace tsr {
namespace {

// "A"-"Z" to "a"-"z", no other byte; without a branch, as names mix cases freely.
inline uint8_t FoldAsciiByte(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return static_cast<uint8_t>(byte | (static_cast<uint8_t>(byte - 'A') < 26 ? 0x20 : 0));
}

// FoldAsciiByte on each byte of a word.
inline uint64_t FoldAsciiWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x80 * kOnes;
  const uint64_t low_seven = word & ~kHighBits;
  // Per byte (of the low seven bits, so no carry crosses a byte): the high bit is set when the
  // byte is at least 'A', and when it is above 'Z'.
  const uint64_t at_least_a = low_seven + (0x80 - 'A') * kOnes;
  const uint64_t above_z = low_seven + (0x7F - 'Z') * kOnes;
  const uint64_t upper = (at_least_a ^ above_z) & ~word & kHighBits;
  return word | (upper >> 2);
}

// Bytes from 0x80 up add negative values.
inline uint32_t FoldedSigned(char c) {
  return static_cast<uint32_t>(static_cast<int8_t>(FoldAsciiByte(c)));
}

}  // namespace

uint32_t CommandLineParamTraits::Hash(const char* name) {
  uint32_t hash = 0;
  if (name == nullptr) return hash;
  const size_t length = std::strlen(name);
  size_t i = 0;
  // Eight characters per step, folded together, with the powers of 37 (equal modulo 2^32), so
  // the multiplications do not form one long chain.
  constexpr uint32_t kP1 = 37u;
  constexpr uint32_t kP2 = kP1 * kP1;
  constexpr uint32_t kP3 = kP2 * kP1;
  constexpr uint32_t kP4 = kP3 * kP1;
  constexpr uint32_t kP5 = kP4 * kP1;
  constexpr uint32_t kP6 = kP5 * kP1;
  constexpr uint32_t kP7 = kP6 * kP1;
  constexpr uint32_t kP8 = kP7 * kP1;
  for (; i + 8 <= length; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, name + i, 8);
    word = FoldAsciiWord(word);
    static_assert(std::endian::native == std::endian::little,
                  "the first character is the lowest byte");
    const auto c = [word](int k) {
      return static_cast<uint32_t>(static_cast<int8_t>(static_cast<uint8_t>(word >> (8 * k))));
    };
    hash = hash * kP8 + c(0) * kP7 + c(1) * kP6 + c(2) * kP5 + c(3) * kP4 + c(4) * kP3 +
           c(5) * kP2 + c(6) * kP1 + c(7);
  }
  for (; i < length; ++i) hash = hash * 37 + FoldedSigned(name[i]);
  return hash;
}

bool CommandLineParamTraits::Equal(const DynStringBase& key, const char* name) {
  const char* text = key.data();
  if (text == name) return true;
  if (text == nullptr || name == nullptr) return false;
  // Equal under StrICmp: the same length (folding keeps every byte non-zero) and every folded
  // byte the same, eight at a time.
  const size_t length = key.Length();
  if (std::strlen(name) != length) return false;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, text + i, 8);
    std::memcpy(&b, name + i, 8);
    if (FoldAsciiWord(a) != FoldAsciiWord(b)) return false;
  }
  for (; i < length; ++i) {
    if (FoldAsciiByte(text[i]) != FoldAsciiByte(name[i])) return false;
  }
  return true;
}

}  // namespace tsr
