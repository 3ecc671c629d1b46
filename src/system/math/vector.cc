#include <atomic>
#include <cfloat>

#include "system/math/math_types.h"

namespace tsr {
namespace {

// A squared length turned into a length: 0 when small, the (infinite) square
// itself when it overflowed, else through the reciprocal estimate.
float LengthFromSquare(float sq) {
  if (sq <= kSmallLengthSq) return 0.0f;
  if (sq > FLT_MAX) return sq;
  return sq * FastInvSqrt(sq);
}

// Plain loads and stores, like the engine's other users of this state: racing
// callers may draw the same value, which is harmless for random numbers.
std::atomic<uint32_t> g_random_state{0};

}  // namespace

void Vector2::FromVector3(const Vector3& v) {
  x = v.x;
  y = v.y;
}

float Vector3::Length() const {
  return LengthFromSquare(LengthSq(*this));
}

float Vector3::Distance(const Vector3& a, const Vector3& b) {
  return LengthFromSquare(LengthSq(a - b));
}

void Vector3::Normalize() {
  const float sq = LengthSq(*this);
  if (sq <= kSmallLengthSq) return;
  *this = *this * FastInvSqrt(sq);
}

float Vector3::NormalizeSize() {
  const float sq = LengthSq(*this);
  if (sq <= kSmallLengthSq) return 0.0f;
  const float factor = FastInvSqrt(sq);
  *this = *this * factor;
  return 1.0f / factor;
}

void Vector3::Normalized(const Vector3& v, Vector3& out) {
  out = v;
  out.Normalize();
}

void SetEngineRandomState(uint32_t state) {
  g_random_state.store(state, std::memory_order_relaxed);
}

uint32_t GetEngineRandomState() {
  return g_random_state.load(std::memory_order_relaxed);
}

uint32_t EngineRandomNext() {
  const uint32_t state = g_random_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_random_state.store(state, std::memory_order_relaxed);
  return (state >> 16) & 0x7FFF;
}

}  // namespace tsr
