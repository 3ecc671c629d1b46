// The Math3D matrix natives: products and inverses against Eigen on random matrices, the angle
// conventions and their round trips, and the size rules of MatrixCopy, MatrixNormalize and
// MatrixScale.

#include "scriptapi/math3d/math3d_matrices.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "math3d_fixture.h"
#include "scriptapi/math3d/math3d_quaternions.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::ExpectNear;
using Mat3f = Eigen::Matrix3f;
using Mat4f = Eigen::Matrix4f;

// Rows stay rows, so the Eigen products below follow the row-vector convention: in `b * a` the
// matrix b acts first.
Mat3f ToEigen(const Matrix33& m) {
  Mat3f e;
  for (int r = 0; r < 3; ++r) e.row(r) << m.Row(r).x, m.Row(r).y, m.Row(r).z;
  return e;
}
// Row-vector affine form: the axes above, the position in the last row.
Mat4f ToEigen(const Matrix34& m) {
  // Starting from the identity supplies the last column (0, 0, 0, 1), which the twelve stored
  // floats do not hold. Without it neither products nor the inverse would be affine.
  Mat4f e = Mat4f::Identity();
  e.topLeftCorner<3, 3>() = ToEigen(m.axes);
  e.block<1, 3>(3, 0) << m.position.x, m.position.y, m.position.z;
  return e;
}

// isApprox is relative: the norm of the difference may be at most the tolerance times the smaller
// of the two norms. A comparison with a zero matrix therefore passes only on exact zeros, whatever
// the tolerance, and a tolerance of 0 demands equality.
void ExpectMatrixNear(const Mat3f& got, const Mat3f& want, float tolerance) {
  EXPECT_TRUE(got.isApprox(want, tolerance)) << "got\n" << got << "\nwant\n" << want;
}
void ExpectMatrixNear(const Mat4f& got, const Mat4f& want, float tolerance) {
  EXPECT_TRUE(got.isApprox(want, tolerance)) << "got\n" << got << "\nwant\n" << want;
}

// Supplies random input for the natives under test. Rotations come from the native AnglesToMatrix,
// so the tests that use them depend on it too.
class Math3DMatrixTest : public test::Math3DFixture {
 protected:
  // Entries in [-1, 1] plus twice the identity: far from singular.
  Matrix33 RandomAxes() {
    // Diagonal entries fall between 1 and 3, the others between -1 and 1. The axes are neither
    // unit length nor perpendicular in general, which is what separates a transpose from an
    // inverse in the tests. Braced initialisation evaluates left to right, so the draws keep a
    // fixed order.
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Matrix33 m{{d(rng_) + 2.0f, d(rng_), d(rng_)},
               {d(rng_), d(rng_) + 2.0f, d(rng_)},
               {d(rng_), d(rng_), d(rng_) + 2.0f}};
    return m;
  }
  Vector3 RandomPoint() {
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    return {d(rng_), d(rng_), d(rng_)};
  }
  // Yaw, pitch and roll in degrees. Pitch stops short of ±90, where yaw and roll turn about the
  // same axis and cannot be told apart, and the other two stop short of ±180, where one rotation
  // has two signs. Round trips need both margins.
  Vector3 RandomAngles() {
    std::uniform_real_distribution<float> around(-179.0f, 179.0f);
    std::uniform_real_distribution<float> pitch(-89.0f, 89.0f);
    return {around(rng_), pitch(rng_), around(rng_)};
  }
  // This makes a Call of its own, so a PassNull queued before it would be used up here.
  Matrix33 Rotation(const Vector3& angles) {
    Variable* m = Mat3();
    Call(Math3D::AnglesToMatrix, {Vec(angles), m});
    return Mat3Of(m);
  }

  // The seed is fixed and the fixture is built anew for each test, so a failure repeats with the
  // same matrices.
  std::mt19937 rng_{20261216};
};

TEST_F(Math3DMatrixTest, ProductsAndInversesMatchEigen) {
  for (int i = 0; i < 50; ++i) {
    const Matrix33 a3 = RandomAxes();
    const Matrix33 b3 = RandomAxes();
    const Matrix34 a4{RandomAxes(), RandomPoint()};
    const Matrix34 b4{RandomAxes(), RandomPoint()};
    const Mat3f ea = ToEigen(a3), eb = ToEigen(b3);
    const Mat4f ea4 = ToEigen(a4), eb4 = ToEigen(b4);

    Variable* res3 = Mat3();
    Call(Math3D::MatrixMultiply3, {Mat3(a3), Mat3(b3), res3});
    ExpectMatrixNear(ToEigen(Mat3Of(res3)), eb * ea, 1e-5f);  // b applied first
    Call(Math3D::MatrixGetInverse3, {Mat3(a3), res3});
    ExpectMatrixNear(ToEigen(Mat3Of(res3)), ea.inverse(), 1e-4f);
    // The native multiplies by the transpose of a, not by its true inverse. The two differ for
    // these random axes, so replacing one by the other would fail here.
    Call(Math3D::MatrixInvMultiply3, {Mat3(a3), Mat3(b3), res3});
    ExpectMatrixNear(ToEigen(Mat3Of(res3)), eb * ea.transpose(), 1e-5f);

    Variable* res4 = Mat4();
    Call(Math3D::MatrixMultiply4, {Mat4(a4), Mat4(b4), res4});
    ExpectMatrixNear(ToEigen(Mat4Of(res4)), eb4 * ea4, 1e-5f);
    Call(Math3D::MatrixGetInverse4, {Mat4(a4), res4});
    ExpectMatrixNear(ToEigen(Mat4Of(res4)), ea4.inverse(), 1e-4f);
    // Axes and position are checked apart because the position has its own formula: the difference
    // b - a is taken first and then dotted with each axis of a. The large position values would
    // also loosen a relative comparison of the whole matrix.
    Call(Math3D::MatrixInvMultiply4, {Mat4(a4), Mat4(b4), res4});
    const Matrix34 got = Mat4Of(res4);
    ExpectMatrixNear(ToEigen(got.axes), ToEigen(b4.axes) * ToEigen(a4.axes).transpose(), 1e-5f);
    const Eigen::RowVector3f d(b4.position.x - a4.position.x, b4.position.y - a4.position.y,
                               b4.position.z - a4.position.z);
    const Eigen::RowVector3f want = d * ToEigen(a4.axes).transpose();
    ExpectNear(got.position, {want.x(), want.y(), want.z()}, 1e-3f);
  }
}

// The first argument doubles as the output. The native must finish reading a before it overwrites
// it, and the expected product uses the untouched local copy.
TEST_F(Math3DMatrixTest, ProductsMayWriteIntoAnArgument) {
  const Matrix34 a{RandomAxes(), RandomPoint()};
  const Matrix34 b{RandomAxes(), RandomPoint()};
  Variable* va = Mat4(a);
  Call(Math3D::MatrixMultiply4, {va, Mat4(b), va});
  ExpectMatrixNear(ToEigen(Mat4Of(va)), ToEigen(b) * ToEigen(a), 1e-5f);
}

// With plain translations the positions add up: (1, 0, 0) and (0, 2, 0) give (1, 2, 0).
TEST_F(Math3DMatrixTest, MultiplyPlacesTheSecondMatrixInTheFirstsSpace) {
  Matrix34 a;
  a.SetIdentity();
  a.position = {1.0f, 0.0f, 0.0f};
  Matrix34 b;
  b.SetIdentity();
  b.position = {0.0f, 2.0f, 0.0f};
  Variable* res = Mat4();
  Call(Math3D::MatrixMultiply4, {Mat4(a), Mat4(b), res});
  ExpectNear(Mat4Of(res).position, {1.0f, 2.0f, 0.0f}, 0.0f);

  // A yaw of 90 turns forward toward +X, so b's offset (0, 0, 1) becomes (1, 0, 0) in a's space;
  // adding a's position gives (2, 0, 0).
  a.axes = Rotation({90.0f, 0.0f, 0.0f});
  b.position = {0.0f, 0.0f, 1.0f};
  Call(Math3D::MatrixMultiply4, {Mat4(a), Mat4(b), res});
  ExpectNear(Mat4Of(res).position, {2.0f, 0.0f, 0.0f}, 1e-6f);
}

// For orthonormal axes the transpose is the inverse, so (b * a) * aᵀ returns b. Only a has to be a
// rotation; b keeps arbitrary axes.
TEST_F(Math3DMatrixTest, InvMultiplyUndoesMultiplyForOrthonormalAxes) {
  for (int i = 0; i < 50; ++i) {
    const Matrix34 a{Rotation(RandomAngles()), RandomPoint()};
    const Matrix34 b{RandomAxes(), RandomPoint()};
    Variable* product = Mat4();
    Call(Math3D::MatrixMultiply4, {Mat4(a), Mat4(b), product});
    Variable* back = Mat4();
    Call(Math3D::MatrixInvMultiply4, {Mat4(a), product, back});
    ExpectMatrixNear(ToEigen(Mat4Of(back)), ToEigen(b), 1e-5f);

    Variable* product3 = Mat3();
    Call(Math3D::MatrixMultiply3, {Mat3(a.axes), Mat3(b.axes), product3});
    Variable* back3 = Mat3();
    Call(Math3D::MatrixInvMultiply3, {Mat3(a.axes), product3, back3});
    ExpectMatrixNear(ToEigen(Mat3Of(back3)), ToEigen(b.axes), 1e-5f);
  }
}

TEST_F(Math3DMatrixTest, AnglesFollowTheScriptConventions) {
  struct Case {
    Vector3 angles;
    Vector3 forward;
  };
  // The angles are yaw, pitch and roll in degrees, and with zero angles forward is +Z.
  const Case cases[] = {
      {{90.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // positive yaw turns toward +X
      {{0.0f, 90.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},  // pitch tilts toward +Y
      {{0.0f, 0.0f, 45.0f}, {0.0f, 0.0f, 1.0f}},  // roll keeps forward
      {{-90.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const Matrix33 m = Rotation(c.angles);
    ExpectNear(m.forward, c.forward, 1e-6f);
  }
  // Positive roll lowers the right axis.
  EXPECT_LT(Rotation({0.0f, 0.0f, 30.0f}).right.y, 0.0f);
  ExpectNear(CallVector(Math3D::MatrixToAngles, {Mat3(Rotation({90.0f, 0.0f, 0.0f}))}),
             {90.0f, 0.0f, 0.0f}, 1e-4f);
}

// The quaternion is judged by the angles and the matrix it yields, not by its components, because
// q and -q stand for the same rotation.
TEST_F(Math3DMatrixTest, AnglesRoundTripThroughMatricesAndQuaternions) {
  for (int i = 0; i < 100; ++i) {
    const Vector3 angles = RandomAngles();
    Variable* m = Mat3(Rotation(angles));
    ExpectNear(CallVector(Math3D::MatrixToAngles, {m}), angles, 2e-3f);

    Variable* q = Quat();
    Call(Math3D::MatrixToQuat, {m, q});
    ExpectNear(CallVector(Math3D::QuatToAngles, {q}), angles, 2e-3f);
    Variable* back = Mat3();
    Call(Math3D::QuatToMatrix, {q, back});
    ExpectMatrixNear(ToEigen(Mat3Of(back)), ToEigen(Mat3Of(m)), 1e-5f);
  }
}

// The scale is the root mean square of the axis lengths: for 2, 3 and 4 it is sqrt(29 / 3), about
// 3.11, where a plain average would give 3.
TEST_F(Math3DMatrixTest, ScaledAxesGiveTheirAnglesAndMeanScale) {
  const Vector3 angles{30.0f, -20.0f, 10.0f};
  Matrix33 m = Rotation(angles);
  m.right = m.right * 2.0f;
  m.up = m.up * 3.0f;
  m.forward = m.forward * 4.0f;
  Variable* out = Vec({0.0f, 0.0f, 0.0f});
  Variable* result = Float(0.0f);
  Call(Math3D::MatrixToAnglesAndScale, {Mat3(m), out}, result);
  EXPECT_NEAR(result->value.f, std::sqrt((4.0f + 9.0f + 16.0f) / 3.0f), 1e-5f);
  // The angles are those MatrixToAngles reads from the scaled axes; yaw is a ratio within one axis.
  ExpectNear(VecOf(out), CallVector(Math3D::MatrixToAngles, {Mat3(m)}), 0.0f);
  EXPECT_NEAR(VecOf(out).x, angles.x, 1e-3f);

  // Quaternions come from the normalised axes.
  Variable* q = Quat();
  // Here all three angles match the original ones despite the uneven scale, since normalising
  // removes it before the conversion.
  Call(Math3D::MatrixToQuat, {Mat3(m), q});
  ExpectNear(CallVector(Math3D::QuatToAngles, {q}), angles, 2e-3f);
}

// Both natives return a vector. Given a float result they must leave its 7 in place, and the last
// call has to get by with the void result.
TEST_F(Math3DMatrixTest, MatrixToAnglesWritesOnlyAVectorResult) {
  Variable* m = Mat3(Rotation({45.0f, 0.0f, 0.0f}));
  Variable* as_float = Float(7.0f);
  Call(Math3D::MatrixToAngles, {m}, as_float);
  Call(Math3D::QuatToAngles, {Quat({0.0f, 0.0f, 0.0f, 1.0f})}, as_float);
  EXPECT_EQ(as_float->value.f, 7.0f);
  Call(Math3D::MatrixToAngles, {m});  // no result at all
}

TEST_F(Math3DMatrixTest, BuildersAndIdentities) {
  Variable* m4 = Mat4();
  // A position set beforehand shows that the builder writes the axes alone.
  static_cast<Matrix34*>(m4->value.pointer)->position = {5.0f, 6.0f, 7.0f};
  // The direction of length 2 comes back as a unit vector. The up vector leans toward it, so its
  // forward part is removed: (0, 1, 0.5) becomes (0, 1, 0).
  Call(Math3D::DirectionAndUpMatrix, {Vec({0.0f, 0.0f, 2.0f}), Vec({0.0f, 1.0f, 0.5f}), m4});
  ExpectNear(Mat4Of(m4).axes.forward, {0.0f, 0.0f, 1.0f}, 1e-6f);
  ExpectNear(Mat4Of(m4).axes.up, {0.0f, 1.0f, 0.0f}, 1e-6f);
  ExpectNear(Mat4Of(m4).axes.right, {1.0f, 0.0f, 0.0f}, 1e-6f);
  ExpectNear(Mat4Of(m4).position, {5.0f, 6.0f, 7.0f}, 0.0f);  // position untouched

  Variable* m3 = Mat3();
  // Unlike the builder above, this one and MatrixFromUpVec store the given vector at its own
  // length, 3 and 2 here, and the right axis is perpendicular to it.
  Call(Math3D::MatrixFromForwardVec, {Vec({0.0f, 0.0f, 3.0f}), m3});
  ExpectNear(Mat3Of(m3).forward, {0.0f, 0.0f, 3.0f}, 0.0f);
  EXPECT_NEAR(Dot(Mat3Of(m3).right, Mat3Of(m3).forward), 0.0f, 1e-6f);
  Call(Math3D::MatrixFromUpVec, {Vec({0.0f, 2.0f, 0.0f}), m3});
  ExpectNear(Mat3Of(m3).up, {0.0f, 2.0f, 0.0f}, 0.0f);
  EXPECT_NEAR(Dot(Mat3Of(m3).right, Mat3Of(m3).up), 0.0f, 1e-6f);

  // Both matrices still hold earlier values, m4 even a position, so the identity natives must
  // write every row.
  Call(Math3D::MatrixIdentity3, {m3});
  ExpectMatrixNear(ToEigen(Mat3Of(m3)), Mat3f::Identity(), 0.0f);
  Call(Math3D::MatrixIdentity4, {m4});
  ExpectMatrixNear(ToEigen(Mat4Of(m4)), Mat4f::Identity(), 0.0f);
}

TEST_F(Math3DMatrixTest, CopyOnlyBetweenMatricesOfOneSize) {
  const Matrix34 src{RandomAxes(), RandomPoint()};
  Variable* dst4 = Mat4();
  Call(Math3D::MatrixCopy, {Mat4(src), dst4});
  ExpectMatrixNear(ToEigen(Mat4Of(dst4)), ToEigen(src), 0.0f);
  Variable* dst3 = Mat3();
  Call(Math3D::MatrixCopy, {Mat3(src.axes), dst3});
  ExpectMatrixNear(ToEigen(Mat3Of(dst3)), ToEigen(src.axes), 0.0f);

  // Taken before the refused copies, so that only log lines written from here on are counted.
  const uint32_t first = GetLogHistory().GetEntryCount();
  Variable* untouched = Mat3();
  // Four rows do not go into three. The next call pairs two single vectors, which agree in size
  // but are not matrices, and is refused as well.
  Call(Math3D::MatrixCopy, {Mat4(src), untouched});
  Call(Math3D::MatrixCopy, {Vec({1.0f, 2.0f, 3.0f}), Vec({0.0f, 0.0f, 0.0f})});
  // The target was built from a default matrix, so zeros mean that it was not written.
  ExpectMatrixNear(ToEigen(Mat3Of(untouched)), Mat3f::Zero(), 0.0f);
  const std::string log = test::LogTextSince(first);
  size_t lines = 0;
  // Resuming one character past each hit counts the repeats of the message; two are expected, one
  // for each refused call.
  for (size_t at = log.find("MatrixCopy: incompatible matrices size"); at != std::string::npos;
       at = log.find("MatrixCopy: incompatible matrices size", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << log;
}

TEST_F(Math3DMatrixTest, NormalizeAndScaleTouchOnlyTheAxesOfAMatrix) {
  // The right axis has length 5 and normalises to (0.6, 0, 0.8), and up shrinks from 2 to 1.
  // Forward has no length to divide by and must stay zero instead of turning into NaN.
  Matrix34 m{{{3.0f, 0.0f, 4.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {8.0f, 8.0f, 8.0f}};
  Variable* v = Mat4(m);
  Call(Math3D::MatrixNormalize, {v});
  ExpectNear(Mat4Of(v).axes.right, {0.6f, 0.0f, 0.8f}, 1e-5f);
  ExpectNear(Mat4Of(v).axes.up, {0.0f, 1.0f, 0.0f}, 1e-5f);
  ExpectNear(Mat4Of(v).axes.forward, {0.0f, 0.0f, 0.0f}, 0.0f);  // too short: left alone
  ExpectNear(Mat4Of(v).position, {8.0f, 8.0f, 8.0f}, 0.0f);

  // This works on the matrix just normalised, so up grows from 1 to 2 while the position keeps its
  // 8s.
  Call(Math3D::MatrixScale, {v, Float(2.0f)});
  ExpectNear(Mat4Of(v).axes.up, {0.0f, 2.0f, 0.0f}, 1e-5f);
  ExpectNear(Mat4Of(v).position, {8.0f, 8.0f, 8.0f}, 0.0f);

  Variable* m3 = Mat3(m.axes);
  Call(Math3D::MatrixScale, {m3, Float(-1.0f)});
  ExpectNear(Mat3Of(m3).right, {-3.0f, 0.0f, -4.0f}, 0.0f);

  // A single vector is no matrix: both leave it (and whatever lies after it) alone.
  Variable* single = Vec({3.0f, 0.0f, 4.0f});
  // A single vector has storage for one row, so treating it as three would reach past its end.
  Call(Math3D::MatrixNormalize, {single});
  Call(Math3D::MatrixScale, {single, Float(2.0f)});
  ExpectNear(VecOf(single), {3.0f, 0.0f, 4.0f}, 0.0f);
}

TEST_F(Math3DMatrixTest, NullArgumentsReadAsZerosAndSwallowWrites) {
  Variable* res = Mat3(RandomAxes());
  const Matrix33 before = Mat3Of(res);
  // The first `res` in the call below only holds the place of the null argument; the last one is
  // the real output. It starts with random axes, so the zeros must come from the product.
  PassNull(0, res);
  Call(Math3D::MatrixMultiply3, {res, Mat3(RandomAxes()), res});
  ExpectMatrixNear(ToEigen(Mat3Of(res)), Mat3f::Zero(), 0.0f);  // zero a times b

  // A null out matrix takes the result into scratch storage that the next null argument does not
  // see: a null source copies zeros.
  Variable* out = Mat4();
  PassNull(0, out);
  Call(Math3D::MatrixIdentity4, {out});
  // The identity went to the scratch storage, so the variable named in the call still has its
  // default content.
  ExpectMatrixNear(ToEigen(Mat4Of(out)), ToEigen(Matrix34{}), 0.0f);
  Variable* copy = Mat4(Matrix34{before, {1.0f, 1.0f, 1.0f}});
  PassNull(0, copy);
  // The source is null and the target is real. The target starts non-zero, so zeros prove that the
  // copy ran and that the identity written through the null marker before did not show up as its
  // source.
  Call(Math3D::MatrixCopy, {copy, copy});
  ExpectMatrixNear(ToEigen(Mat4Of(copy)), ToEigen(Matrix34{}), 0.0f);
}

}  // namespace
}  // namespace tsr
