#include "scriptapi/math/math2d_api.h"

#include <cmath>
#include <cstdint>

#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "system/geometry/polygon.h"

namespace tsr {
namespace {

// The script enumeration "WindingOrder".
enum class WindingOrder : int32_t { kClockwise = 0, kCounterclockwise = 1, kInvalid = 2 };

// The elements of an array argument whose elements are T (of `form`). Anything else (null, a
// set, an array of another element type) reads as empty, so a mismatched argument is never
// read with the wrong element width.
template <typename T>
struct ArrayElements {
  const T* data = nullptr;
  uint32_t count = 0;
};

template <typename T>
ArrayElements<T> GetArrayElements(const ScriptArgs* args, uint32_t index, ElementForm form) {
  auto* array = dynamic_cast<ScriptContainerInstance*>(GetInstanceArg(args, index));
  if (array == nullptr || array->Kind() != ContainerKind::kArray || array->Form() != form)
    return {};
  const GenericArray<T>& elements = array->Elements<T>();
  return {elements.Data(), elements.Data() != nullptr ? elements.Count() : 0};
}

// Twice the signed area of the triangle in the XZ plane.
float TwiceAreaXZ(const Vector3& a, const Vector3& b, const Vector3& c) {
  return (b.z - a.z) * (c.x - a.x) - (c.z - a.z) * (b.x - a.x);
}

}  // namespace

namespace Math2D {

void IsPointInPolygonXZ(ScriptArgs* args, Funct* funct) {
  const ArrayElements<Vector3> points = GetArrayElements<Vector3>(args, 0, ElementForm::kVector);
  const Vector3* point = GetVectorArg(args->values[1]);
  const Polygon3D polygon{points.data, points.count};
  SetBoolResult(funct->result, PolygonXZ::ContainsPoint(polygon, {point->x, 0.0f, point->z}));
}

void IsPointInTriangleXZ(ScriptArgs* args, Funct* funct) {
  const Vector3& a = *GetVectorArg(args->values[0]);
  const Vector3& b = *GetVectorArg(args->values[1]);
  const Vector3& c = *GetVectorArg(args->values[2]);
  const Vector3& p = *GetVectorArg(args->values[3]);
  const float area = std::fabs(TwiceAreaXZ(a, b, c)) * 0.5f;
  // A triangle without area (or with a non-number corner) holds every point.
  float ratio = 1.0f;
  if (area > 0.0f) {
    const float parts = std::fabs(TwiceAreaXZ(a, b, p)) + std::fabs(TwiceAreaXZ(b, c, p)) +
                        std::fabs(TwiceAreaXZ(c, a, p));
    ratio = parts * 0.5f / area;
  }
  SetBoolResult(funct->result, ratio < 1.00001f);
}

void IsPointInPolygon(ScriptArgs* args, Funct* funct) {
  const ArrayElements<float> floats = GetArrayElements<float>(args, 0, ElementForm::kFloat);
  // Pairs of floats are read as points: the element block is 4-aligned like Vector2.
  const Polygon2D polygon{reinterpret_cast<const Vector2*>(floats.data), floats.count / 2};
  const Vector2 point{GetFloatArg(args, 1), GetFloatArg(args, 2)};
  SetBoolResult(funct->result, Polygon2D::ContainsPoint(polygon, point));
}

void TriangleWindingXZ(ScriptArgs* args, Funct* funct) {
  const Vector3& a = *GetVectorArg(args->values[0]);
  const Vector3& b = *GetVectorArg(args->values[1]);
  const Vector3& c = *GetVectorArg(args->values[2]);
  const float w = (b.z - a.z) * (c.x - b.x) - (c.z - b.z) * (b.x - a.x);
  WindingOrder order = WindingOrder::kCounterclockwise;
  if (w > 0.0f) {
    order = WindingOrder::kClockwise;
  } else if (w == 0.0f) {
    order = WindingOrder::kInvalid;
  }
  SetIntResult(funct->result, static_cast<int32_t>(order));
}

}  // namespace Math2D

namespace API {

Math2DAPI::Math2DAPI() : APIRegistrator("Math2D") {}

void Math2DAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"IsPointInPolygonXZ", Math2D::IsPointInPolygonXZ},
      {"IsPointInTriangleXZ", Math2D::IsPointInTriangleXZ},
      {"IsPointInPolygon", Math2D::IsPointInPolygon},
      {"TriangleWindingXZ", Math2D::TriangleWindingXZ},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

Math2DAPI Math2DRegistrator;

}  // namespace API

}  // namespace tsr
