/*
 * Evaluates the math functions of expressions on raw 32-bit cells. A callback reads its arguments
 * from `a` in parameter order, interprets the bits as its table row declares, and writes one
 * result cell. It reads its inputs before that write, so `r` may be the same cell as an argument.
 * The table at the end ties names and types to callbacks, with one row per overload; conversion
 * rows have no callback, and those that change the representation name an opcode instead.
 */
#include "animation/expr/anim_expr_math.h"

#include <cmath>
#include <initializer_list>

#include "animation/expr/anim_expr_cells.h"
#include "animation/runtime/anim_expr.h"

namespace tsr {

namespace {

using anim_expr::AsFloat;
using anim_expr::AsInt;
using anim_expr::FromFloat;
using anim_expr::FromInt;

constexpr uint8_t kB = kAnimExprBool;
constexpr uint8_t kI = kAnimExprInt;
constexpr uint8_t kF = kAnimExprFloat;

void AbsInt(const uint32_t* a, uint32_t* r) {
  // Negating in unsigned arithmetic leaves the most negative int as it is.
  *r = AsInt(a[0]) < 0 ? 0u - a[0] : a[0];
}
// Clears only the sign bit, so -0.0 becomes 0.0 and a NaN stays a NaN.
void AbsFloat(const uint32_t* a, uint32_t* r) {
  *r = a[0] & 0x7FFFFFFFu;
}
// The lower bound is tested first, which matters when the bounds are crossed: with bounds 10 and
// 0, a value of 5 gives 10 but a value of 20 gives 0.
void ClampInt(const uint32_t* a, uint32_t* r) {
  const int32_t v = AsInt(a[0]), lo = AsInt(a[1]), hi = AsInt(a[2]);
  *r = FromInt(v < lo ? lo : (v > hi ? hi : v));
}
// The lower bound is applied last and wins when bounds are crossed: value 20 with bounds 10 and 0
// gives 10, unlike the int form. A NaN value is dropped by fmin and yields the upper bound when
// the bounds are in order.
void ClampFloat(const uint32_t* a, uint32_t* r) {
  const float smaller = std::fmin(AsFloat(a[2]), AsFloat(a[0]));
  *r = FromFloat(std::fmax(AsFloat(a[1]), smaller));
}
void Cos(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(std::cos(AsFloat(a[0])));
}
void Deg(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(AsFloat(a[0]) * 57.295776f);
}
void InRangeInt(const uint32_t* a, uint32_t* r) {
  *r = AsInt(a[1]) <= AsInt(a[0]) && AsInt(a[0]) <= AsInt(a[2]);
}
void InRangeFloat(const uint32_t* a, uint32_t* r) {
  *r = AsFloat(a[1]) <= AsFloat(a[0]) && AsFloat(a[0]) <= AsFloat(a[2]);
}
// Neither bound counts as inside, so for ints the range 0 to 1 contains nothing.
void InRangeExclusiveInt(const uint32_t* a, uint32_t* r) {
  *r = AsInt(a[1]) < AsInt(a[0]) && AsInt(a[0]) < AsInt(a[2]);
}
void InRangeExclusiveFloat(const uint32_t* a, uint32_t* r) {
  *r = AsFloat(a[1]) < AsFloat(a[0]) && AsFloat(a[0]) < AsFloat(a[2]);
}
// The bit number is taken modulo 32, because shifting a 32-bit value by 32 or more is undefined;
// bit 33 therefore reads bit 1.
void IsBitSet(const uint32_t* a, uint32_t* r) {
  *r = (a[0] >> (a[1] & 31u)) & 1u;
}
void NormalizeInt(const uint32_t* a, uint32_t* r) {
  // Differences wrap; equal bounds give 0 rather than a division by zero.
  const auto range = static_cast<int32_t>(a[2] - a[1]);
  const auto offset = static_cast<int32_t>(a[0] - a[1]);
  // Integer division leaves only 0 or 1 after clamping: in the range 0 to 10, a value of 5 gives 0
  // and 10 gives 1.
  const int32_t q = range == 0 ? 0 : anim_expr::DivideWrapped(offset, range);
  *r = FromInt(q < 0 ? 0 : (q > 1 ? 1 : q));
}
void NormalizeFloat(const uint32_t* a, uint32_t* r) {
  // Equal bounds divide by zero: a value above them gives infinity and ends at 1, one below ends
  // at 0, and one equal to them gives NaN, which fmin turns into 1.
  const float q = (AsFloat(a[0]) - AsFloat(a[1])) / (AsFloat(a[2]) - AsFloat(a[1]));
  *r = FromFloat(std::fmax(std::fmin(q, 1.0f), 0.0f));
}
void MaskInt(const uint32_t* a, uint32_t* r) {
  *r = a[0] & a[1];
}
void MaxInt(const uint32_t* a, uint32_t* r) {
  *r = AsInt(a[0]) > AsInt(a[1]) ? a[0] : a[1];
}
// When one argument is NaN, fmax returns the other; MinFloat behaves the same way through fmin.
void MaxFloat(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(std::fmax(AsFloat(a[0]), AsFloat(a[1])));
}
void MinInt(const uint32_t* a, uint32_t* r) {
  *r = AsInt(a[0]) < AsInt(a[1]) ? a[0] : a[1];
}
void MinFloat(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(std::fmin(AsFloat(a[0]), AsFloat(a[1])));
}
void Rad(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(AsFloat(a[0]) * 0.017453292f);
}
void Sin(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(std::sin(AsFloat(a[0])));
}
// Starts flat and reaches 1 with slope 1; x = 0.5 gives 1.5 * 0.25 = 0.375. The input is not
// clamped, here or in the other curves.
void EaseIn(const uint32_t* a, uint32_t* r) {
  const float x = AsFloat(a[0]);
  *r = FromFloat((2.0f - x) * x * x);
}
// Mirror image of EaseIn, equal to 1 - EaseIn(1 - x): it starts with slope 1 and ends flat, and
// 0.5 gives 0.625.
void EaseOut(const uint32_t* a, uint32_t* r) {
  const float x = AsFloat(a[0]);
  *r = FromFloat(x * x * (1.0f - x) + x);
}
// The cubic 3x² - 2x³, flat at both ends; x = 0.25 gives 2.5 * 0.0625 = 0.15625.
void CurveS(const uint32_t* a, uint32_t* r) {
  const float x = AsFloat(a[0]);
  *r = FromFloat((3.0f - (x + x)) * x * x);
}
void CurveS2(const uint32_t* a, uint32_t* r) {
  const float x = AsFloat(a[0]);
  const float w = (1.0f - x) * (1.0f - x);
  *r = FromFloat(x * x * w + (1.0f - w) * (1.0f - w));
}
// The squared (1 - x) damps the cosine, so the curve swings around 1 and settles there at x = 1.
// Results can exceed 1: x = 0.4 gives about 1.36.
void CurveSpring(const uint32_t* a, uint32_t* r) {
  const float x = AsFloat(a[0]);
  *r = FromFloat(1.0f - std::cos(20.0f * x * x) * (1.0f - x) * (1.0f - x));
}
// The third argument is not clamped, so 1.5 between 0 and 10 extrapolates to 15.
void Lerp(const uint32_t* a, uint32_t* r) {
  const float from = AsFloat(a[0]);
  *r = FromFloat((AsFloat(a[1]) - from) * AsFloat(a[2]) + from);
}
// A base of zero or below gives 0 whatever the exponent, which avoids the NaN of a negative base
// with a fractional exponent.
void PowFloat(const uint32_t* a, uint32_t* r) {
  const float base = AsFloat(a[0]);
  *r = FromFloat(base > 0.0f ? std::pow(base, AsFloat(a[1])) : 0.0f);
}
// Whole exponents are defined for negative bases, so there is no base check: -2 to the power 3 is
// -8.
void PowFloatInt(const uint32_t* a, uint32_t* r) {
  const float base = AsFloat(a[0]);
  const int32_t exponent = AsInt(a[1]);
  *r = FromFloat(exponent == 2 ? base * base : std::pow(base, static_cast<float>(exponent)));
}
// Doubles hold both ints exactly, and the float result lets a negative exponent work: 2 to the
// power -1 is 0.5.
void PowInt(const uint32_t* a, uint32_t* r) {
  *r = FromFloat(static_cast<float>(
      std::pow(static_cast<double>(AsInt(a[0])), static_cast<double>(AsInt(a[1])))));
}

// The argument count comes from the types alone; names are optional and label the first parameters
// in order. Neither list may outgrow the row's arrays.
AnimExprFunctionRow Row(const char* name, uint8_t result, std::initializer_list<uint8_t> types,
                        std::initializer_list<const char*> names, AnimExprMathCallback callback,
                        uint8_t emit = kAnimExprEmitCall) {
  AnimExprFunctionRow row;
  row.name = name;
  row.resultType = result;
  row.argumentCount = static_cast<uint32_t>(types.size());
  uint32_t i = 0;
  for (uint8_t type : types) row.argumentTypes[i++] = type;
  i = 0;
  for (const char* argument : names) row.argumentNames[i++] = argument;
  row.emitKind = emit;
  row.math = callback;
  return row;
}

// A row's position is the index that generated code carries as its operand, so reordering rows
// changes which function existing code refers to. The number of rows must match
// kAnimExprMathRowCount, since a shortfall would leave rows without a function at the end.
struct MathRows {
  AnimExprFunctionRow rows[kAnimExprMathRowCount];

  MathRows()
      : rows{
            Row("abs", kI, {kI}, {}, AbsInt),
            Row("abs", kF, {kF}, {}, AbsFloat),
            Row("clamp", kI, {kI, kI, kI}, {"value", "lowerBound", "upperBound"}, ClampInt),
            Row("clamp", kF, {kF, kF, kF}, {"value", "lowerBound", "upperBound"}, ClampFloat),
            Row("cos", kF, {kF}, {}, Cos),
            Row("deg", kF, {kF}, {"radians"}, Deg),
            Row("float", kF, {kB}, {}, nullptr, FFromInt_I),
            Row("float", kF, {kI}, {}, nullptr, FFromInt_I),
            Row("float", kF, {kF}, {}, nullptr),
            Row("inRange", kB, {kI, kI, kI}, {"value", "lowerBound", "upperBound"}, InRangeInt),
            Row("inRange", kB, {kF, kF, kF}, {"value", "lowerBound", "upperBound"}, InRangeFloat),
            Row("inRangeExclusive", kB, {kI, kI, kI}, {"value", "lowerBound", "upperBound"},
                InRangeExclusiveInt),
            Row("inRangeExclusive", kB, {kF, kF, kF}, {"value", "lowerBound", "upperBound"},
                InRangeExclusiveFloat),
            Row("int", kI, {kB}, {}, nullptr),
            Row("int", kI, {kI}, {}, nullptr),
            Row("int", kI, {kF}, {}, nullptr, IFromFloat_F),
            Row("isbitset", kB, {kI, kI}, {"bits", "bitNumber"}, IsBitSet),
            Row("normalize", kI, {kI, kI, kI}, {"value", "lowerBound", "upperBound"}, NormalizeInt),
            Row("normalize", kF, {kF, kF, kF}, {"value", "lowerBound", "upperBound"},
                NormalizeFloat),
            Row("maskint", kI, {kI, kI}, {"bits", "mask"}, MaskInt),
            Row("max", kI, {kI, kI}, {}, MaxInt),
            Row("max", kF, {kF, kF}, {}, MaxFloat),
            Row("min", kI, {kI, kI}, {}, MinInt),
            Row("min", kF, {kF, kF}, {}, MinFloat),
            Row("rad", kF, {kF}, {"degrees"}, Rad),
            Row("sin", kF, {kF}, {"radians"}, Sin),
            Row("curve_easein", kF, {kF}, {}, EaseIn),
            Row("curve_easeout", kF, {kF}, {}, EaseOut),
            Row("curve_s", kF, {kF}, {}, CurveS),
            Row("curve_s2", kF, {kF}, {}, CurveS2),
            Row("curve_spring", kF, {kF}, {}, CurveSpring),
            Row("lerp", kF, {kF, kF, kF}, {"a", "b", "t"}, Lerp),
            Row("pow", kF, {kF, kF}, {"base", "exp"}, PowFloat),
            Row("pow", kF, {kF, kI}, {"base", "exp"}, PowFloatInt),
            Row("pow", kF, {kI, kI}, {"base", "exp"}, PowInt)} {}
};

}  // namespace

const AnimExprFunctionRow* GetAnimExprMathRows() {
  // Built once on the first call, so the returned pointer stays valid for the rest of the program.
  static const MathRows table;
  return table.rows;
}

}  // namespace tsr
