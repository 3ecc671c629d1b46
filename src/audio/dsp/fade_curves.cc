#include "audio/dsp/fade_curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tsr {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kExpMinus10 = 4.539993e-5f;

float LinearIn(float x) {
  return x;
}
float LinearOut(float x) {
  return 1.0f - x;
}
float SquareIn(float x) {
  return x * x;
}
float SquareOut(float x) {
  return 1.0f - x * x;
}
float SmoothIn(float x) {
  return (3.0f - 2.0f * x) * x * x;
}
float SmoothOut(float x) {
  return 1.0f - (3.0f - 2.0f * x) * x * x;
}
float CosineIn(float x) {
  return 0.5f - 0.5f * std::cos(kPi * x);
}
float CosineOut(float x) {
  return 0.5f * (std::cos(kPi * x) + 1.0f);
}
float ExpIn(float x) {
  return std::exp(8.0f * x + 2.0f) * kExpMinus10;
}
float ExpOut(float x) {
  return 1.0f - std::exp(8.0f * x + 2.0f) * kExpMinus10;
}
float SqrtIn(float x) {
  return std::sqrt(x);
}
float SqrtOut(float x) {
  return std::sqrt(1.0f - x);
}

// The lane-wise shapes of the block forms: one group of four positions into four gains.
struct LinearInLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = x[l];
  }
};
struct LinearOutLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = 1.0f - x[l];
  }
};
struct SquareInLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = x[l] * x[l];
  }
};
struct SquareOutLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = 1.0f - x[l] * x[l];
  }
};
struct SmoothInLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = (3.0f - 2.0f * x[l]) * x[l] * x[l];
  }
};
struct SmoothOutLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = 1.0f - (3.0f - 2.0f * x[l]) * x[l] * x[l];
  }
};
struct CosineInLanes {
  static void Apply(const float* x, float* y) {
    CosinePiLanes(x, y);
    for (int l = 0; l < 4; ++l) y[l] = 1.0f - 0.5f * (y[l] + 1.0f);
  }
};
struct CosineOutLanes {
  static void Apply(const float* x, float* y) {
    CosinePiLanes(x, y);
    for (int l = 0; l < 4; ++l) y[l] = 0.5f * (y[l] + 1.0f);
  }
};
struct ExpInLanes {
  static void Apply(const float* x, float* y) {
    float a[4];
    for (int l = 0; l < 4; ++l) a[l] = 8.0f * x[l] + 2.0f;
    ExpLanes(a, y);
    for (int l = 0; l < 4; ++l) y[l] *= kExpMinus10;
  }
};
struct ExpOutLanes {
  static void Apply(const float* x, float* y) {
    ExpInLanes::Apply(x, y);
    for (int l = 0; l < 4; ++l) y[l] = 1.0f - y[l];
  }
};
struct SqrtInLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = std::sqrt(x[l]);
  }
};
struct SqrtOutLanes {
  static void Apply(const float* x, float* y) {
    for (int l = 0; l < 4; ++l) y[l] = std::sqrt(1.0f - x[l]);
  }
};

template <class Lanes>
void BlockGenerator(uint32_t count, const void*, FadeBlock* block) {
  count = std::min(count, kFadeBlockCapacity);
  float position[4];
  float step[4];
  std::memcpy(position, block->position, sizeof position);
  std::memcpy(step, block->step, sizeof step);
  for (uint32_t i = 0; i < count; i += 4) {
    Lanes::Apply(position, block->gains + i);
    // The lane-wise minimum holds the final value once a lane reaches the end.
    for (int l = 0; l < 4; ++l) position[l] = std::min(position[l] + step[l], 1.0f);
  }
  std::memcpy(block->position, position, sizeof position);
}

void FillBlock(uint32_t count, FadeBlock* block, float value) {
  count = std::min(count, kFadeBlockCapacity);
  const uint32_t rounded = (count + 3) & ~3u;
  std::fill(block->gains, block->gains + rounded, value);
}

}  // namespace

float FadeConstantOne(float) {
  return 1.0f;
}
float FadeConstantZero(float) {
  return 0.0f;
}

void FadeBlockConstantOne(uint32_t count, const void*, FadeBlock* block) {
  FillBlock(count, block, 1.0f);
}

void FadeBlockConstantZero(uint32_t count, const void*, FadeBlock* block) {
  FillBlock(count, block, 0.0f);
}

void CosinePiLanes(const float* x, float* out) {
  static constexpr float kTaylor[12] = {
      1.0f,           -0.5f,           0.041666668f,   -0.0013888889f,
      2.4801588e-5f,  -2.755732e-7f,   2.0876758e-9f,  -1.1470745e-11f,
      4.7794773e-14f, -1.5619207e-16f, 4.1103176e-19f, -8.896791e-22f};
  constexpr float kTwoPi = 2.0f * kPi;
  for (int l = 0; l < 4; ++l) {
    float y = kPi * x[l];
    // Reduced by whole turns; positions in [0, 1] need none.
    y -= kTwoPi * std::floor(y / kTwoPi);
    const float y2 = y * y;
    float sum = kTaylor[11];
    for (int k = 10; k >= 0; --k) sum = sum * y2 + kTaylor[k];
    out[l] = sum;
  }
}

void ExpLanes(const float* x, float* out) {
  for (int l = 0; l < 4; ++l) {
    float v = std::clamp(x[l], -88.3762626647949f, 88.3762626647949f);
    const float n = std::floor(v * 1.44269504088896341f + 0.5f);
    v = v - n * 0.693359375f - n * -2.12194440e-4f;
    const float z = v * v;
    float y = 1.9875691500e-4f;
    y = y * v + 1.3981999507e-3f;
    y = y * v + 8.3334519073e-3f;
    y = y * v + 4.1665795894e-2f;
    y = y * v + 1.6666665459e-1f;
    y = y * v + 5.0000001201e-1f;
    y = y * z + v + 1.0f;
    // 2^n through the exponent bits.
    const int32_t bits = (static_cast<int32_t>(n) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    out[l] = y * scale;
  }
}

FadeCurvePair SelectFadeCurve(bool fade_out, uint8_t curve) {
  switch (curve) {
    case 1:
      return fade_out ? FadeCurvePair{LinearOut, BlockGenerator<LinearOutLanes>}
                      : FadeCurvePair{LinearIn, BlockGenerator<LinearInLanes>};
    case 2:
      return fade_out ? FadeCurvePair{SquareOut, BlockGenerator<SquareOutLanes>}
                      : FadeCurvePair{SquareIn, BlockGenerator<SquareInLanes>};
    case 4:
      return fade_out ? FadeCurvePair{SmoothOut, BlockGenerator<SmoothOutLanes>}
                      : FadeCurvePair{SmoothIn, BlockGenerator<SmoothInLanes>};
    case 8:
      return fade_out ? FadeCurvePair{CosineOut, BlockGenerator<CosineOutLanes>}
                      : FadeCurvePair{CosineIn, BlockGenerator<CosineInLanes>};
    case 16:
      return fade_out ? FadeCurvePair{ExpOut, BlockGenerator<ExpOutLanes>}
                      : FadeCurvePair{ExpIn, BlockGenerator<ExpInLanes>};
    case 32:
      return fade_out ? FadeCurvePair{SqrtOut, BlockGenerator<SqrtOutLanes>}
                      : FadeCurvePair{SqrtIn, BlockGenerator<SqrtInLanes>};
    default:
      return fade_out ? FadeCurvePair{FadeConstantZero, FadeBlockConstantZero}
                      : FadeCurvePair{FadeConstantOne, FadeBlockConstantOne};
  }
}

}  // namespace tsr
