// The Math3D registrator: it binds every native to the script-declared class in order, and does
// nothing when the scripts declare no such class.

#include "scriptapi/math3d/math3d_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/registration/registrator_walk.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "scriptapi/math3d/math3d_geometry.h"
#include "scriptapi/math3d/math3d_matrices.h"
#include "scriptapi/math3d/math3d_quaternions.h"
#include "support/script/bound_natives.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

// The class has to be in the module before the link runs, because the registrator looks for a
// script-declared class to bind to. The pointer comparison shows that it found this module's
// class. In the list below, a braced entry also names the C++ function expected behind the script
// name, while a plain string gives the name alone.
TEST(Math3DApiTest, LinkBindsEveryNativeInOrder) {
  test::ScriptModule m;
  Class* type = m.AddClass("Math3D");
  CParser parser;
  EXPECT_TRUE(LinkScriptRegistrators(m.module(), &parser));
  EXPECT_EQ(API::Math3DRegistrator.scriptClass, type);

  // Some entries pinned, so that each name is seen to carry its own entry.
  const std::vector<test::ExpectedNative> natives = {
      {"IntersectionRayBox", Math3D::IntersectionRayBox},
      "IntersectionRaySphere",
      "IntersectionSphereCone",
      "IntersectionWholeSphereCone",
      "IntersectionPointCylinder",
      "IntersectionSphereAABB",
      "IntersectionBoxBox",
      "DirectionAndUpMatrix",
      "MatrixMultiply3",
      "MatrixMultiply4",
      "MatrixGetInverse3",
      "MatrixGetInverse4",
      "MatrixInvMultiply3",
      "MatrixInvMultiply4",
      "MatrixToQuat",
      {"MatrixToAngles", Math3D::MatrixToAngles},
      "MatrixToAnglesAndScale",
      "MatrixFromForwardVec",
      "MatrixFromUpVec",
      "AnglesToMatrix",
      "MatrixIdentity4",
      "MatrixIdentity3",
      "MatrixCopy",
      "MatrixNormalize",
      "MatrixScale",
      "QuatIdentity",
      "QuatCopy",
      "QuatToMatrix",
      "QuatNormalize",
      "QuatLerp",
      "QuatMultiply",
      "QuatAngle",
      "QuatDot",
      "QuatRotateTowards",
      "QuatNorm",
      "QuatLength",
      "QuatInverse",
      "QuatScale",
      "QuatConjugate",
      {"QuatToAngles", Math3D::QuatToAngles},
      "Curve",
      "Curve3",
      "TessellateBezierSpline",
      "TessellateHermiteSpline",
      "PolyToTriangles",
      "PointLineSegmentDistanceSqr",
      "PointLineSegmentDistance",
      "PointLineDistance",
      {"IntersectionLineSegments", Math3D::IntersectionLineSegments},
  };
  // The position in the list counts as well as the name, so a native added to or moved within the
  // registrator needs the same change here.
  test::ExpectNativesInOrder(type, natives);
}

// A missing class is not an error: the link still returns true. The registrator is a global object
// shared with the test above, so when both run in one process the null check also requires this
// link to replace the class pointer left by the earlier module.
TEST(Math3DApiTest, WithoutTheClassNothingIsBound) {
  test::ScriptModule m;
  CParser parser;
  EXPECT_TRUE(LinkScriptRegistrators(m.module(), &parser));
  EXPECT_EQ(API::Math3DRegistrator.scriptClass, nullptr);
}

}  // namespace
}  // namespace tsr
