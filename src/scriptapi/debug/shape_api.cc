/*
 * Lets scripts create visual shapes and change them through a script object that holds a counted
 * reference. Creators turn their arguments into a call on Shape, and HandOut wraps what comes back
 * in an instance of the linked class. The other natives go the opposite way: ShapeArg unwraps
 * argument 0, and they do nothing when it yields no shape. The registrator at the end ties the
 * native table to the script class.
 */
#include "scriptapi/debug/shape_api.h"

#include <algorithm>
#include <span>

#include "script/containers/element_forms.h"
#include "script/containers/script_array_args.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "system/math/math_types.h"

namespace tsr::API {

// The record's argument arrives untyped, so whoever allocates an instance with an argument must
// pass a Shape pointer, as HandOut does. The RefPtr adds the instance's own count.
ShapeInstance::ShapeInstance(const NativeConstruct& record) : ManagedScriptInstance(record.type) {
  shape = RefPtr<Shape>(static_cast<Shape*>(record.native_arg));
}

namespace {

// Only the low 24 bits are script flags; the top byte is the shape's own state.
constexpr uint32_t kScriptShapeFlags = 0xFFFFFF;

uint32_t UintArg(const ScriptArgs* args, uint32_t index) {
  return static_cast<uint32_t>(GetIntArg(args, index));
}

// Null for a null reference, for an object of another class, and for a Shape that a script made
// with `new`, whose pointer is empty. Callers test the one result for all three.
Shape* ShapeArg(const ScriptArgs* args) {
  auto* instance = dynamic_cast<ShapeInstance*>(GetInstanceArg(args, 0));
  return instance != nullptr ? instance->shape.Get() : nullptr;
}

// Wraps the new shape in a script object for the result; the result's strong or weak rule
// decides whether it lives. No shape (refused) or no linked class writes null.
void HandOut(Funct* funct, const RefPtr<Shape>& shape) {
  Class* type = ShapeClassRegistrator.linked_class();
  ManagedInstance* made = nullptr;
  // The instance takes its own reference during construction, while the caller's RefPtr still
  // keeps the shape alive.
  if (shape && type != nullptr) {
    made = static_cast<ShapeInstance*>(type->AllocateInstance(shape.Get(), 0));
  }
  HandOutNewObject(funct->result, made);
}

// The points of an array argument, no more than it holds however large `count` is.
std::span<const Vector3> PointsArg(const ScriptArgs* args, uint32_t index, int32_t count) {
  const auto points = GetScriptArrayElements<ScriptVector>(args, index, ElementForm::kVector);
  // The sign is tested before the conversion, because -1 as size_t would be huge and select the
  // whole array. With 4 points in the array, a count of 10 gives 4, 3 gives 3 and -1 gives none.
  const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
  return points.first(std::min(wanted, points.size()));
}

// Builds a shape from two opposite corners. Box, line, diamond and pyramid take the corners as
// they are; sphere and cylinder are converted to a centre and sizes first.
RefPtr<Shape> CreateFromCorners(uint32_t type, uint32_t color, uint32_t flags, const Vector3& p1,
                                const Vector3& p2) {
  const Vector3 centre{(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f, (p1.z + p2.z) * 0.5f};
  switch (static_cast<ShapeType>(type)) {
    case ShapeType::kBBox:
      return Shape::CreateBox(p1, p2, color, flags);
    case ShapeType::kLine:
      return Shape::CreateLine(p1, p2, color, flags);
    case ShapeType::kSphere: {
      // Half the diagonal, so the sphere passes through both corners. Corners (0,0,0) and (2,4,4)
      // are 6 apart, which gives radius 3 around the centre (1,2,2).
      const float r = Vector3::Distance(p1, p2) * 0.5f;
      return Shape::CreateSphere(centre, Vector3{r, r, r}, color, flags);
    }
    case ShapeType::kCylinder:
      // The sizes come from x and z only; y counts just towards the centre. Corners (0,0,0) and
      // (2,4,4) give 1 and 2.
      return Shape::CreateCylinder(centre, (p2.x - p1.x) * 0.5f, (p2.z - p1.z) * 0.5f, true, color,
                                   flags);
    case ShapeType::kDiamond:
      return Shape::CreateDiamond(p1, p2, color, flags);
    case ShapeType::kPyramid:
      return Shape::CreatePyramid(p1, p2, color, flags);
    // Types that cannot be described by two corners, and unknown numbers, end here; HandOut then
    // writes null to the script.
    default:
      return nullptr;
  }
}

void Create(ScriptArgs* args, Funct* funct) {
  HandOut(funct, CreateFromCorners(UintArg(args, 0), UintArg(args, 1), UintArg(args, 2),
                                   *GetVectorArg(args->values[3]), *GetVectorArg(args->values[4])));
}

void CreateLines(ScriptArgs* args, Funct* funct) {
  // The shape gets the clamped number of points, not the count the script passed, so the pointer
  // and the length agree.
  const auto points = PointsArg(args, 2, GetIntArg(args, 3));
  HandOut(funct, Shape::CreateLines(points.data(), static_cast<uint32_t>(points.size()),
                                    UintArg(args, 0), UintArg(args, 1)));
}

void CreateTris(ScriptArgs* args, Funct* funct) {
  const auto points = PointsArg(args, 2, GetIntArg(args, 3));
  HandOut(funct, Shape::CreateTris(points.data(), static_cast<uint32_t>(points.size()),
                                   UintArg(args, 0), UintArg(args, 1)));
}

void CreateSphere(ScriptArgs* args, Funct* funct) {
  const float r = GetFloatArg(args, 3);
  HandOut(funct, Shape::CreateSphere(*GetVectorArg(args->values[2]), Vector3{r, r, r},
                                     UintArg(args, 0), UintArg(args, 1)));
}

void CreateCylinder(ScriptArgs* args, Funct* funct) {
  HandOut(funct,
          Shape::CreateCylinder(*GetVectorArg(args->values[2]), GetFloatArg(args, 3),
                                GetFloatArg(args, 4), true, UintArg(args, 0), UintArg(args, 1)));
}

// Colour and flags come last here, in arguments 3 and 4, while the line, triangle, sphere and
// cylinder creators have them first, in 0 and 1.
void CreateArrow(ScriptArgs* args, Funct* funct) {
  HandOut(funct, Shape::CreateArrow(*GetVectorArg(args->values[0]), *GetVectorArg(args->values[1]),
                                    GetFloatArg(args, 2), UintArg(args, 3), UintArg(args, 4)));
}

void SetMatrix(ScriptArgs* args, Funct* /*funct*/) {
  if (Shape* shape = ShapeArg(args)) shape->SetTransform(*GetMatrix34Arg(args->values[1]));
}

void GetMatrix(ScriptArgs* args, Funct* /*funct*/) {
  Shape* shape = ShapeArg(args);
  // On this early return the script's matrix keeps the value it had.
  if (shape == nullptr || IsNullArg(args->values[1])) return;
  Matrix34& out = *GetMatrix34Arg(args->values[1]);
  // The flag, not the stored matrix, decides: while it is set the transform is not read at all.
  if ((shape->GetFlags() & kShapeIdentityTransform) != 0) {
    out.SetIdentity();
  } else {
    out = shape->GetTransform();
  }
}

void SetColor(ScriptArgs* args, Funct* /*funct*/) {
  if (Shape* shape = ShapeArg(args)) shape->SetColor(UintArg(args, 1));
}

void SetFlags(ScriptArgs* args, Funct* /*funct*/) {
  // The mask keeps a script from touching the top byte: 0x81000010 reaches the shape as 0x10.
  if (Shape* shape = ShapeArg(args)) shape->AddFlags(UintArg(args, 1) & kScriptShapeFlags);
}

// As static natives, the methods that act on a shape receive it as argument 0, which is why their
// own values start at index 1.
const ClassNative kShapeNatives[] = {
    StaticNative("Create", Create),
    StaticNative("CreateLines", CreateLines),
    StaticNative("CreateTris", CreateTris),
    StaticNative("CreateSphere", CreateSphere),
    StaticNative("CreateCylinder", CreateCylinder),
    StaticNative("CreateArrow", CreateArrow),
    StaticNative("SetMatrix", SetMatrix),
    StaticNative("GetMatrix", GetMatrix),
    StaticNative("SetColor", SetColor),
    StaticNative("SetFlags", SetFlags),
};

}  // namespace

ShapeClassRegistratorType ShapeClassRegistrator("Shape", kShapeNatives);

}  // namespace tsr::API
