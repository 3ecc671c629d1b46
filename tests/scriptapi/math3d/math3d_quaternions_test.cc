// The Math3D quaternion natives against Eigen's quaternions on random inputs, and their edge
// rules: zero quaternions, steps past the target, conjugation by the sign bit.

#include "scriptapi/math3d/math3d_quaternions.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "math3d_fixture.h"

namespace tsr {
namespace {

using EQuat = Eigen::Quaternionf;

// Eigen's constructor takes w first, so the EQuat literals below read w, x, y, z, while the
// Quaternion literals read x, y, z, w.
EQuat ToEigen(const Quaternion& q) {
  return EQuat(q.w, q.x, q.y, q.z);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A tolerance of 0 demands equal values but still accepts -0.0 for 0.0.
void ExpectQuatNear(const Quaternion& got, const EQuat& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x(), tolerance);
  EXPECT_NEAR(got.y, want.y(), tolerance);
  EXPECT_NEAR(got.z, want.z(), tolerance);
  EXPECT_NEAR(got.w, want.w(), tolerance);
}

class Math3DQuatTest : public test::Math3DFixture {
 protected:
  // Four normal draws, normalized, give a direction with no preferred axis; the result is then
  // scaled so that its length is `length`.
  Quaternion RandomQuat(float length = 1.0f) {
    std::normal_distribution<float> d;
    EQuat q(d(rng_), d(rng_), d(rng_), d(rng_));
    q.normalize();
    return {q.x() * length, q.y() * length, q.z() * length, q.w() * length};
  }

  // A fixed seed, and a new fixture for each test, make every test start from the same sequence.
  std::mt19937 rng_{1216};
};

TEST_F(Math3DQuatTest, ProductsInversesAndMatricesMatchEigen) {
  for (int i = 0; i < 100; ++i) {
    // Lengths other than 1 expose code that assumes unit input: the product here has length 0.75.
    const Quaternion a = RandomQuat(1.5f);
    const Quaternion b = RandomQuat(0.5f);
    Variable* res = Quat();
    Call(Math3D::QuatMultiply, {res, Quat(a), Quat(b)});
    ExpectQuatNear(QuatOf(res), ToEigen(a) * ToEigen(b), 1e-5f);

    // The conjugate over the length, not over the squared length.
    Call(Math3D::QuatInverse, {res, Quat(a)});
    const EQuat conj = ToEigen(a).conjugate();
    // With a of length 1.5 the result has length 1; dividing by the squared length would give
    // about 0.667.
    ExpectQuatNear(QuatOf(res), EQuat(conj.coeffs() / ToEigen(a).norm()), 1e-5f);

    Call(Math3D::QuatConjugate, {res, Quat(a)});
    // Only signs change, so no rounding is allowed for.
    ExpectQuatNear(QuatOf(res), conj, 0.0f);

    EXPECT_NEAR(CallFloat(Math3D::QuatDot, {Quat(a), Quat(b)}), ToEigen(a).dot(ToEigen(b)), 1e-6f);
    EXPECT_NEAR(CallFloat(Math3D::QuatLength, {Quat(a)}), 1.5f, 1e-6f);
    // The norm is the length 0.5, not its square 0.25.
    EXPECT_NEAR(CallFloat(Math3D::QuatNorm, {Quat(b)}), 0.5f, 1e-6f);

    // Row-vector matrices: the rows are the columns of Eigen's rotation matrix.
    const Quaternion u = RandomQuat();
    Variable* m = Mat3();
    Call(Math3D::QuatToMatrix, {Quat(u), m});
    const Eigen::Matrix3f r = ToEigen(u).toRotationMatrix();
    const Matrix33 got = Mat3Of(m);
    for (int row = 0; row < 3; ++row) {
      // The swapped indices r(column, row) do the transposing.
      test::ExpectNear(got.Row(row), {r(0, row), r(1, row), r(2, row)}, 1e-6f);
    }
  }
}

TEST_F(Math3DQuatTest, AngleIsTheRotationFromAToB) {
  for (int i = 0; i < 100; ++i) {
    const Quaternion a = RandomQuat();
    const Quaternion b = RandomQuat();
    const EQuat r = ToEigen(a).conjugate() * ToEigen(b);
    // Eigen folds to [0, pi]; QuatAngle keeps the sign of w and runs to 2 pi.
    const float folded = Eigen::AngleAxisf(r).angle();
    // For w = -0.5 the full angle is 240 degrees; Eigen reports 120, and 360 - 120 restores it.
    const float want = r.w() >= 0.0f ? folded : 2.0f * static_cast<float>(M_PI) - folded;
    // The vector part's length carries the estimate's error.
    EXPECT_NEAR(CallFloat(Math3D::QuatAngle, {Quat(a), Quat(b)}), want, 1e-3f);
  }
  // The length of a is divided out.
  const Quaternion a = RandomQuat(3.0f);
  const Quaternion b = RandomQuat(3.0f);
  // b keeps its length of 3, so r has length 3 too. The atan2 below uses only the ratio of the
  // vector part to w, so that scale cancels.
  const EQuat r = ToEigen(a).normalized().conjugate() * ToEigen(b);
  EXPECT_NEAR(CallFloat(Math3D::QuatAngle, {Quat(a), Quat(b)}),
              2.0f * std::atan2(r.vec().norm(), r.w()), 1e-3f);
  EXPECT_EQ(CallFloat(Math3D::QuatAngle, {Quat({0, 0, 0, 1}), Quat({0, 0, 0, 1})}), 0.0f);
}

TEST_F(Math3DQuatTest, LerpIsTheShortestSlerp) {
  for (int i = 0; i < 100; ++i) {
    const Quaternion a = RandomQuat();
    const Quaternion b = RandomQuat();
    const float t = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
    Variable* res = Quat();
    Call(Math3D::QuatLerp, {res, Quat(a), Quat(b), Float(t)});
    // Eigen's slerp also takes the shorter arc when the dot product is negative, so pairs on
    // opposite hemispheres are covered without flipping b first.
    ExpectQuatNear(QuatOf(res), ToEigen(a).slerp(t, ToEigen(b)), 2e-5f);
  }
}

TEST_F(Math3DQuatTest, RotateTowardsStepsByAtMostTheGivenAngle) {
  for (int i = 0; i < 50; ++i) {
    const Quaternion from = RandomQuat();
    Quaternion to = RandomQuat();
    // Negating all four components keeps the rotation but makes the dot product non-negative, so
    // the arc between the quaternions is the short one that angularDistance measures.
    if (ToEigen(from).dot(ToEigen(to)) < 0.0f) to = {-to.x, -to.y, -to.z, -to.w};
    const float full = ToEigen(from).angularDistance(ToEigen(to));
    // 0.2 radians is about 11.5 degrees, more than two steps of 5, so the step cannot reach the
    // target and the remaining distance below is exact.
    if (full < 0.2f) continue;
    Variable* res = Quat();
    Call(Math3D::QuatRotateTowards, {res, Quat(from), Quat(to), Float(5.0f)});
    // The native takes degrees and Eigen answers radians. Moving by the step and coming closer by
    // the same amount together show that the result lies on the arc to the target.
    EXPECT_NEAR(ToEigen(from).angularDistance(ToEigen(QuatOf(res))), 5.0f * 0.017453292f, 1e-3f);
    EXPECT_NEAR(ToEigen(QuatOf(res)).angularDistance(ToEigen(to)), full - 5.0f * 0.017453292f,
                1e-3f);
  }

  const Quaternion from = RandomQuat();
  const Quaternion to = RandomQuat();
  struct Case {
    const char* what;
    Quaternion from;
    float max_degrees;
  };
  const Case cases[] = {
      {"a step past the target", from, 720.0f},
      {"from equal to to", to, 1.0f},
      {"a zero from", {0, 0, 0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    Variable* res = Quat();
    Call(Math3D::QuatRotateTowards, {res, Quat(c.from), Quat(to), Float(c.max_degrees)});
    // Tolerance 0: all three cases must end on the target's own components, not on an interpolated
    // value near them.
    ExpectQuatNear(QuatOf(res), ToEigen(to), 0.0f);
  }
}

TEST_F(Math3DQuatTest, NormalizeReturnsTheFormerLength) {
  Variable* q = Quat({0.0f, 3.0f, 0.0f, 4.0f});
  // Normalizes in place: a length of 5 turns y = 3 into 0.6 and w = 4 into 0.8.
  EXPECT_EQ(CallFloat(Math3D::QuatNormalize, {q}), 5.0f);
  ExpectQuatNear(QuatOf(q), EQuat(0.8f, 0.0f, 0.6f, 0.0f), 1e-7f);

  // A zero length must not be divided by; a NaN would fail the comparison below.
  Variable* zero = Quat({0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(CallFloat(Math3D::QuatNormalize, {zero}), 0.0f);
  ExpectQuatNear(QuatOf(zero), EQuat(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(Math3DQuatTest, SmallWritersAndSignBits) {
  Variable* q = Quat({1.0f, 2.0f, 3.0f, 4.0f});
  Call(Math3D::QuatIdentity, {q});
  ExpectQuatNear(QuatOf(q), EQuat::Identity(), 0.0f);

  Variable* copy = Quat();
  // The source comes first here, unlike the natives above that take the result first.
  Call(Math3D::QuatCopy, {Quat({1.0f, -2.0f, 3.0f, -4.0f}), copy});
  ExpectQuatNear(QuatOf(copy), EQuat(-4.0f, 1.0f, -2.0f, 3.0f), 0.0f);
  Call(Math3D::QuatScale, {copy, Float(-0.5f)});
  ExpectQuatNear(QuatOf(copy), EQuat(2.0f, -0.5f, 1.0f, -1.5f), 0.0f);

  // Conjugation flips sign bits, so zeros come out negative.
  Variable* res = Quat();
  Call(Math3D::QuatConjugate, {res, Quat({0.0f, -0.0f, 0.0f, 1.0f})});
  // ExpectQuatNear cannot tell -0.0 from 0.0, hence signbit. Subtracting from zero would give +0.0
  // for x and z and fail here.
  EXPECT_TRUE(std::signbit(QuatOf(res).x));
  EXPECT_FALSE(std::signbit(QuatOf(res).y));
  EXPECT_TRUE(std::signbit(QuatOf(res).z));

  // Float results land only in a float variable.
  Variable* as_int = Int(42);
  Call(Math3D::QuatLength, {q}, as_int);
  EXPECT_EQ(as_int->value.i, 42);
}

}  // namespace
}  // namespace tsr
