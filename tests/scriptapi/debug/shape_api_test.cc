// The script class "Shape": how Create maps two corners onto each primitive, how the script
// object's references decide the shape's life in its manager, the point arrays the list creators
// read, and the transform, colour and flag natives.

#include "scriptapi/debug/shape_api.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/registration/script_registrator.h"
#include "support/checks/vector_near.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "visual/shapes/shape_manager.h"

namespace tsr {
namespace {

using API::ShapeInstance;
using test::NativeCall;

// Creates debug shapes through the natives bound to a script class, then checks both the shape and
// the number of shapes in the manager. The fixture installs its own manager as the default,
// declares and links the class, and keeps the calls whose results hold the created script objects.
// Create and ShapeOf lead from script arguments to the shape behind the returned object, while
// CallOn runs the natives that read or change an existing one. A strong result keeps its shape in
// the manager, so the manager's count shows whether a reference was taken or dropped.
constexpr uint32_t kRed = 0xFFFF0000;

// Setup can fail without stopping the test, since the constructor cannot use fatal assertions:
// type_ then stays null or linked_ false. Tests therefore assert one of them before they call a
// native.
class ShapeApiTest : public ::testing::Test {
 protected:
  ShapeApiTest() {
    previous_ = SetDefaultShapeManager(&manager_);
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    API::ShapeClassRegistrator.Declare(args);
    type_ = m_.module()->FindClass("Shape");
    if (type_ == nullptr) return;
    // Link refuses a class that still carries TYPE_NATIVE, so the flag has to go after Declare and
    // before Link.
    type_->typeFlags &= ~TYPE_NATIVE;  // as if the scripts declared it
    linked_ = API::ShapeClassRegistrator.Link(args);
  }
  ~ShapeApiTest() override {
    // The results are cleared while this manager is still the default one, so the shapes they hold
    // leave it before the previous manager comes back.
    for (NativeCall& call : calls_) call.result()->ClearValue(call.result());
    SetDefaultShapeManager(previous_);
  }

  // A call of the native `name` whose result counts what it holds (strong unless `weak`).
  NativeCall& Call(const char* name, bool weak = false) {
    // A deque keeps references to its elements valid when it grows at the end. In a vector, a
    // later Call could leave an earlier returned reference dangling.
    NativeCall& call = calls_.emplace_back(m_, type_, name, type_);
    if (!weak) call.StrongResult();
    return call;
  }
  static Shape* ShapeOf(const NativeCall& call) {
    // The cast gives null for a null object as well as for one of another class, so a refused
    // creation ends as a null shape.
    auto* instance = dynamic_cast<ShapeInstance*>(call.ResultObject());
    return instance != nullptr ? instance->shape.Get() : nullptr;
  }
  Shape* Create(ShapeType type, Vector3 p1, Vector3 p2, uint32_t flags = 0) {
    NativeCall& call = Call("Create")
                           .Int(static_cast<int32_t>(type))
                           .Int(static_cast<int32_t>(kRed))
                           .Int(static_cast<int32_t>(flags))
                           .Vec(p1.x, p1.y, p1.z)
                           .Vec(p2.x, p2.y, p2.z)
                           .Run();
    return ShapeOf(call);
  }
  // An array<vector> argument holding `points`.
  Variable* Points(const std::vector<Vector3>& points) {
    Variable* v = arrays_.Make(m_.root()->vectorType, "array<vector>");
    ScriptContainerInstance* array = test::ScriptArrayVars::Of(v);
    // Inserting at the current count appends, which keeps the order of `points`.
    for (Vector3 p : points) {
      PlainElementArray<ScriptVector>::InsertAt(array->Elements<ScriptVector>(),
                                                ScriptContainerCount(array), &p);
    }
    return v;
  }
  Variable* Matrix(const Matrix34& m) {
    // The script form of a Matrix34 is an array of four vectors. The count of 4 makes the storage
    // large enough for the whole matrix assigned below.
    Variable* v = m_.module()->NewVariable(m_.root()->vectorType, 0, 4, true, "m");
    *static_cast<Matrix34*>(v->value.pointer) = m;
    return v;
  }
  Variable* ShapeVar(Instance* shape) {
    Variable* v = m_.module()->NewVariable(type_, 0, 1, true, "shape");
    StoreInstance(v, *v, shape);
    return v;
  }
  void CallOn(const char* name, Instance* shape, Variable* arg) {
    Funct* funct = test::BoundFunction(type_, name);
    // A fatal assertion leaves just this helper; the test that called it carries on.
    ASSERT_NE(funct, nullptr);
    test::CallNative(reinterpret_cast<ScriptNative>(funct->code), funct, {ShapeVar(shape), arg},
                     m_.root()->voidResult);
  }

  // Members are destroyed in reverse order, so the manager, declared first, outlives the module
  // and the calls whose objects refer to its shapes.
  ShapeManager manager_;
  ShapeManager* previous_ = nullptr;
  test::ScriptModule m_;
  test::ScriptArrayVars arrays_{m_.module()};
  Class* type_ = nullptr;
  bool linked_ = false;
  std::deque<NativeCall> calls_;
};

TEST_F(ShapeApiTest, DeclaresTheClassAndBindsTheNativesInOrder) {
  ASSERT_NE(type_, nullptr);
  EXPECT_TRUE(linked_);
  EXPECT_EQ(API::ShapeClassRegistrator.GetPriority(), 1u);
  EXPECT_STREQ(type_->GetInstanceTypeName(), "Shape");
  test::ExpectNativesInOrder(
      type_, {"Create", "CreateLines", "CreateTris", "CreateSphere", "CreateCylinder",
              "CreateArrow", "SetMatrix", "GetMatrix", "SetColor", "SetFlags"});

  // Scripts must declare it.
  CParser parser;
  // Unlike the fixture's arguments, these carry a parser, so the refusal can be counted as an
  // error. Setting TYPE_NATIVE again undoes what the constructor did and makes the class look
  // undeclared.
  ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
  type_->typeFlags |= TYPE_NATIVE;
  EXPECT_FALSE(API::ShapeClassRegistrator.Link(args));
  EXPECT_EQ(parser.error_count(), 1u);
}

TEST_F(ShapeApiTest, CreateMapsTheTwoCornersOntoEachPrimitive) {
  ASSERT_TRUE(linked_);
  // The corners differ by 4 in x, 0 in y and 8 in z, so a mixed-up axis shows in the bounds.
  const Vector3 p1{1, 2, 3};
  const Vector3 p2{5, 2, 11};
  struct Case {
    ShapeType type;
    // The kind the shape reports, which can differ from the kind asked for: a diamond becomes a
    // mesh, a sphere an indexed mesh.
    ShapeType made;
    Vector3 min;
    Vector3 max;
  };
  // For the cylinder, the x distance of 4 gives a radius of 2, and the z distance of 8 a length of
  // 4, which reaches from -2 to 2 around the middle.
  const Case cases[] = {
      {ShapeType::kBBox, ShapeType::kBBox, p1, p2},
      {ShapeType::kLine, ShapeType::kLine, p1, p2},
      {ShapeType::kDiamond, ShapeType::kMesh, p1, p2},
      {ShapeType::kPyramid, ShapeType::kMesh, p1, p2},
      // Half the distance (|(4, 0, 8)| = 8.944) around the middle, which becomes the transform.
      {ShapeType::kSphere,
       ShapeType::kIndexedMesh,
       {-4.472136f, -4.472136f, -4.472136f},
       {4.472136f, 4.472136f, 4.472136f}},
      // Radius from x, length from z, each halved.
      {ShapeType::kCylinder, ShapeType::kIndexedMesh, {-2, -2, -2}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Shape* shape = Create(c.type, p1, p2);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetType(), c.made);
    EXPECT_EQ(shape->GetColor(), kRed);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR((&shape->GetMin().x)[axis], (&c.min.x)[axis], 1e-5f);
      EXPECT_NEAR((&shape->GetMax().x)[axis], (&c.max.x)[axis], 1e-5f);
    }
    // Indexed meshes have bounds around their own origin, so the place is in the transform: the
    // middle of (1, 2, 3) and (5, 2, 11) is (3, 2, 7). The other kinds keep the corners themselves
    // as bounds.
    if (c.made == ShapeType::kIndexedMesh) {
      test::ExpectNear(shape->GetTransform().position, Vector3{3, 2, 7}, 0.0f);
    }
  }
  // The fixture still holds the results, so one shape per case is left in the manager.
  EXPECT_EQ(manager_.GetCount(), std::size(cases));
  // The kinds Create has no corner form for give nothing, and no shape is left behind.
  for (ShapeType type : {ShapeType::kNone, ShapeType::kPoint, ShapeType::kArrow,
                         ShapeType::kLineStrip, static_cast<ShapeType>(99)}) {
    EXPECT_EQ(Create(type, p1, p2), nullptr);
  }
  EXPECT_EQ(manager_.GetCount(), std::size(cases));
}

// The script object holds the shape: dropping the last strong reference takes it out of the
// manager, a weak result gets nothing, and a ONCE shape stays for the manager to draw.
TEST_F(ShapeApiTest, TheScriptObjectsReferencesDecideTheShapesLife) {
  ASSERT_TRUE(linked_);
  NativeCall& held = Call("CreateSphere").Int(1).Int(0).Vec(0, 0, 0).Float(1.0f).Run();
  ASSERT_NE(ShapeOf(held), nullptr);
  EXPECT_EQ(manager_.GetCount(), 1u);
  // This result has the one strong reference, so clearing it ends the shape.
  held.result()->ClearValue(held.result());
  EXPECT_EQ(manager_.GetCount(), 0u);

  NativeCall& weak = Call("CreateArrow", true).Vec(0, 0, 0).Vec(0, 1, 0).Float(0.1f).Int(1).Int(0);
  EXPECT_EQ(weak.Run().ResultObject(), nullptr);
  EXPECT_EQ(manager_.GetCount(), 0u);

  // No result holds this arrow, yet the manager keeps it until its ONCE shapes are removed.
  Call("CreateArrow", true).Vec(0, 0, 0).Vec(0, 1, 0).Float(0.1f).Int(1).Int(kShapeOnce).Run();
  EXPECT_EQ(manager_.GetCount(), 1u);
  manager_.RemoveOnceShapes();
  EXPECT_EQ(manager_.GetCount(), 0u);
}

// A count beyond the array reads only what the array holds; a negative one reads nothing and
// makes no shape.
TEST_F(ShapeApiTest, TheListCreatorsReadNoMorePointsThanTheArrayHolds) {
  ASSERT_TRUE(linked_);
  const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const char* name : {"CreateLines", "CreateTris"}) {
    SCOPED_TRACE(name);
    NativeCall& all = Call(name).Int(1).Int(0);
    all.Object(arrays_.ArrayClass(m_.root()->vectorType, "array<vector>"),
               test::ScriptArrayVars::Of(Points(points)));
    Shape* shape = ShapeOf(all.Int(1000).Run());
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetPoints().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      test::ExpectNear(shape->GetPoints()[i], points[i], 0.0f);
    }

    // A count below the array's size is kept to, even for CreateTris, where two points make no
    // triangle.
    NativeCall& first = Call(name).Int(1).Int(0);
    first.Object(arrays_.ArrayClass(m_.root()->vectorType, "array<vector>"),
                 test::ScriptArrayVars::Of(Points(points)));
    shape = ShapeOf(first.Int(2).Run());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetPoints().size(), 2u);

    NativeCall& none = Call(name).Int(1).Int(0);
    none.Object(arrays_.ArrayClass(m_.root()->vectorType, "array<vector>"),
                test::ScriptArrayVars::Of(Points(points)));
    EXPECT_EQ(ShapeOf(none.Int(-5).Run()), nullptr);
  }
}

TEST_F(ShapeApiTest, TransformColourAndFlags) {
  ASSERT_TRUE(linked_);
  NativeCall& call = Call("Create").Int(1).Int(1).Int(kShapeWireframe).Vec(0, 0, 0).Vec(1, 1, 1);
  // The object stays valid through the test because the strong result in calls_ holds it.
  Instance* object = call.Run().ResultObject();
  Shape* shape = ShapeOf(call);
  ASSERT_NE(shape, nullptr);

  Matrix34 moved;
  moved.FromPosition(Vector3{1, 2, 3});
  CallOn("SetMatrix", object, Matrix(moved));
  EXPECT_EQ(shape->GetFlags() & kShapeIdentityTransform, 0u);
  // The variable starts as a zero matrix, so the position found in it comes from GetMatrix. It is
  // used again below, where the moved position has to give way to the identity.
  Variable* out = Matrix(Matrix34{});
  CallOn("GetMatrix", object, out);
  test::ExpectNear(static_cast<Matrix34*>(out->value.pointer)->position, Vector3{1, 2, 3}, 0.0f);

  Matrix34 identity;
  identity.SetIdentity();
  CallOn("SetMatrix", object, Matrix(identity));
  EXPECT_NE(shape->GetFlags() & kShapeIdentityTransform, 0u);
  CallOn("GetMatrix", object, out);
  EXPECT_TRUE(static_cast<Matrix34*>(out->value.pointer)->IsIdentity());

  Variable* color = m_.module()->NewVariable(m_.root()->intType, 0, 1, true, "c");
  color->value.i = 0x12345678;
  CallOn("SetColor", object, color);
  EXPECT_EQ(shape->GetColor(), 0x12345678u);

  // Flags are only added, and the top byte (the identity bit among it) is the shape's own.
  Variable* flags = m_.module()->NewVariable(m_.root()->intType, 0, 1, true, "f");
  // The value asks for nearly the whole top byte and for kShapeNoZBuffer; just the latter is
  // added. Wireframe comes from Create, and the identity bit from the last SetMatrix.
  flags->value.i = static_cast<int32_t>(0x7F000000u | kShapeNoZBuffer);
  CallOn("SetFlags", object, flags);
  EXPECT_EQ(shape->GetFlags(),
            kShapeVisible | kShapeIdentityTransform | kShapeWireframe | kShapeNoZBuffer);
  // Zero clears nothing, as flags are merged into the old ones rather than replacing them.
  flags->value.i = 0;
  CallOn("SetFlags", object, flags);
  EXPECT_EQ(shape->GetFlags(),
            kShapeVisible | kShapeIdentityTransform | kShapeWireframe | kShapeNoZBuffer);
}

}  // namespace
}  // namespace tsr
