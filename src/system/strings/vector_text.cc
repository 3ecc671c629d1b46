#include "system/strings/vector_text.h"

#include <cctype>

namespace tsr {
namespace {

// Any exponent from 39 on already turns PowInt(10, e) into infinity, so larger
// ones change no result; bounding them keeps the digit sum from overflowing
// and PowInt from looping billions of times on a long exponent.
constexpr int32_t kMaxDecimalExponent = 64;

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads an optional sign; returns true for '-'.
bool ReadSign(const char** p) {
  const char c = **p;
  if (c != '-' && c != '+') return false;
  ++*p;
  return c == '-';
}

int32_t ReadExponentDigits(const char** p) {
  int32_t exponent = 0;
  for (; IsDigit(**p); ++*p) {
    exponent = exponent * 10 + (**p - '0');
    if (exponent > kMaxDecimalExponent) exponent = kMaxDecimalExponent;
  }
  return exponent;
}

float ReadFloat(const char** p) {
  const bool negative = ReadSign(p);
  float value = 0.0f;
  for (; IsDigit(**p); ++*p) value = value * 10.0f + static_cast<float>(**p - '0');
  if (**p == '.') {
    ++*p;
    float factor = 0.1f;
    for (; IsDigit(**p); ++*p) {
      value += static_cast<float>(**p - '0') * factor;
      factor *= 0.1f;
    }
  }
  if (**p == 'e' || **p == 'E') {
    ++*p;
    const bool negative_exponent = ReadSign(p);
    const float scale = PowInt(10, ReadExponentDigits(p));
    // 0 times an infinite scale would be NaN; zero stays zero at any exponent.
    if (negative_exponent) {
      value /= scale;
    } else if (value != 0.0f) {
      value *= scale;
    }
  }
  return negative ? -value : value;
}

void ParseFloats(float* out, int count, const char* text) {
  for (int i = 0; i < count; ++i) out[i] = 0.0f;
  if (text == nullptr) return;
  const char* p = text;
  for (int i = 0; i < count && *p != '\0'; ++i) {
    while (IsSpace(*p)) ++p;
    out[i] = ReadFloat(&p);
    if (IsSpace(*p)) ++p;
  }
}

}  // namespace

float PowInt(int32_t base, int32_t exponent) {
  const float b = static_cast<float>(base);
  float result = 1.0f;
  for (; exponent >= 8; exponent -= 8) {
    for (int i = 0; i < 8; ++i) result *= b;
  }
  for (; exponent > 0; --exponent) result *= b;
  return result;
}

void ParseFloats2(float* out, const char* text) {
  ParseFloats(out, 2, text);
}
void ParseFloats3(float* out, const char* text) {
  ParseFloats(out, 3, text);
}
void ParseFloats4(float* out, const char* text) {
  ParseFloats(out, 4, text);
}

Vector2& StringToVector2(Vector2& out, const char* text) {
  float v[2];
  ParseFloats2(v, text);
  out = {v[0], v[1]};
  return out;
}

Vector3& StringToVector3(Vector3& out, const char* text) {
  float v[3];
  ParseFloats3(v, text);
  out = {v[0], v[1], v[2]};
  return out;
}

Vector4& StringToVector4(Vector4& out, const char* text) {
  float v[4];
  ParseFloats4(v, text);
  out = {v[0], v[1], v[2], v[3]};
  return out;
}

}  // namespace tsr
