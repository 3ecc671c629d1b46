/*
 * Adapts the curve code to script calls: the natives unpack their arguments, refuse sizes over the
 * limits, call the evaluation or tessellation code and store what comes back. Input arrays are
 * read in place through ArrayView. The two spline natives differ only in the function and the name
 * they pass to Tessellate.
 */
#include "scriptapi/curves/curve_natives.h"

#include <cstdint>

#include "script/containers/element_forms.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/curves/curve_evaluation.h"
#include "scriptapi/curves/spline_tessellation.h"
#include "scriptapi/native_limit.h"
#include "system/log/log.h"

namespace tsr {

namespace {

// The items belong to the script array, so a view holds only until that array grows or is freed.
// The present flag tells a missing array from an empty one: in Curve, an empty key array beside
// three points is a logged size mismatch, while a missing one just means that no keys were given.
template <typename T>
struct ArrayView {
  const T* items = nullptr;
  uint32_t count = 0;
  bool present = false;
};

template <typename T>
ArrayView<T> ViewArrayArg(const ScriptArgs* args, uint32_t index, ElementForm form) {
  ArrayView<T> view;
  ScriptContainerInstance* array = GetScriptArrayArg(args, index, form);
  if (array == nullptr) return view;
  view.items = array->Elements<T>().Data();
  view.count = array->Elements<T>().Count();
  view.present = true;
  return view;
}

void WriteVectorResult(Funct* funct, const Vector3& v) {
  if (Variable::IsVector(funct->result)) SetVectorResult(funct->result, &v.x);
}

using Tessellator = TessellationResult (*)(const Vector3*, uint32_t, const Vector3*, uint32_t,
                                           float, int32_t, uint32_t, GenericArray<Vector3>&);

void Tessellate(ScriptArgs* args, Tessellator tessellate, const char* native) {
  const auto points = ViewArrayArg<ScriptVector>(args, 0, ElementForm::kVector);
  const auto second = ViewArrayArg<ScriptVector>(args, 1, ElementForm::kVector);
  ScriptContainerInstance* output = GetScriptArrayArg(args, 4, ElementForm::kVector);
  const int32_t max_points = GetIntArg(args, 3);
  // Only the upper bound is tested here; zero and negative values go on to the tessellator, which
  // refuses anything below 2. Coming before the output check, the test raises the error even when
  // there is no output array.
  if (max_points > Math3D::kMaxTessellationPoints) {
    return RaiseNativeLimit(native, "maxPoints", max_points, Math3D::kMaxTessellationPoints);
  }
  if (output == nullptr) return;
  // The tessellators copy both inputs before they append, so the views are no longer read once the
  // output grows, even if a script passes one array as both input and output.
  const TessellationResult done =
      tessellate(points.items, points.count, second.items, second.count, GetFloatArg(args, 2),
                 max_points, Math3D::kMaxTessellationEvaluations, output->Elements<ScriptVector>());
  // kRefused passes as silently as kDone: incomplete input leaves the output unchanged and raises
  // nothing.
  if (done == TessellationResult::kOverBudget) {
    RaiseNativeBudget(native, "curve evaluations", Math3D::kMaxTessellationEvaluations);
  }
}

}  // namespace

namespace Math3D {

void Curve(ScriptArgs* args, Funct* funct) {
  const int32_t type = GetIntArg(args, 0);
  const float t = GetFloatArg(args, 1);
  const auto points = ViewArrayArg<ScriptVector>(args, 2, ElementForm::kVector);
  if (points.count > kMaxCurvePoints) {
    // The zero vector is stored before the error is raised, so a vector result does not keep an
    // earlier value.
    WriteVectorResult(funct, Vector3{0, 0, 0});
    return RaiseNativeLimit("Math3D.Curve", "point count", points.count, kMaxCurvePoints);
  }
  const auto keys = ViewArrayArg<ScriptFloat>(args, 3, ElementForm::kFloat);
  const float* key_items = keys.present ? keys.items : nullptr;
  if (keys.present && keys.count != points.count) {
    LogPrintf(WARNING, SCRIPT,
              "Curve: point array and knot array are not of the same size, using implicit knots");
    key_items = nullptr;
  }
  WriteVectorResult(funct, EvaluateCurve(type, t, points.items, points.count, key_items));
}

void Curve3(ScriptArgs* args, Funct* funct) {
  const int32_t type = GetIntArg(args, 0);
  const float t = GetFloatArg(args, 1);
  const auto records = ViewArrayArg<ScriptFloat>(args, 2, ElementForm::kFloat);
  // The limit counts records, not floats: 262147 floats are still 65536 records, 262148 are one
  // too many.
  if (records.count / 4 > kMaxCurvePoints) {
    WriteVectorResult(funct, Vector3{0, 0, 0});
    return RaiseNativeLimit("Math3D.Curve3", "point count", records.count / 4, kMaxCurvePoints);
  }
  const int32_t curve_index = GetIntArg(args, 3);
  const auto keys = ViewArrayArg<ScriptFloat>(args, 4, ElementForm::kFloat);
  WriteVectorResult(funct, Curve3Evaluate(type, t, records.items, records.count, curve_index,
                                          keys.present ? keys.items : nullptr, keys.count));
}

void TessellateBezierSpline(ScriptArgs* args, Funct* /*funct*/) {
  Tessellate(args, TessellateBezier, "Math3D.TessellateBezierSpline");
}

void TessellateHermiteSpline(ScriptArgs* args, Funct* /*funct*/) {
  Tessellate(args, TessellateHermite, "Math3D.TessellateHermiteSpline");
}

}  // namespace Math3D

void BindCurveNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"Curve", Math3D::Curve},
      {"Curve3", Math3D::Curve3},
      {"TessellateBezierSpline", Math3D::TessellateBezierSpline},
      {"TessellateHermiteSpline", Math3D::TessellateHermiteSpline},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

}  // namespace tsr
