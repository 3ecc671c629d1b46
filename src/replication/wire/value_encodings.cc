// The integer, float and angle encodings of the bit stream.
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/numbers/saturating_cast.h"
#include "replication/wire/bit_stream.h"

namespace tsr::il {
namespace {

constexpr uint32_t kRplIdLowMask = 0x3FFFFFFFu;
constexpr uint64_t kVarUInt64LowMask = 0x1FFFFFFFFFFFFFFFull;
constexpr float kInvPi = 0.31830987f;
// Pi / 127, the angle of one step; it must match the factor 127 in WriteRadian.
constexpr float kRadianStep = 0.02473695f;
constexpr float kQuatOffset = 0.70710653f;
// 1023 steps across twice kQuatOffset. kQuatStep is the inverse, so the two change together.
constexpr float kQuatScale = 723.37048f;
constexpr float kQuatStep = 0.0013824175f;

// Zero counts as one bit, which puts it in the short 8-bit form.
uint32_t SignificantBits(uint64_t v) {
  return v == 0 ? 1 : 64 - std::countl_zero(v);
}

// The flag-count-bytes form shared by the 32- and 64-bit variable-length encodings.
bool WriteVarBits(BitStream& s, uint64_t v) {
  const uint32_t b = SignificantBits(v);
  if (b <= 7) return s.WriteValue(0, 1) && s.WriteValue(v, 7);
  // 300 has 9 significant bits, so it takes two bytes: k_minus_one is 1 and the form is 1 + 3 + 16
  // = 20 bits. Eight bytes give 7, the most the 3-bit field holds.
  const uint32_t k_minus_one = (b + 7) / 8 - 1;
  return s.WriteValue(1, 1) && s.WriteValue(k_minus_one, 3) &&
         s.WriteValue(v, 8 * (k_minus_one + 1));
}

// The variable-length form of a 32-bit value as one field (at most 36 bits), so that an
// encoding can put it and its prefix in one write.
struct VarField {
  uint64_t bits;
  uint32_t count;
};

VarField VarFieldOf(uint32_t v) {
  const uint32_t b = SignificantBits(v);
  if (b <= 7) return {uint64_t{v} << 1, 8};
  const uint32_t k_minus_one = (b + 7) / 8 - 1;
  // Flag in bit 0, byte count in bits 1-3, value from bit 4. Fields go out lowest bit first, so
  // this must stay bit for bit what WriteVarBits sends: 300 gives 4803 in 20 bits.
  return {1 | uint64_t{k_minus_one} << 1 | uint64_t{v} << 4, 4 + 8 * (k_minus_one + 1)};
}

bool ReadVarBits(BitStream& s, uint64_t* v, uint32_t max_bytes) {
  *v = 0;
  uint32_t flag = 0;
  if (!s.ReadBits(&flag, 1)) return false;
  if (flag == 0) return s.ReadBits(v, 7);
  uint32_t k_minus_one = 0;
  if (!s.ReadBits(&k_minus_one, 3)) return false;
  // Refuses a count wider than the caller's type before the value is read. The flag and count are
  // consumed by then; the position is not moved back.
  if (k_minus_one + 1 > max_bytes) return false;
  return s.ReadBits(v, 8 * (k_minus_one + 1));
}

// Truncation toward zero that stays defined for values no int32 holds (they give 0).
int32_t TruncateToInt32(float v) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

// floor() as an int32 without a library call; values no int32 holds give 0.
int32_t FloorToInt32(float v) {
  const int32_t t = TruncateToInt32(v);
  // Truncation rounds negatives up: -2.5 gives -2, which is above the input, so the result becomes
  // -3.
  return static_cast<float>(t) > v ? t - 1 : t;
}

}  // namespace

bool BitStream::WriteVarUInt(uint32_t value) {
  return WriteVarBits(*this, value);
}

bool BitStream::ReadVarUInt(uint32_t* value) {
  uint64_t wide = 0;
  const bool ok = ReadVarBits(*this, &wide, 4);
  *value = static_cast<uint32_t>(wide);
  return ok;
}

bool BitStream::WriteInt(int32_t value) {
  const uint32_t sign = value < 0 ? 1 : 0;
  // Negating in unsigned arithmetic keeps the lowest int32 defined; its magnitude is 2^31.
  const uint32_t magnitude = sign ? 0u - static_cast<uint32_t>(value) : value;
  const VarField field = VarFieldOf(magnitude);
  // The sign goes in front of the magnitude: -5 has field 10 in 8 bits and is sent as 21 in 9
  // bits.
  return WriteValue(sign | field.bits << 1, 1 + field.count);
}

bool BitStream::ReadInt(int32_t* value) {
  *value = 0;
  uint32_t sign = 0;
  uint32_t magnitude = 0;
  if (!ReadBits(&sign, 1) || !ReadVarUInt(&magnitude)) return false;
  *value = static_cast<int32_t>(sign ? 0u - magnitude : magnitude);
  return true;
}

// The top two bits travel raw, so an id that sets them still gets a short form when its low 30
// bits are small: 0x80000003 takes 10 bits.
bool BitStream::WriteRplId(uint32_t id) {
  const VarField field = VarFieldOf(id & kRplIdLowMask);
  return WriteValue(id >> 30 | field.bits << 2, 2 + field.count);
}

bool BitStream::ReadRplId(uint32_t* id) {
  uint32_t high = 0;
  uint32_t low = 0;
  if (!ReadBits(&high, 2) || !ReadVarUInt(&low)) return false;
  *id = high << 30 | (low & kRplIdLowMask);
  return true;
}

bool BitStream::WriteVarUInt64(uint64_t value) {
  // The top three bits go apart for the same reason: a value with bit 63 set and a small rest
  // takes 11 bits.
  return WriteValue(value >> 61, 3) && WriteVarBits(*this, value & kVarUInt64LowMask);
}

bool BitStream::ReadVarUInt64(uint64_t* value) {
  *value = 0;
  uint64_t high = 0;
  uint64_t low = 0;
  if (!ReadBits(&high, 3) || !ReadVarBits(*this, &low, 8)) return false;
  *value = high << 61 | low;
  return true;
}

uint32_t IntRangeBits(int32_t min, int32_t max) {
  // Unsigned subtraction avoids signed overflow; a span of 2^31 or more shows up as negative and
  // takes the full 32 bits.
  auto d = static_cast<int32_t>(static_cast<uint32_t>(max) - static_cast<uint32_t>(min));
  if (d < 0) return 32;
  uint32_t w = 1;
  // [0, 10] halves 10 to 5, 2 and 1, giving 4 bits. A range of one value still takes one bit.
  while (d > 1) {
    d >>= 1;
    ++w;
  }
  return w;
}

// `value` must lie in the range: only the offset's low bits are sent, so 20 in [0, 10] would go
// out as 4.
bool BitStream::WriteIntRange(int32_t value, int32_t min, int32_t max) {
  const uint32_t offset = static_cast<uint32_t>(value) - static_cast<uint32_t>(min);
  return WriteValue(offset, IntRangeBits(min, max));
}

bool BitStream::ReadIntRange(int32_t* value, int32_t min, int32_t max) {
  *value = 0;
  uint32_t offset = 0;
  // Both ends must pass the same bounds, since these set the field's width and its base.
  if (!ReadBits(&offset, IntRangeBits(min, max))) return false;
  *value = static_cast<int32_t>(offset + static_cast<uint32_t>(min));
  return true;
}

bool BitStream::WriteFloat01(float value) {
  // NaN keeps this 255. 0.5 becomes 128, while 1.0 scales to 256 and is capped at 255, which the
  // reader turns back into exactly 1.0.
  uint32_t byte = 255;
  // A negative value has no byte; it is sent as 0 rather than a wrapped or mirrored one.
  if (!std::isnan(value))
    byte = value <= 0.0f ? 0 : SaturatingCast<uint32_t>(std::fmin(value * 256.0f, 255.0f));
  return WriteValue(byte, 8);
}

bool BitStream::ReadFloat01(float* value) {
  uint32_t byte = 0;
  if (!ReadBits(&byte, 8)) return false;
  *value = byte == 255 ? 1.0f : static_cast<float>(byte) * (1.0f / 256.0f);
  return true;
}

uint16_t FloatToHalfBits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  // Moves the exponent from bias 127 to bias 15, so 1.0 has e = 15 and infinity or NaN has 255 -
  // 112 = 143.
  const int32_t e = static_cast<int32_t>((bits >> 23) & 0xFF) - 112;
  const uint32_t m = bits & 0x7FFFFFu;
  // Too small for a normal half: the implicit leading one is made explicit and shifted down. 2^-15
  // has e = 0 and gives 0x200. Below -10 nothing is left, and the sign is dropped too.
  if (e <= 0) {
    if (e < -10) return 0;
    return static_cast<uint16_t>((((m | 0x800000u) >> (1 - e)) >> 13) | sign);
  }
  if (e == 143) {
    if (m == 0) return static_cast<uint16_t>(0x7C00u | sign);
    const uint32_t mantissa = m >> 13;
    // A NaN whose upper mantissa bits are all zero gets its lowest bit set, or it would turn into
    // infinity.
    return static_cast<uint16_t>(0x7C00u | sign | mantissa | (mantissa == 0 ? 1u : 0u));
  }
  // Finite values from 65536 on become infinity.
  if (e > 30) return static_cast<uint16_t>(0x7C00u | sign);
  return static_cast<uint16_t>((static_cast<uint32_t>(e) << 10) | (m >> 13) | sign);
}

float HalfBitsToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  uint32_t a = half & 0x7FFFu;
  if (a >= 0x400) {
    // Adds 112 to the exponent, so 0x3C00 becomes the bits of 1.0f. Infinity and NaN need the
    // second addition to reach exponent 255.
    a += 0x1C000;
    if (a > 0x23BFF) a += 0x1C000;
    return std::bit_cast<float>(sign | a << 13);
  }
  // Subnormal halves are multiples of 2^-24; zero comes this way too and keeps its sign.
  const float magnitude = static_cast<float>(a) * 0x1p-24f;
  return sign ? -magnitude : magnitude;
}

bool BitStream::WriteHalf(float value) {
  return WriteValue(FloatToHalfBits(value), 16);
}

bool BitStream::ReadHalf(float* value) {
  uint32_t half = 0;
  if (!ReadBits(&half, 16)) return false;
  *value = HalfBitsToFloat(static_cast<uint16_t>(half));
  return true;
}

bool BitStream::WriteRadian(float value) {
  const float t = std::fabs(value * kInvPi);
  // Whole half-turns; every float from 2^62 on (and infinity, NaN) is an even count with no
  // fraction.
  float f = 0.0f;
  if (t < 0x1p62f) {
    const auto k = SaturatingCast<int64_t>(t);
    f = t - static_cast<float>(k);
    // An odd count of half-turns lands on the opposite side: 3 pi / 2 gives t = 1.5, k = 1 and f =
    // -0.5, sent as -63 and read back as about -1.558.
    if ((k & 1) != 0) f -= 1.0f;
  }
  if (value < 0) f = -f;
  const uint32_t byte = static_cast<uint8_t>(static_cast<int8_t>(TruncateToInt32(f * 127.0f)));
  return WriteValue(byte, 8);
}

bool BitStream::ReadRadian(float* value) {
  uint32_t byte = 0;
  if (!ReadBits(&byte, 8)) return false;
  *value = static_cast<float>(static_cast<int8_t>(byte)) * kRadianStep;
  return true;
}

bool BitStream::ReadResourceId(uint64_t* id) {
  *id = 0;
  return ReadBits(id, 64);
}

uint32_t BitStream::PackQuaternion(const Quaternion& q) {
  const float c[4] = {q.x, q.y, q.z, q.w};
  uint32_t largest = 3;
  // Finds the component to leave out; w wins a tie with the others.
  for (uint32_t i = 0; i < 3; ++i) {
    if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
  }
  // q and -q are the same rotation, so the sign is flipped to make the omitted component positive,
  // as the reader's square root assumes.
  const float sign = c[largest] < 0 ? -1.0f : 1.0f;
  uint32_t word = largest;
  for (uint32_t j = 1; j <= 3; ++j) {
    // The other three follow the largest in cyclic order, rounded to 10-bit steps: 0.5 becomes
    // field 873, which reads back as about 0.4997.
    const float scaled = (sign * c[(largest + j) & 3] + kQuatOffset) * kQuatScale + 0.5f;
    // Fields are not masked: an out-of-range component spills into the next one, as peers do.
    word |= static_cast<uint32_t>(FloorToInt32(scaled)) << (2 + 10 * (j - 1));
  }
  return word;
}

Quaternion BitStream::UnpackQuaternion(uint32_t word) {
  const uint32_t largest = word & 3;
  float c[4] = {};
  float rest = 1.0f;
  for (uint32_t j = 1; j <= 3; ++j) {
    const uint32_t field = (word >> (2 + 10 * (j - 1))) & 0x3FF;
    const float v = static_cast<float>(field) * kQuatStep - kQuatOffset;
    c[(largest + j) & 3] = v;
    // What the squares leave of unit length is the square of the omitted component.
    rest -= v * v;
  }
  // Crafted fields can square to more than 1; the root of a negative would leave a NaN.
  c[largest] = std::sqrt(std::fmax(0.0f, rest));
  // Rounded fields, or a remainder clamped to 0, leave the length off 1; fields of 1023 alone sum
  // to about 1.5. Scaling restores a unit quaternion.
  const float sum = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3];
  if (sum > 0) {
    const float scale = 1.0f / std::sqrt(sum);
    for (float& v : c) v *= scale;
  }
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace tsr::il
