/*
 * Implements the colour natives for scripts and the native part of their objects. A native first
 * turns its object argument into a Color pointer, which is null for anything else, then works on
 * the four floats in place or builds a new object. New objects come from Color::NewInstance, which
 * needs the class the registrator has linked, and go to the script through WriteColor. Packed
 * integers hold alpha in the top byte, then red, green and blue, and are scaled between 0 ... 255
 * and 0 ... 1 on the way in and out.
 */
#include "scriptapi/color/color_api.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr::API {
namespace {

constexpr float kByteToUnit = 0.003921569f;  // 1/255

// Hands a new colour to an object result. The count held meanwhile makes the object go at once
// when nothing keeps it (no writable result, or a weak one) instead of leaking.
void WriteColor(Funct* funct, Color* color) {
  // NewInstance gives null while no class is linked; the script result is then left as it was.
  if (color == nullptr) return;
  RefPtr<ManagedInstance> hold = MakeInstanceRef(color);
  Variable* result = funct->result;
  if (CanReceiveScalar(result, KIND_CLASS)) AssignObjectValue(result, result, color);
}

// A Color argument, or null for a null reference and for an object that is no Color (its class
// would not make the native part a Color). The natives do nothing for null.
Color* ColorOfInstance(Instance* instance) {
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // The name test must come before the cast, because static_cast checks nothing at run time.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "Color") != 0) return nullptr;
  return static_cast<Color*>(instance);
}

Color* ColorArg(const ScriptArgs* args, uint32_t index) {
  return ColorOfInstance(GetInstanceArg(args, index));
}

// Lets the natives index r, g, b, a as 0 to 3. This relies on the four floats staying adjacent and
// in that order in Color; the constructor's memcpy and LerpInto rely on it too.
float* Components(Color* color) {
  return &color->r;
}

// 0xAARRGGBB as r, g, b, a; alpha is the top byte, read unsigned.
void ARGBToComponents(uint32_t argb, float* rgba) {
  // 0x80FF4000 gives r = 1, g = 64/255, b = 0 and a = 128/255. The unsigned type matters for
  // alpha: a signed shift of such a value would bring in copies of the sign bit.
  rgba[0] = static_cast<float>((argb >> 16) & 0xFF) * kByteToUnit;
  rgba[1] = static_cast<float>((argb >> 8) & 0xFF) * kByteToUnit;
  rgba[2] = static_cast<float>(argb & 0xFF) * kByteToUnit;
  rgba[3] = static_cast<float>(argb >> 24) * kByteToUnit;
}

Color* NewFromARGB(uint32_t argb) {
  float rgba[4];
  ARGBToComponents(argb, rgba);
  return Color::NewInstance(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Arguments 0 to 3 are r, g, b, a, unlike the packed order. Each is masked to its low byte rather
// than clamped, so 256 becomes 0 and -1 becomes 255, a full component.
Color* NewFromBytes(const ScriptArgs* args) {
  const auto byte = [args](uint32_t index) {
    return static_cast<float>(GetIntArg(args, index) & 0xFF) * kByteToUnit;
  };
  return Color::NewInstance(byte(0), byte(1), byte(2), byte(3));
}

// The nearest integer, ties to even; a value a 32-bit integer cannot hold (or not a number)
// gives INT32_MIN, as the processor's 32-bit conversion does.
int32_t RoundField(float value) {
  const float scaled = value * 255.0f;
  // Written as a negated range test so that not-a-number, which fails both comparisons, is caught
  // too. The cast below would be undefined for these values. In range, 0.5 scales to 127.5 and
  // rounds to 128, the even neighbour.
  if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(scaled));
}

float SRGBChannelToLinear(float x) {
  // Small and negative inputs, and not-a-number, take the straight segment; a negative base in the
  // power below would give not-a-number. On the curve 0.5 becomes about 0.214.
  if (!(x > 0.04045f)) return x * 0.07739938f;
  return std::pow(x * 0.94786733f + 0.0521327f, 2.4f);
}

// The inverse of SRGBChannelToLinear up to float rounding: about 0.214 comes back as 0.5. Negative
// inputs stay on the straight segment here as well.
float LinearChannelToSRGB(float x) {
  if (!(x > 0.0031308f)) return x * 12.92f;
  return 1.055f * std::pow(x, 0.41666666f) - 0.055f;
}

// Natives that make a colour.

void FromInt(ScriptArgs* args, Funct* funct) {
  WriteColor(funct, NewFromARGB(static_cast<uint32_t>(GetIntArg(args, 0))));
}

void FromVector(ScriptArgs* args, Funct* funct) {
  const Vector3* v = GetVectorArg(args->values[0]);
  WriteColor(funct, Color::NewInstance(v->x, v->y, v->z, 1.0f));
}

void FromRGBA(ScriptArgs* args, Funct* funct) {
  WriteColor(funct, NewFromBytes(args));
}

void FromIntSRGB(ScriptArgs* args, Funct* funct) {
  Color* color = NewFromARGB(static_cast<uint32_t>(GetIntArg(args, 0)));
  // The conversion has to come before WriteColor, which may drop the last reference and delete the
  // object.
  if (color != nullptr) color->SRGBToLinear();
  WriteColor(funct, color);
}

void FromSRGBA(ScriptArgs* args, Funct* funct) {
  Color* color = NewFromBytes(args);
  if (color != nullptr) color->SRGBToLinear();
  WriteColor(funct, color);
}

// Component access.

template <int kIndex>
void Get(ScriptArgs* args, Funct* funct) {
  // kIndex picks r, g, b or a as 0 to 3; a null or foreign object reads as 0.
  Color* color = ColorArg(args, 0);
  SetFloatResult(funct->result, color != nullptr ? Components(color)[kIndex] : 0.0f);
}

template <int kIndex>
void Set(ScriptArgs* args, Funct* /*funct*/) {
  if (Color* color = ColorArg(args, 0)) Components(color)[kIndex] = GetFloatArg(args, 1);
}

void SetFromInt(ScriptArgs* args, Funct* /*funct*/) {
  if (Color* color = ColorArg(args, 0)) {
    // All four components are replaced, so a value without a top byte, such as 0x00FF0000, also
    // sets alpha to 0.
    ARGBToComponents(static_cast<uint32_t>(GetIntArg(args, 1)), Components(color));
  }
}

// Arithmetic, in place on argument 0 or into a new colour from the instance called on.

struct AddOp {
  float operator()(float x, float y) const { return x + y; }
};
struct SubOp {
  float operator()(float x, float y) const { return x - y; }
};
struct MulOp {
  float operator()(float x, float y) const { return x * y; }
};
struct DivOp {
  float operator()(float x, float y) const { return x / y; }  // a zero gives inf or NaN
};

// `out` may be the storage of x or y: each component is read just before the same one is written,
// and no later step needs it again.
template <typename Op>
void Combine(const Color& x, const Color& y, float* out) {
  const Op op;
  out[0] = op(x.r, y.r);
  out[1] = op(x.g, y.g);
  out[2] = op(x.b, y.b);
  out[3] = op(x.a, y.a);
}

template <typename Op>
void InPlace(ScriptArgs* args, Funct* /*funct*/) {
  Color* color = ColorArg(args, 0);
  const Color* other = ColorArg(args, 1);
  if (color != nullptr && other != nullptr) Combine<Op>(*color, *other, Components(color));
}

// The left operand is the instance called on, so the other colour is argument 0 here but argument
// 1 in InPlace. If either is missing, the result is not written.
template <typename Op>
void IntoNew(Instance* self, ScriptArgs* args, Funct* funct) {
  const Color* color = ColorOfInstance(self);
  const Color* other = ColorArg(args, 0);
  if (color == nullptr || other == nullptr) return;
  float out[4];
  Combine<Op>(*color, *other, out);
  WriteColor(funct, Color::NewInstance(out[0], out[1], out[2], out[3]));
}

void Scale(ScriptArgs* args, Funct* /*funct*/) {
  Color* color = ColorArg(args, 0);
  if (color == nullptr) return;
  const float s = GetFloatArg(args, 1);
  // Alpha is scaled along with the colour channels.
  for (int i = 0; i < 4; ++i) Components(color)[i] *= s;
}

void GetLuminance(ScriptArgs* args, Funct* funct) {
  const Color* color = ColorArg(args, 0);
  // The weights add up to 1, so white gives 1 up to rounding; alpha has no part in it.
  SetFloatResult(funct->result,
                 color != nullptr ? 0.3f * color->r + 0.59f * color->g + 0.11f * color->b : 0.0f);
}

// max(min(x, high), low) in that order: a component that is not a number stays one.
void ClampComponents(Color* color, float low, float high) {
  for (int i = 0; i < 4; ++i) {
    float& x = Components(color)[i];
    // The lower bound is applied last and wins when the bounds are swapped: low 0.8 and high 0.2
    // turn every ordinary number into 0.8.
    x = std::max(std::min(x, high), low);
  }
}

void Saturate(ScriptArgs* args, Funct* /*funct*/) {
  if (Color* color = ColorArg(args, 0)) ClampComponents(color, 0.0f, 1.0f);
}

void Clamp(ScriptArgs* args, Funct* /*funct*/) {
  if (Color* color = ColorArg(args, 0))
    ClampComponents(color, GetFloatArg(args, 1), GetFloatArg(args, 2));
}

// t is not limited to 0 ... 1: from 0.2 to 0.6, t = 0.5 gives 0.4 and t = 2 extrapolates to 1.0.
// `out` may be the storage of `from`, as Lerp does, since each component is read before it is
// written.
void LerpInto(const Color& from, const Color& to, float t, float* out) {
  const float* x = &from.r;
  const float* y = &to.r;
  for (int i = 0; i < 4; ++i) out[i] = x[i] + (y[i] - x[i]) * t;
}

void Lerp(ScriptArgs* args, Funct* /*funct*/) {
  Color* color = ColorArg(args, 0);
  const Color* other = ColorArg(args, 1);
  if (color != nullptr && other != nullptr) {
    LerpInto(*color, *other, GetFloatArg(args, 2), Components(color));
  }
}

void LerpNew(Instance* self, ScriptArgs* args, Funct* funct) {
  const Color* color = ColorOfInstance(self);
  const Color* other = ColorArg(args, 0);
  if (color == nullptr || other == nullptr) return;
  float out[4];
  // The factor is argument 1, not 2 as in Lerp, because the starting colour is the instance and
  // takes no argument slot.
  LerpInto(*color, *other, GetFloatArg(args, 1), out);
  WriteColor(funct, Color::NewInstance(out[0], out[1], out[2], out[3]));
}

// Fields are neither clamped nor masked: one outside 0 ... 255 spills into its neighbours.
void PackToInt(ScriptArgs* args, Funct* funct) {
  Color* color = ColorArg(args, 0);
  if (color == nullptr) {
    SetIntResult(funct->result, 0);
    return;
  }
  const auto field = [](float x) { return static_cast<uint32_t>(RoundField(x)); };
  // Example of the spill: red 2.0 becomes 510 (0x1FE), and its ninth bit lands in the lowest alpha
  // bit, turning alpha 0 into 1. Components made from bytes by ARGBToComponents round back to the
  // same bytes.
  const uint32_t packed =
      (field(color->a) << 24) | (field(color->r) << 16) | (field(color->g) << 8) | field(color->b);
  SetIntResult(funct->result, static_cast<int32_t>(packed));
}

void UnpackInt(ScriptArgs* args, Funct* /*funct*/) {
  const auto argb = static_cast<uint32_t>(GetIntArg(args, 0));
  // The out parameters come in the packed order a, r, g, b: 0x80FF4000 gives 128, 255, 64, 0.
  const uint32_t fields[4] = {argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
  for (uint32_t i = 0; i < 4; ++i) {
    void* cell = args->values[i + 1];
    // An out parameter without a cell, or one that cannot take an int, is skipped and the others
    // are still filled.
    if (cell != nullptr && CanReceiveScalar(args->params[i + 1], KIND_INT)) {
      *static_cast<int32_t*>(cell) = static_cast<int32_t>(fields[i]);
    }
  }
}

void SRGBToLinear(ScriptArgs* args, Funct* /*funct*/) {
  if (Color* color = ColorArg(args, 0)) color->SRGBToLinear();
}

void LinearToSRGB(ScriptArgs* args, Funct* /*funct*/) {
  if (Color* color = ColorArg(args, 0)) color->LinearToSRGB();
}

// A component counts as non-zero only when it compares below or above 0.
void IsZero(ScriptArgs* args, Funct* funct) {
  Color* color = ColorArg(args, 0);
  if (color == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  const float* c = Components(color);
  // Alpha is tested too, so opaque black is not zero.
  SetBoolResult(funct->result,
                std::none_of(c, c + 4, [](float x) { return x < 0.0f || x > 0.0f; }));
}

// A difference that is not a number counts as equal.
void IsEqual(ScriptArgs* args, Funct* funct) {
  Color* color = ColorArg(args, 0);
  Color* other = ColorArg(args, 1);
  if (color == nullptr || other == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  const float epsilon = GetFloatArg(args, 2);
  bool equal = true;
  for (int i = 0; i < 4; ++i) {
    // A difference of exactly epsilon still counts as equal. The test asks for "greater" so that
    // not-a-number never clears the flag.
    if (std::fabs(Components(other)[i] - Components(color)[i]) > epsilon) equal = false;
  }
  SetBoolResult(funct->result, equal);
}

// Static natives, then static natives alternating with the methods that make a new colour.
const ClassNative kColorNatives[] = {
    StaticNative("FromInt", FromInt),
    StaticNative("FromVector", FromVector),
    StaticNative("FromRGBA", FromRGBA),
    StaticNative("FromIntSRGB", FromIntSRGB),
    StaticNative("FromSRGBA", FromSRGBA),
    StaticNative("R", Get<0>),
    StaticNative("G", Get<1>),
    StaticNative("B", Get<2>),
    StaticNative("A", Get<3>),
    StaticNative("SetR", Set<0>),
    StaticNative("SetG", Set<1>),
    StaticNative("SetB", Set<2>),
    StaticNative("SetA", Set<3>),
    StaticNative("SetFromInt", SetFromInt),
    StaticNative("Add", InPlace<AddOp>),
    MethodNative("AddNew", IntoNew<AddOp>),
    StaticNative("Sub", InPlace<SubOp>),
    MethodNative("SubNew", IntoNew<SubOp>),
    StaticNative("Mul", InPlace<MulOp>),
    MethodNative("MulNew", IntoNew<MulOp>),
    StaticNative("Div", InPlace<DivOp>),
    MethodNative("DivNew", IntoNew<DivOp>),
    StaticNative("Scale", Scale),
    StaticNative("GetLuminance", GetLuminance),
    StaticNative("Saturate", Saturate),
    StaticNative("Clamp", Clamp),
    StaticNative("Lerp", Lerp),
    MethodNative("LerpNew", LerpNew),
    StaticNative("PackToInt", PackToInt),
    StaticNative("UnpackInt", UnpackInt),
    StaticNative("SRGBToLinear", SRGBToLinear),
    StaticNative("LinearToSRGB", LinearToSRGB),
    StaticNative("IsZero", IsZero),
    StaticNative("IsEqual", IsEqual),
};

}  // namespace

// Without `rgba` the member initialisers leave all four components at 0.
Color::Color(Class* type, const float* rgba) : ManagedScriptInstance(type) {
  if (rgba != nullptr) std::memcpy(&r, rgba, 4 * sizeof(float));
}

// native_arg is untyped, so whoever creates a Color with an argument must pass four floats in r,
// g, b, a order, as NewInstance does.
Color::Color(const NativeConstruct& record)
    : Color(record.type, static_cast<const float*>(record.native_arg)) {}

Color* Color::NewInstance(float r, float g, float b, float a) {
  // Fetched on each call rather than kept, since every bind pass sets the linked class anew.
  Class* type = GetLinkedColorClass();
  if (type == nullptr) return nullptr;
  float rgba[4] = {r, g, b, a};
  // Script constructors are not run: they would overwrite the components just given.
  return static_cast<Color*>(CreateInstance(type->context, type, false, rgba));
}

// Nothing records which space the components are in, so a second call converts again: 0.5 becomes
// about 0.214, then about 0.038.
void Color::SRGBToLinear() {
  r = SRGBChannelToLinear(r);
  g = SRGBChannelToLinear(g);
  b = SRGBChannelToLinear(b);
}

void Color::LinearToSRGB() {
  r = LinearChannelToSRGB(r);
  g = LinearChannelToSRGB(g);
  b = LinearChannelToSRGB(b);
}

int32_t ColorClass::FormatInstance(const Instance* instance, char* buffer,
                                   uint32_t capacity) const {
  const auto* color = static_cast<const Color*>(instance);
  // snprintf cuts the text to the capacity but returns the length of the full text, so the result
  // can exceed what the buffer holds.
  return std::snprintf(buffer, capacity, "%s<0x%016" PRIX64 "> { %f, %f, %f, %f }", name,
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instance)),
                       static_cast<double>(color->r), static_cast<double>(color->g),
                       static_cast<double>(color->b), static_cast<double>(color->a));
}

ColorClassRegistratorType ColorClassRegistrator("Color", kColorNatives);

Class* GetLinkedColorClass() {
  return ColorClassRegistrator.linked_class();
}

}  // namespace tsr::API
