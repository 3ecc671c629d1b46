/*
 * Checks the vector, quaternion, matrix, projection and bounding box code, mostly by running the
 * same operation in Eigen and comparing. Small converters carry values between the two sides
 * without transposing, so a test writes the transpose itself where row-vector matrices meet
 * Eigen's column-vector rotations. Random inputs come from a fixed-seed generator or from Eigen's
 * own Random, while tables cover zeros, overflow, singular matrices and outputs that alias inputs.
 * Exact comparison marks results that must be copied, free of rounding or produced by one
 * particular computation; a tolerance applies elsewhere.
 */
#include "system/math/math_types.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include "system/math/transform_math.h"

namespace tsr {
namespace {

constexpr float kPi = 3.14159265f;

// Our matrices hold axes as rows and multiply row vectors; Eigen's rotations
// act on column vectors, so a rotation R of Eigen is our matrix R^T.
Eigen::Matrix3f ToEigen(const Matrix33& m) {
  Eigen::Matrix3f e;
  // Eigen's comma initializer fills row by row whatever the storage order, so our rows stay rows.
  // Callers add transpose() when they compare with an Eigen rotation.
  e << m.right.x, m.right.y, m.right.z, m.up.x, m.up.y, m.up.z, m.forward.x, m.forward.y,
      m.forward.z;
  return e;
}

Matrix33 FromEigen(const Eigen::Matrix3f& e) {
  return {{e(0, 0), e(0, 1), e(0, 2)}, {e(1, 0), e(1, 1), e(1, 2)}, {e(2, 0), e(2, 1), e(2, 2)}};
}

Eigen::Vector3f ToEigen(const Vector3& v) {
  return {v.x, v.y, v.z};
}

Eigen::Quaternionf ToEigen(const Quaternion& q) {
  // Eigen's constructor takes w first, while our aggregate and Eigen's coeffs() both run x, y, z,
  // w.
  return {q.w, q.x, q.y, q.z};
}

Quaternion FromEigen(const Eigen::Quaternionf& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

void ExpectNear(const Vector3& a, const Eigen::Vector3f& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x(), tolerance);
  EXPECT_NEAR(a.y, b.y(), tolerance);
  EXPECT_NEAR(a.z, b.z(), tolerance);
}

// Unlike the vector overload, which allows an absolute error per component, isApprox compares the
// norm of the difference with tolerance times the smaller matrix norm. A small element may
// therefore be off by more than its own share beside large ones, and an expected zero matrix is
// matched by exact zeros alone.
void ExpectNear(const Matrix33& a, const Eigen::Matrix3f& b, float tolerance) {
  EXPECT_TRUE(ToEigen(a).isApprox(b, tolerance)) << "ours\n" << ToEigen(a) << "\nexpected\n" << b;
}

// Works for unit quaternions, whose dot product is the cosine of half the angle between the two
// rotations. The measure is flat near 1: a tolerance of 1e-5 still admits a half angle of about
// 0.0045, so rotations up to roughly 0.009 radians apart pass.
void ExpectSameRotation(const Quaternion& a, const Eigen::Quaternionf& b, float tolerance) {
  // q and -q are the same rotation.
  EXPECT_NEAR(std::fabs(ToEigen(a).coeffs().dot(b.coeffs())), 1.0f, tolerance)
      << a.x << " " << a.y << " " << a.z << " " << a.w;
}

bool IsFinite(const Matrix33& m) {
  return ToEigen(m).allFinite();
}

// Source of repeatable inputs. The engine starts from the same seed in every instance, so a test
// that creates its own sees the same sequence whichever tests ran before it. Each draw advances
// the engine, so adding or reordering draws changes all later inputs of that test.
class MathRandom {
 public:
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen_); }
  Eigen::Quaternionf UnitQuaternion() {
    Eigen::Vector4f v;
    // Redraws points close to the origin, where normalizing would divide by almost zero. The
    // accepted vector may have w of either sign, so a test that depends on the sign has to settle
    // it first.
    do {
      v = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
    } while (v.norm() < 0.1f);
    v.normalize();
    return Eigen::Quaternionf(v.w(), v.x(), v.y(), v.z());
  }
  Eigen::Vector3f Vector(float range) {
    return {Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)};
  }

 private:
  std::mt19937 gen_{12345};
};

constexpr int kRandomRounds = 200;

TEST(FastInvSqrtTest, IsWithinItsEstimateErrorAcrossTheRange) {
  for (float x : {1e-37f, 1e-10f, 0.25f, 1.0f, 2.0f, 3.0f, 12345.678f, 1e20f, 3e38f}) {
    const double exact = 1.0 / std::sqrt(static_cast<double>(x));
    // Dividing by the exact value turns the check into a relative error, which one bound can serve
    // although the results run from about 3e18 for 1e-37 down to about 6e-20 for 3e38. The
    // reference is computed in double so that its own rounding does not count.
    EXPECT_NEAR(FastInvSqrt(x) / exact, 1.0, 2e-6) << x;
  }
}

TEST(Vector3Test, LengthAndDistanceFollowTheSmallAndLargeRules) {
  struct Case {
    Vector3 v;
    float length;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0.0f},
      {{1e-20f, 1e-20f, 0}, 0.0f},  // squared length underflows below 2^-126
      {{3, 4, 0}, 5.0f},
      {{0, -2, 0}, 2.0f},
      {{1e20f, 0, 0}, INFINITY},  // squared length overflows
  };
  const Vector3 origin = {1, 2, 3};
  auto expect_length = [](float actual, float expected) {
    // An infinite expectation would make the relative tolerance infinite too and let a finite
    // result through, hence the exact comparison. For an expected 0 the tolerance is 0, so the
    // length has to be exactly zero.
    if (std::isinf(expected)) {
      EXPECT_EQ(actual, expected);
    } else {
      EXPECT_NEAR(actual, expected, 5e-6f * expected);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v.x);
    expect_length(c.v.Length(), c.length);
    // Adding the origin does not change the expected values: 1e-20 vanishes when added to 1 or 2,
    // which gives distance 0, and the 1 is lost beside 1e20, whose square still overflows. For {3,
    // 4, 0} the end point is {4, 6, 3}, at distance 5.
    expect_length(Vector3::Distance(origin, origin + c.v), c.length);
  }
  EXPECT_EQ(Vector3::Distance(origin, origin), 0.0f);
}

TEST(Vector3Test, NormalizeLeavesSmallVectorsAlone) {
  for (Vector3 small : {Vector3{0, 0, 0}, Vector3{1e-20f, 0, -1e-20f}}) {
    Vector3 v = small;
    v.Normalize();
    EXPECT_EQ(v.x, small.x);
    EXPECT_EQ(v.z, small.z);
    v = small;
    EXPECT_EQ(v.NormalizeSize(), 0.0f);
    EXPECT_EQ(v.x, small.x);
    // The filler value shows that Normalized still writes its output for a vector too small to
    // scale: out has to become a copy of the input and not keep the 9s.
    Vector3 out = {9, 9, 9};
    Vector3::Normalized(small, out);
    EXPECT_EQ(out.x, small.x);
    EXPECT_EQ(out.y, small.y);
  }
}

TEST(Vector3Test, NormalizeScalesToUnitLength) {
  Vector3 v = {3, 0, -4};
  // NormalizeSize returns the length from before scaling, here 5, and leaves v as {3/5, 0, -4/5}.
  EXPECT_NEAR(v.NormalizeSize(), 5.0f, 1e-5f);
  ExpectNear(v, {0.6f, 0, -0.8f}, 1e-6f);
  Vector3 out;
  Vector3::Normalized({0, 1e10f, 0}, out);
  ExpectNear(out, {0, 1, 0}, 1e-6f);
}

TEST(QuaternionTest, ToMatrix33KnownRotations) {
  Matrix33 m;
  Quaternion{0, 0, 0, 1}.ToMatrix33(m);
  EXPECT_EQ(ToEigen(m), Eigen::Matrix3f::Identity());      // exact, no arithmetic
  Quaternion{0, 0.7071068f, 0, 0.7071068f}.ToMatrix33(m);  // 90 degrees about up
  // The rows are the images of the axes: a quarter turn about up takes right to -forward and
  // forward to right. A matrix transposed by mistake would have both signs the other way round.
  ExpectNear(m.right, {0, 0, -1}, 1e-6f);
  ExpectNear(m.up, {0, 1, 0}, 1e-6f);
  ExpectNear(m.forward, {1, 0, 0}, 1e-6f);
}

TEST(QuaternionTest, MatrixConversionsMatchEigen) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Eigen::Quaternionf e = rnd.UnitQuaternion();
    const Quaternion q = FromEigen(e);
    Matrix34 m;
    q.ToMatrix34(m, {1, 2, 3});
    // Eigen's matrix has the rotated axes as columns and ours has them as rows, hence the
    // transpose. The position must arrive unchanged, so the next check allows no error.
    ExpectNear(m.axes, e.toRotationMatrix().transpose(), 1e-5f);
    ExpectNear(m.position, {1, 2, 3}, 0.0f);

    Quaternion back;
    back.FromMatrix33(m.axes);
    // Reading a quaternion back from a matrix cannot recover its sign, because q and -q give the
    // same matrix, so the rotations are compared and not the coefficients.
    ExpectSameRotation(back, e, 1e-5f);

    const Eigen::Vector3f v = rnd.Vector(10);
    Vector3 rotated;
    q.RotateVector({v.x(), v.y(), v.z()}, rotated);
    // No transpose is needed here, since a rotated vector is the same in both conventions. The
    // tolerance is wider than for the matrices because components reach 10 in size.
    ExpectNear(rotated, e * v, 1e-4f);
  }
}

TEST(QuaternionTest, FromMatrix33TakesEachBranchOfTheNegativeTrace) {
  // Half turns have trace -1 and pick the largest diagonal element.
  const Eigen::Vector3f axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  // For a half turn w is about zero, so the other components cannot be found by dividing by it.
  // The single axes make one diagonal element the largest, for example 1, -1, -1 about x. The
  // mixed axes give ties: {1, 1, 0} normalized has the diagonal 0, 0, -1, and either of the equal
  // elements must lead to a valid result.
  for (const Eigen::Vector3f& axis : axes) {
    const Eigen::Quaternionf e(Eigen::AngleAxisf(kPi, axis.normalized()));
    Quaternion q;
    q.FromMatrix33(FromEigen(e.toRotationMatrix().transpose()));
    ExpectSameRotation(q, e, 1e-5f);
  }
}

TEST(QuaternionTest, FromAnglesComposesZYX) {
  Quaternion q;
  q.FromAngles({0, 0, 0});
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Eigen::Vector3f a = rnd.Vector(kPi);
    // The rightmost factor acts first on a column vector, so the turn about x comes first, then y,
    // then z.
    const Eigen::Quaternionf e = Eigen::AngleAxisf(a.z(), Eigen::Vector3f::UnitZ()) *
                                 Eigen::AngleAxisf(a.y(), Eigen::Vector3f::UnitY()) *
                                 Eigen::AngleAxisf(a.x(), Eigen::Vector3f::UnitX());
    q.FromAngles({a.x(), a.y(), a.z()});
    // Coefficients are compared directly, so the sign of the quaternion has to match as well as
    // the rotation.
    EXPECT_TRUE(ToEigen(q).coeffs().isApprox(e.coeffs(), 1e-5f));
  }
}

TEST(QuaternionTest, ToRotationVectorMatchesAngleAxis) {
  Vector3 out;
  Quaternion{0, 0, 0, 1}.ToRotationVector(out);
  ExpectNear(out, {0, 0, 0}, 0.0f);
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    Eigen::Quaternionf e = rnd.UnitQuaternion();
    // Negating all four coefficients keeps the rotation but makes w non-negative, which puts the
    // angle in the range from 0 to pi. Without this, q and -q could be read as a turn by some
    // angle or as one by 2 pi minus that angle the other way, and the vectors would differ.
    // Negative w is therefore not exercised here.
    if (e.w() < 0) e.coeffs() *= -1;
    FromEigen(e).ToRotationVector(out);
    const Eigen::AngleAxisf aa(e);
    ExpectNear(out, aa.axis() * aa.angle(), 2e-3f);
  }
}

TEST(QuaternionTest, SlerpMatchesEigenBetweenItsEnds) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Eigen::Quaternionf a = rnd.UnitQuaternion();
    const Eigen::Quaternionf b = rnd.UnitQuaternion();
    const float t = rnd.Uniform(0.01f, 0.99f);
    Quaternion out;
    Quaternion::Slerp(FromEigen(a), out, FromEigen(b), t);
    // Eigen goes the shorter way by negating the weight of the second quaternion when the dot
    // product is negative. Comparing coefficients requires Slerp to keep the sign of its first
    // argument in the same way.
    EXPECT_TRUE(ToEigen(out).coeffs().isApprox(a.slerp(t, b).coeffs(), 1e-4f)) << t;
  }
}

TEST(QuaternionTest, SlerpEndsAndDegenerateArcs) {
  const Quaternion q0 = {0.5f, 0.5f, 0.5f, 0.5f};
  const Quaternion q1 = {0, 0, 0.6f, 0.8f};
  struct Case {
    float t;
    Quaternion expected;
  };
  // At or beyond an end the result must equal that end bit for value, with no blending error. NaN
  // counts as the start, so a bad t cannot spread into the rotation.
  const Case cases[] = {{0.0f, q0}, {-1.0f, q0}, {NAN, q0}, {1.0f, q1}, {2.0f, q1}};
  for (const Case& c : cases) {
    Quaternion out;
    Quaternion::Slerp(q0, out, q1, c.t);
    EXPECT_EQ(ToEigen(out).coeffs(), ToEigen(c.expected).coeffs()) << c.t;
  }
  // q and -q are the same rotation: the arc between them is empty.
  Quaternion out;
  // The dot product is -1 here. The second end has to be treated as its negation, or the halfway
  // blend would cancel to zero.
  Quaternion::Slerp(q0, out, {-0.5f, -0.5f, -0.5f, -0.5f}, 0.5f);
  EXPECT_TRUE(ToEigen(out).coeffs().isApprox(ToEigen(q0).coeffs(), 1e-6f));
  // Nearly equal ends blend linearly.
  const Quaternion near = {0.5f, 0.5f, 0.5f, 0.5f + 1e-4f};
  Quaternion::Slerp(q0, out, near, 0.25f);
  // The expected w is 0.375 + 0.5001 * 0.25 = 0.500025, the plain weighted sum. Scaling the result
  // back to unit length would lower it by about 6e-6, which is more than this comparison allows,
  // so the linear branch has to leave the length alone.
  EXPECT_FLOAT_EQ(out.w, 0.5f * 0.75f + near.w * 0.25f);
}

TEST(QuaternionTest, RandomIsReproducibleFromTheEngineState) {
  // Random draws from engine state shared with other callers, so the state is set before each of
  // the two calls.
  SetEngineRandomState(0);
  Quaternion first;
  first.Random();
  uint32_t expected_state = 0;
  // Three steps of the generator must match the state afterwards, which fixes the number of draws
  // per quaternion at three. The unsigned arithmetic wraps modulo 2^32 by definition.
  for (int i = 0; i < 3; ++i) expected_state = expected_state * 214013u + 2531011u;
  EXPECT_EQ(GetEngineRandomState(), expected_state);
  SetEngineRandomState(0);
  Quaternion second;
  second.Random();
  EXPECT_EQ(ToEigen(first).coeffs(), ToEigen(second).coeffs());
  EXPECT_NEAR(ToEigen(first).norm(), 1.0f, 1e-5f);
  // The first draws from state 0 are 38, 7719 and 21238.
  const float u = 38 * 3.0518509e-05f;
  EXPECT_FLOAT_EQ(first.x, std::sin(7719 * 0.00019175345f) * std::sqrt(1 - u));
  EXPECT_FLOAT_EQ(first.w, std::cos(21238 * 0.00019175345f) * std::sqrt(u));
}

TEST(Matrix33Test, FromAnglesIsTheYawPitchRollRotation) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    // The ranges stay inside the limits at which angles can be read back. Yaw and roll stop short
    // of pi, where the sign could flip, and pitch stops short of pi/2, where forward points
    // straight up or down and yaw and roll can no longer be told apart.
    const float yaw = rnd.Uniform(-3.1f, 3.1f);
    const float pitch = rnd.Uniform(-1.5f, 1.5f);
    const float roll = rnd.Uniform(-3.1f, 3.1f);
    Matrix33 m;
    m.FromAngles(yaw, pitch, roll);
    // Yaw about up, pitch raising forward towards up, roll about forward.
    const Eigen::Matrix3f e = (Eigen::AngleAxisf(yaw, Eigen::Vector3f::UnitY()) *
                               Eigen::AngleAxisf(-pitch, Eigen::Vector3f::UnitX()) *
                               Eigen::AngleAxisf(-roll, Eigen::Vector3f::UnitZ()))
                                  .toRotationMatrix();
    // Pitch enters negated because a positive turn about right moves forward towards -up. With
    // -pitch, forward.y becomes +sin(pitch).
    ExpectNear(m, e.transpose(), 1e-5f);
    ExpectNear(m.ToYawPitchRoll(), {yaw, pitch, roll}, 2e-3f);
  }
}

TEST(Matrix33Test, FromAnglesScaled) {
  Matrix33 m;
  m.FromAnglesScaled(0, 0, 0, 2);
  EXPECT_EQ(ToEigen(m), Eigen::Matrix3f(Eigen::Vector3f(2, 2, 2).asDiagonal()));
  Matrix33 unscaled;
  unscaled.FromAngles(0.3f, -0.2f, 1.0f);
  m.FromAnglesScaled(0.3f, -0.2f, 1.0f, 3);
  // Equality without tolerance requires the scale to be a final multiplication of the finished
  // rotation. Folding it into the sines and cosines could round differently.
  EXPECT_EQ(ToEigen(m), ToEigen(unscaled) * 3.0f);
}

TEST(Matrix33Test, PitchIsClampedAndMeasuredAgainstUp) {
  // A sheared matrix whose forward.y exceeds |up| must not give NaN.
  const Matrix33 m = {{1, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}};
  // Here forward.y / |up| is 1 / 0.5 = 2, outside the domain of asin, and has to be clamped to 1
  // to give pi/2. When up is zero there is nothing to divide by, and the case below expects
  // forward.y to be used as it is: asin(-0.5).
  EXPECT_FLOAT_EQ(m.GetPitch(), kPi / 2);
  const Matrix33 no_up = {{1, 0, 0}, {0, 0, 0}, {0, -0.5f, 1}};
  EXPECT_FLOAT_EQ(no_up.GetPitch(), std::asin(-0.5f));
}

// The rows are normalized in a copy first, so this checks directions and handedness but not
// lengths. A determinant of +1 rules out a mirrored basis, which isUnitary alone would accept.
void ExpectRightHandedOrthonormal(const Matrix33& m, const char* what) {
  Matrix33 unit = m;
  for (int i = 0; i < 3; ++i) unit.Row(i).Normalize();
  EXPECT_TRUE(ToEigen(unit).isUnitary(1e-5f)) << what << "\n" << ToEigen(m);
  EXPECT_NEAR(ToEigen(unit).determinant(), 1.0f, 1e-5f) << what;
}

TEST(Matrix33Test, BasesFromVectors) {
  // The coordinate axes are included because a basis built with a fixed helper axis breaks down
  // when the input is parallel to it. The inputs that are not unit length show which methods
  // normalize their argument.
  const Vector3 inputs[] = {{0, 0, 1},     {1, 0, 0},        {0, 1, 0}, {0.3f, -0.9f, 0.2f},
                            {-2, 1, 0.5f}, {0.1f, 0.2f, -3}, {1, 1, 1}};
  for (const Vector3& v : inputs) {
    Vector3 unit;
    Vector3::Normalized(v, unit);
    Matrix33 m;
    m.FromForwardVector(unit);
    ExpectRightHandedOrthonormal(m, "FromForwardVector");
    ExpectNear(m.forward, ToEigen(unit), 0.0f);
    m.FromUpVector(unit);
    ExpectRightHandedOrthonormal(m, "FromUpVector");
    ExpectNear(m.up, ToEigen(unit), 0.0f);
    Matrix34 t;
    t.position = {7, 8, 9};
    t.FromDirection(v);  // the row is kept as given
    // FromDirection writes v into the right row without scaling it and leaves the position alone,
    // which the zero tolerances check.
    ExpectNear(t.axes.right, ToEigen(v), 0.0f);
    ExpectNear(t.position, {7, 8, 9}, 0.0f);
    ExpectRightHandedOrthonormal(t.axes, "FromDirection");

    const Vector3 hint = {0.2f, 1, -0.1f};
    m.FromDirectionAndUp(v, hint);
    ExpectRightHandedOrthonormal(m, "FromDirectionAndUp");
    ExpectNear(m.forward, ToEigen(unit), 1e-6f);
    // The hint is not perpendicular to v, so the row cannot equal it. It has only to lie on the
    // same side as the hint, which fixes the sign of the axis.
    EXPECT_GT(Dot(m.up, hint), 0.0f);
    m.FromForwardAndRight(v, hint);
    ExpectRightHandedOrthonormal(m, "FromForwardAndRight");
    ExpectNear(m.forward, ToEigen(unit), 1e-6f);
    EXPECT_GT(Dot(m.right, hint), 0.0f);
  }
}

TEST(Matrix33Test, BasesFromZeroVectorsStayFinite) {
  const Vector3 zero = {0, 0, 0};
  Matrix33 m;
  // These inputs define no direction, and the cross product of parallel vectors is zero too. The
  // tests ask for the absence of NaN and infinity, not for a particular basis or even an
  // orthonormal one.
  m.FromForwardVector(zero);
  EXPECT_TRUE(IsFinite(m));
  m.FromUpVector(zero);
  EXPECT_TRUE(IsFinite(m));
  m.FromDirectionAndUp(zero, zero);
  EXPECT_TRUE(IsFinite(m));
  m.FromForwardAndRight({0, 0, 1}, {0, 0, 2});  // side parallel to forward
  EXPECT_TRUE(IsFinite(m));
  Matrix34 t;
  t.FromDirection(zero);
  EXPECT_TRUE(IsFinite(t.axes));
}

TEST(Matrix34Test, SetDirectionUpRebuildsFromItsOwnRows) {
  // The right row holds values that fit nothing, to show that it is rebuilt and not read. Forward
  // is normalized to {0, 0, 1}, and up loses its 0.5 along forward before it is scaled to {0, 1,
  // 0}.
  Matrix34 t = {{{5, 5, 5}, {0, 2, 0.5f}, {0, 0, 3}}, {1, 2, 3}};
  t.SetDirectionUp();
  ExpectRightHandedOrthonormal(t.axes, "SetDirectionUp");
  ExpectNear(t.axes.forward, {0, 0, 1}, 1e-6f);
  ExpectNear(t.axes.up, {0, 1, 0}, 1e-6f);
}

Eigen::Matrix3f RandomRotation(MathRandom& rnd) {
  return rnd.UnitQuaternion().toRotationMatrix();
}

TEST(Matrix33Test, InvertMatchesEigen) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Eigen::Matrix3f r = RandomRotation(rnd);
    const Eigen::DiagonalMatrix<float, 3> s(rnd.Uniform(0.5f, 3), rnd.Uniform(0.5f, 3),
                                            rnd.Uniform(0.5f, 3));
    Eigen::Matrix3f general;
    do {
      // Matrix3f::Random draws from the C library's rand and not from rnd, so these values do not
      // follow the seed of MathRandom. Matrices with a small determinant are redrawn because their
      // inverses would magnify rounding beyond the tolerance below.
      general = Eigen::Matrix3f::Random() * 4;
    } while (std::fabs(general.determinant()) < 0.5f);
    // Scaling on the left multiplies rows and keeps them perpendicular, while scaling on the right
    // multiplies columns and skews the rows. The latter has to be inverted in the general way:
    // dividing the transpose by squared row lengths would be wrong for it.
    const struct {
      const char* name;
      Eigen::Matrix3f m;
    } cases[] = {
        {"rotation", r},         {"uniformly scaled", r * 2.5f},
        {"axes scaled", s * r},   // orthogonal rows
        {"world scaled", r * s},  // orthogonal columns, rows not
        {"general", general},
    };
    for (const auto& c : cases) {
      Matrix33 inverse;
      Matrix33::Invert(FromEigen(c.m), inverse);
      EXPECT_TRUE((ToEigen(inverse) * c.m).isIdentity(1e-4f)) << c.name << "\n" << c.m;
    }
  }
}

TEST(Matrix33Test, MultiplyTakesRowsOfTheSecondTimesTheFirst) {
  const Eigen::Matrix3f a = (Eigen::Matrix3f() << 1, 2, 3, 4, 5, 6, 7, 8, 10).finished();
  const Eigen::Matrix3f b = (Eigen::Matrix3f() << 0, 1, -1, 2, 0.5f, 3, -2, 1, 1).finished();
  Matrix33 out;
  Matrix33::Multiply(out, FromEigen(a), FromEigen(b));
  // All entries are small integers or halves, so the products carry no rounding and can be
  // compared exactly. The second half repeats the product with the output placed over the first
  // factor.
  EXPECT_EQ(ToEigen(out), b * a);
  Matrix33 in_place = FromEigen(a);
  Matrix33::Multiply(in_place, in_place, FromEigen(b));
  EXPECT_EQ(ToEigen(in_place), b * a);
}

TEST(Matrix33Test, InvertOfUniformScaleIsTransposeOverScaleSquared) {
  Matrix33 m;
  m.FromAnglesScaled(0.4f, 0.3f, -1.2f, 2);
  Matrix33 inverse;
  Matrix33::Invert(m, inverse);
  // With m = 2R the inverse is the transpose of R divided by 2, which equals the transpose of m
  // divided by 4.
  ExpectNear(inverse, ToEigen(m).transpose() / 4, 1e-6f);
}

TEST(Matrix33Test, InvertPivotsAndSurvivesSingularInput) {
  // A zero leading element needs a column swap.
  const Eigen::Matrix3f permuted = (Eigen::Matrix3f() << 0, 2, 1, 3, 0, 1, 1, 1, 0).finished();
  Matrix33 inverse;
  Matrix33::Invert(FromEigen(permuted), inverse);
  ExpectNear(inverse, permuted.inverse(), 1e-5f);
  // Singular input gives some finite matrix and no division by zero.
  const Matrix33 singular[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
  };
  for (const Matrix33& m : singular) {
    Matrix33::Invert(m, inverse);
    EXPECT_TRUE(IsFinite(inverse)) << ToEigen(m);
  }
}

TEST(Matrix33Test, InvertMayWriteOverItsInput) {
  Matrix33 m = {{0, 2, 1}, {3, 0, 1}, {1, 1, 0}};
  const Eigen::Matrix3f expected = ToEigen(m).inverse();
  Matrix33::Invert(m, m);
  ExpectNear(m, expected, 1e-5f);
}

// Bit-for-bit equality, shown as matrices on failure.
void ExpectSameBits(const Matrix33& a, const Matrix33& b, const Eigen::Matrix3f& input) {
  // A byte comparison also tells 0 from -0, which == does not, so it can show that two results
  // came from the same arithmetic.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(Matrix33)), 0) << "input\n"
                                                      << input << "\ngot\n"
                                                      << ToEigen(a) << "\nexpected\n"
                                                      << ToEigen(b);
}

TEST(Matrix33Test, InvertAgreesWithEliminationAndTheOrthogonalFormula) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Eigen::DiagonalMatrix<float, 3> s(rnd.Uniform(0.5f, 3), rnd.Uniform(0.5f, 3),
                                            rnd.Uniform(0.5f, 3));
    const Eigen::Matrix3f orthogonal = s * RandomRotation(rnd);
    Eigen::Matrix3f general;
    do {
      general = Eigen::Matrix3f::Random() * 4;
    } while (std::fabs(general.determinant()) < 0.5f);
    for (const Eigen::Matrix3f& m :
         {general, Eigen::Matrix3f(Eigen::Matrix3f::Random() + 2 * Eigen::Matrix3f::Identity())}) {
      Matrix33 inverse, eliminated;
      Matrix33::Invert(FromEigen(m), inverse);
      math_internal::GeneralInverse(FromEigen(m), eliminated);
      // General input needs to agree with elimination to within rounding, since Invert may reach
      // the result by another formula. Orthogonal rows, checked next, must give exactly the bits
      // of InvertOrthogonal.
      ExpectNear(inverse, ToEigen(eliminated), 2e-5f);
    }
    Matrix33 inverse, expected;
    Matrix33::Invert(FromEigen(orthogonal), inverse);
    Matrix33::InvertOrthogonal(FromEigen(orthogonal), expected);
    ExpectSameBits(inverse, expected, orthogonal);
    // The transform's axes come out exactly as the 3x3 inverse, and its
    // position is the negated position times them.
    for (const Eigen::Matrix3f& m : {orthogonal, general}) {
      const Matrix34 t = {FromEigen(m), {rnd.Uniform(-9, 9), rnd.Uniform(-9, 9), 3}};
      Matrix34 inverse34;
      Matrix34::Invert(t, inverse34);
      Matrix33::Invert(t.axes, inverse);
      ExpectSameBits(inverse34.axes, inverse, m);
      // From p' = p * A + t follows p = p' * A^-1 - t * A^-1, so the inverse position is -t *
      // A^-1. Its tolerance grows with its length because the rounding error does.
      const Eigen::RowVector3f p = -ToEigen(t.position).transpose() * ToEigen(inverse);
      ExpectNear(inverse34.position, p.transpose(), 1e-5f * (1 + p.norm()));
    }
  }
}

TEST(Matrix33Test, InvertLeavesNearSingularInputToElimination) {
  // For these inputs Invert has to give exactly the bits of GeneralInverse. The last two are
  // well-shaped matrices at extreme scales: the unscaled pattern has determinant 5, so theirs
  // would be 5e-42, below the normal float range, and 5e39, above the largest float. A determinant
  // test on them says nothing about whether they can be inverted.
  const Matrix33 cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}},  // rank 2
      {{0.3f, 1.7f, 2.9f},
       {0.61f, 3.39f, 5.81f},
       {1.3f, -0.7f, 0.2f}},                                            // |det| small for the scale
      {{0, 2e-14f, 1e-14f}, {3e-14f, 0, 1e-14f}, {1e-14f, 1e-14f, 0}},  // products underflow
      {{0, 2e13f, 1e13f}, {3e13f, 0, 1e13f}, {1e13f, 1e13f, 0}},        // products overflow
  };
  for (const Matrix33& m : cases) {
    Matrix33 expected;
    math_internal::GeneralInverse(m, expected);
    Matrix33 inverse;
    Matrix33::Invert(m, inverse);
    ExpectSameBits(inverse, expected, ToEigen(m));
    Matrix34 t = {m, {1, -2, 3}};
    Matrix34::Invert(t, t);  // in place, through the same fallback
    ExpectSameBits(t.axes, expected, ToEigen(m));
    EXPECT_TRUE(IsFinite(t.axes) && std::isfinite(t.position.x) && std::isfinite(t.position.y) &&
                std::isfinite(t.position.z))
        << ToEigen(m);
  }
}

TEST(Matrix34Test, InvertUndoesTheTransform) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Matrix34 t = {FromEigen(Eigen::Matrix3f::Random() + 2 * Eigen::Matrix3f::Identity()),
                        {rnd.Uniform(-9, 9), rnd.Uniform(-9, 9), rnd.Uniform(-9, 9)}};
    Matrix34 inverse;
    Matrix34::Invert(t, inverse);
    const Eigen::Vector3f p = rnd.Vector(5);
    // A point is moved as a row vector, times the axes plus the position, and the inverse has to
    // bring it back to where it started.
    const Eigen::RowVector3f moved =
        p.transpose() * ToEigen(t.axes) + ToEigen(t.position).transpose();
    const Eigen::RowVector3f back =
        moved * ToEigen(inverse.axes) + ToEigen(inverse.position).transpose();
    EXPECT_TRUE(back.isApprox(p.transpose(), 1e-3f)) << back << " vs " << p.transpose();
  }
}

TEST(Matrix34Test, MultiplyTransformsExpressesBInAsFrame) {
  MathRandom rnd;
  for (int i = 0; i < 20; ++i) {
    // The frame a is a pure rotation with a position, as MultiplyTransforms uses the transpose of
    // its axes in place of an inverse. The axes of b may be anything.
    const Matrix34 a = {FromEigen(RandomRotation(rnd).transpose()), {1, -2, 3}};
    const Matrix34 b = {FromEigen(Eigen::Matrix3f::Random()), {4, 5, -6}};
    Matrix34 out;
    MultiplyTransforms(a, out, b);
    const Eigen::Matrix3f at = ToEigen(a.axes).transpose();
    ExpectNear(out.axes, ToEigen(b.axes) * at, 1e-5f);
    ExpectNear(out.position,
               ((ToEigen(b.position) - ToEigen(a.position)).transpose() * at).transpose(), 1e-5f);
    // Expressed back in world space, out is b again.
    Matrix34 world = {{}, {}};
    Matrix34 inverse_a;
    Matrix34::Invert(a, inverse_a);
    // Taking the inverse of a as the frame undoes the first call: the transposed axes of that
    // inverse are the axes of a again, and subtracting its position adds the position of a back.
    MultiplyTransforms(inverse_a, world, out);
    ExpectNear(world.axes, ToEigen(b.axes), 1e-4f);
    ExpectNear(world.position, ToEigen(b.position), 1e-4f);
  }
}

// Row matrices act on column vectors, with the translation in column 3 and an implied last row of
// 0, 0, 0, 1. The product is a * b, so b acts first and the factors stand in the opposite order to
// Matrix34::Multiply's row-vector form.
TEST(Matrix3x4Test, MultipliesAsAffine4x4Matrices) {
  auto to_eigen = [](const RowMatrix34& m) {
    Eigen::Matrix4f e = Eigen::Matrix4f::Identity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) e(i, j) = m[i][j];
    return e;
  };
  for (int n = 0; n < 20; ++n) {
    RowMatrix34 a, b, out;
    const Eigen::Matrix<float, 3, 4> ea = Eigen::Matrix<float, 3, 4>::Random();
    const Eigen::Matrix<float, 3, 4> eb = Eigen::Matrix<float, 3, 4>::Random();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) a[i][j] = ea(i, j), b[i][j] = eb(i, j);
    Matrix3x4Multiply(out, a, b);
    EXPECT_TRUE(to_eigen(out).isApprox(to_eigen(a) * to_eigen(b), 1e-5f));
    // The output may be an input.
    Matrix3x4Multiply(a, a, b);
    EXPECT_EQ(std::memcmp(a, out, sizeof(out)), 0);
  }
  // Identity on either side gives the other; two translations add.
  const RowMatrix34 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  const RowMatrix34 t1 = {{1, 0, 0, 2}, {0, 1, 0, 3}, {0, 0, 1, 4}};
  const RowMatrix34 t2 = {{1, 0, 0, -1}, {0, 1, 0, 5}, {0, 0, 1, 0.5f}};
  RowMatrix34 out;
  Matrix3x4Multiply(out, identity, t1);
  EXPECT_EQ(std::memcmp(out, t1, sizeof(out)), 0);
  Matrix3x4Multiply(out, t1, identity);
  EXPECT_EQ(std::memcmp(out, t1, sizeof(out)), 0);
  Matrix3x4Multiply(out, t1, t2);
  EXPECT_EQ(out[0][3], 1.0f);
  EXPECT_EQ(out[1][3], 8.0f);
  EXPECT_EQ(out[2][3], 4.5f);
}

Vector3 FromEigen3(const Eigen::Vector3f& v) {
  return {v.x(), v.y(), v.z()};
}

// A Matrix34 as the 4x4 affine matrix that multiplies row vectors [x y z 1].
Eigen::Matrix4f ToAffine(const Matrix34& m) {
  Eigen::Matrix4f e = Eigen::Matrix4f::Zero();
  e.topLeftCorner<3, 3>() = ToEigen(m.axes);
  // Row vectors take the translation from the bottom row. Starting from zero leaves the last
  // column as 0, 0, 0, 1, so w stays 1.
  e.block<1, 3>(3, 0) = ToEigen(m.position).transpose();
  e(3, 3) = 1.0f;
  return e;
}

TEST(Matrix34Test, MultiplyPlacesBInTheSpaceOfA) {
  MathRandom rnd;
  for (int i = 0; i < 50; ++i) {
    const Matrix34 a = {FromEigen(Eigen::Matrix3f::Random() * 2.0f), FromEigen3(rnd.Vector(10))};
    const Matrix34 b = {FromEigen(Eigen::Matrix3f::Random() * 2.0f), FromEigen3(rnd.Vector(10))};
    // A point given in b's space goes through b, then through a.
    const Eigen::Matrix4f expected = ToAffine(b) * ToAffine(a);
    enum class Alias { kNone, kA, kB, kBoth };
    for (Alias alias : {Alias::kNone, Alias::kA, Alias::kB, Alias::kBoth}) {
      Matrix34 out = {{}, {}};
      // Each round works on fresh copies because the aliased calls overwrite their inputs. An
      // implementation that wrote output elements before it had read all of its inputs would fail
      // in one of the last three modes.
      Matrix34 a_copy = a;
      Matrix34 b_copy = alias == Alias::kBoth ? a : b;
      switch (alias) {
        case Alias::kNone:
          Matrix34::Multiply(out, a_copy, b_copy);
          break;
        case Alias::kA:
          Matrix34::Multiply(a_copy, a_copy, b_copy);
          out = a_copy;
          break;
        case Alias::kB:
          Matrix34::Multiply(b_copy, a_copy, b_copy);
          out = b_copy;
          break;
        case Alias::kBoth:
          Matrix34::Multiply(a_copy, a_copy, a_copy);
          out = a_copy;
          break;
      }
      const Eigen::Matrix4f want =
          alias == Alias::kBoth ? Eigen::Matrix4f(ToAffine(a) * ToAffine(a)) : expected;
      EXPECT_TRUE(ToAffine(out).isApprox(want, 1e-5f))
          << "alias " << static_cast<int>(alias) << "\nours\n"
          << ToAffine(out) << "\nexpected\n"
          << want;
    }
  }
}

TEST(Matrix34Test, MultiplyByIdentityAndTranslations) {
  Matrix34 identity;
  identity.SetIdentity();
  const Matrix34 m = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}, {5, 6, 7}};
  Matrix34 out;
  Matrix34::Multiply(out, identity, m);
  EXPECT_EQ(ToAffine(out), ToAffine(m));
  Matrix34::Multiply(out, m, identity);
  EXPECT_EQ(ToAffine(out), ToAffine(m));
  // b's position is turned and scaled by a's axes before a's position is added.
  Matrix34 shift;
  shift.FromPosition({1, 0, 0});
  Matrix34::Multiply(out, m, shift);
  // The shift of 1 along right becomes the right row of m, {0, 1, 0}, and adding {5, 6, 7} gives
  // {5, 7, 7}. The opposite order would give {6, 6, 7}.
  EXPECT_EQ(ToEigen(out.position), Eigen::Vector3f(5, 7, 7));
  EXPECT_EQ(ToEigen(out.axes), ToEigen(m.axes));
}

TEST(Matrix34Test, RelativeRotationVector) {
  MathRandom rnd;
  for (int i = 0; i < kRandomRounds; ++i) {
    const Eigen::Matrix3f ra = RandomRotation(rnd);
    // Within 120 degrees of a, so that the relative quaternion has w > 0.
    const Eigen::Vector3f rv = rnd.Vector(1.1f);
    // The extra rotation is multiplied on the right, so rv is expressed in a's own axes and not in
    // world axes. Its length is at most 1.1 * sqrt(3), about 1.9 radians. The positions differ but
    // must not affect the result.
    const Eigen::Matrix3f rb =
        ra * Eigen::AngleAxisf(rv.norm(), rv.normalized()).toRotationMatrix();
    const Matrix34 a = {FromEigen(ra.transpose()), {1, 2, 3}};
    const Matrix34 b = {FromEigen(rb.transpose()), {-1, 0, 5}};
    Vector3 out;
    Matrix34::GetRelativeRotationVector(a, out, b);
    ExpectNear(out, rv, 2e-3f);
  }
}

TEST(Matrix34Test, IdentityAndOrthogonality) {
  Matrix34 t;
  t.SetIdentity();
  EXPECT_TRUE(t.IsIdentity());
  t.position.z = -0.0f;  // equal to zero
  EXPECT_TRUE(t.IsIdentity());
  t.FromPosition({0, 1e-30f, 0});
  EXPECT_FALSE(t.IsIdentity());

  struct Case {
    Matrix33 axes;
    bool orthogonal;
  };
  Matrix33 rotated;
  rotated.FromAnglesScaled(0.5f, 0.2f, 0.1f, 3);
  // The three sheared cases each make a different pair of rows non-perpendicular, with a dot
  // product of 0.01, so leaving out one of the pair checks would be noticed.
  const Case cases[] = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true},
      {{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, true},
      {rotated, true},
      {{{1, 0, 0}, {0.01f, 1, 0}, {0, 0, 1}}, false},
      {{{1, 0, 0.01f}, {0, 1, 0}, {0, 0, 1}}, false},
      {{{1, 0, 0}, {0, 1, 0.01f}, {0, 0, 1}}, false},
      {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, false},
      {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, false},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, true},  // only the first two rows must be non-zero
  };
  for (const Case& c : cases) {
    t.axes = c.axes;
    // The scales come back as squared row lengths and are written on success. The -1 values reveal
    // a write on failure.
    Vector3 scales = {-1, -1, -1};
    EXPECT_EQ(t.IsOrthogonal(&scales), c.orthogonal) << ToEigen(c.axes);
    if (c.orthogonal) {
      ExpectNear(scales, {LengthSq(c.axes.right), LengthSq(c.axes.up), LengthSq(c.axes.forward)},
                 0);
    } else {
      EXPECT_EQ(scales.x, -1.0f);
    }
  }
  EXPECT_TRUE(t.IsOrthogonal());
}

TEST(Matrix33Test, ScaleStatistics) {
  const Matrix33 m = {{1, 0, 0}, {1, 1, 0}, {0, 0, 3}};
  EXPECT_FLOAT_EQ(m.GetMeanScaleSq(), 12.0f / 3);
  float mean = 0;
  float bound = 0;
  m.GetScaleStats(mean, bound);
  EXPECT_FLOAT_EQ(mean, 4.0f);
  // The squared row lengths are 1, 2 and 9, with mean 4. The bound takes the largest, 9, and adds
  // twice the dot product 1 of right and up, because skewed axes can stretch a vector further than
  // any single row does.
  EXPECT_FLOAT_EQ(bound, 9.0f + 2 * 1.0f);
  EXPECT_FLOAT_EQ((Matrix34{m, {}}.GetScaleBoundSq()), 11.0f);

  Matrix33 scaled;
  Matrix33::ScaledCopy(m, -2, scaled);
  EXPECT_EQ(ToEigen(scaled), ToEigen(m) * -2.0f);
}

TEST(Matrix33Test, SetUniformScale) {
  Matrix33 m;
  m.FromAnglesScaled(0.3f, 0.2f, 0.1f, 5);
  const Eigen::Matrix3f rotation = ToEigen(m) / 5;
  m.SetUniformScale(2);
  // Setting the scale replaces the old one: the factor 5 is divided out through the measured mean
  // before 2 is applied.
  ExpectNear(m, rotation * 2, 1e-5f);

  Matrix33 zero = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  zero.SetUniformScale(2);
  EXPECT_EQ(ToEigen(zero), Eigen::Matrix3f::Zero());

  // Squaring 3e19 gives 9e38, beyond the largest float, so no usable factor can be derived. The
  // matrix is then replaced by a plain scale of 2 and its old axes are lost, whereas a zero matrix
  // stays zero.
  Matrix33 huge = {{3e19f, 3e19f, 0}, {0, 1, 0}, {0, 0, 1}};  // the mean overflows
  huge.SetUniformScale(2);
  EXPECT_EQ(ToEigen(huge), Eigen::Matrix3f(Eigen::Vector3f(2, 2, 2).asDiagonal()));
}

TEST(Matrix34Test, TransformPlaneKeepsPointsOnIt) {
  MathRandom rnd;
  const Matrix34 t = {FromEigen(RandomRotation(rnd)), {3, -1, 2}};
  const Plane plane = {{0, 0.6f, 0.8f}, 2.5f};
  Plane moved;
  t.TransformPlane(plane, moved);
  // Both points satisfy normal . p = distance, for example 0.6 * 1.5 + 0.8 * 2 = 2.5. After the
  // move they must satisfy the same equation with the new plane.
  for (const Vector3& on_plane : {Vector3{0, 1.5f, 2}, Vector3{7, -2.5f, 5}}) {
    ASSERT_FLOAT_EQ(Dot(plane.normal, on_plane), plane.distance);
    const Vector3 p = t.axes.right * on_plane.x + t.axes.up * on_plane.y +
                      t.axes.forward * on_plane.z + t.position;
    EXPECT_NEAR(Dot(moved.normal, p), moved.distance, 1e-4f);
  }
}

Eigen::Matrix4f ToEigen(const Matrix44& m) {
  // The 16 floats are read as row-major and converted on return, because Matrix4f stores columns
  // by default.
  return Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>>(m.m);
}

TEST(Matrix44Test, ProductsOfRowVectorsMatchEigen) {
  Matrix44 a;
  Matrix44 b;
  for (int i = 0; i < 16; ++i) {
    a.m[i] = static_cast<float>(i % 5) - 2;
    b.m[i] = static_cast<float>((i * 7) % 11) * 0.5f;
  }
  const Eigen::Matrix4f expected = ToEigen(a) * ToEigen(b);
  Matrix44 out;
  Matrix44::Multiply(a, b, out);
  // Entries are small integers and halves, so the sums are exact and need no tolerance.
  EXPECT_EQ(ToEigen(out), expected);
  Matrix44 into = a;
  EXPECT_EQ(&Matrix44::MultiplyInto(into, into, b), &into);  // aliasing the left operand
  EXPECT_EQ(ToEigen(into), expected);

  Vector4 v = {1, -2, 3, 0.5f};
  a.TransformVector4(v, v);
  const Eigen::RowVector4f ev = Eigen::RowVector4f(1, -2, 3, 0.5f) * ToEigen(a);
  EXPECT_EQ(Eigen::RowVector4f(v.x, v.y, v.z, v.w), ev);
}

// Depth after the perspective divide of a point at view depth z.
float DepthAt(const Matrix44& m, float z) {
  Vector4 clip;
  m.TransformVector4({0.3f, -0.2f, z, 1}, clip);
  return clip.z / clip.w;
}

TEST(Matrix44Test, ProjectionsMapNearAndFarToTheirDepths) {
  // The lambdas below repeat 0.5 and 200 because they must convert to plain function pointers and
  // so cannot capture n and f. Change both places together.
  const float n = 0.5f;
  const float f = 200;
  struct Case {
    const char* name;
    void (*set)(Matrix44&, Matrix44&);
    float near_depth;
  };
  const Case cases[] = {
      {"orthographic", [](Matrix44& m, Matrix44& o) { m.SetOrthographic(4, 3, 0.5f, 200, o); }, 0},
      {"orthographic alt",
       [](Matrix44& m, Matrix44& o) { m.SetOrthographicAlt(4, 3, 0.5f, 200, o); }, 1},
      {"perspective",
       [](Matrix44& m, Matrix44& o) { m.SetPerspective(1.2f, 1.5f, 0.5f, 200, false, o); }, 0},
      {"perspective reversed",
       [](Matrix44& m, Matrix44& o) { m.SetPerspective(1.2f, 1.5f, 0.5f, 200, true, o); }, 1},
      {"perspective tan",
       [](Matrix44& m, Matrix44& o) { m.SetPerspectiveTan(1, 2, 0.5f, 200, 0.1f, -0.1f, o); }, 0},
      {"perspective tan alt",
       [](Matrix44& m, Matrix44& o) { m.SetPerspectiveTanAlt(1, 2, 0.5f, 200, 0.1f, -0.1f, o); },
       1},
  };
  for (const Case& c : cases) {
    Matrix44 m;
    // Filling with 99 exposes an element that a setter leaves unwritten. The second argument has
    // to receive the same matrix.
    for (float& e : m.m) e = 99;
    Matrix44 copy;
    c.set(m, copy);
    EXPECT_EQ(ToEigen(copy), ToEigen(m)) << c.name;
    EXPECT_NEAR(DepthAt(m, n), c.near_depth, 1e-5f) << c.name;
    // Near and far take depths 0 and 1 in either order, so the far depth is one minus the near
    // one.
    EXPECT_NEAR(DepthAt(m, f), 1 - c.near_depth, 1e-5f) << c.name;
    EXPECT_EQ(m.At(0, 1), 0.0f) << c.name;  // every element set
  }
  Matrix44 m;
  Matrix44 copy;
  m.SetPerspective(kPi / 2, 2, n, f, false, copy);
  // Half of the pi/2 angle has tangent 1, which gives a vertical scale of 1 and, divided by the
  // aspect ratio 2, a horizontal scale of 0.5.
  EXPECT_FLOAT_EQ(m.At(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(m.At(1, 1), 1.0f);
  m.SetPerspectiveTan(1, 2, n, f, 0.1f, -0.1f, copy);
  // The offsets sit in the z row, so they are multiplied by z and then divided by w, which equals
  // z because At(2, 3) is 1. The picture shifts by the same amount at every depth.
  EXPECT_EQ(m.At(2, 0), 0.1f);
  EXPECT_EQ(m.At(2, 1), -0.1f);
  EXPECT_EQ(m.At(2, 3), 1.0f);
}

// The box around the eight transformed corners.
Aabb CornerBox(const Aabb& box, const Eigen::Matrix3f& linear, const Eigen::Vector3f& offset) {
  Eigen::Vector3f lo = Eigen::Vector3f::Constant(INFINITY);
  Eigen::Vector3f hi = -lo;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose max or min per axis: i = 5 takes max x, min y and max z. An
    // affine map reaches its extremes over a box at corners, so eight points are enough.
    const Eigen::Vector3f corner((i & 1 ? box.max : box.min).x, (i & 2 ? box.max : box.min).y,
                                 (i & 4 ? box.max : box.min).z);
    const Eigen::Vector3f p = linear * corner + offset;
    lo = lo.cwiseMin(p);
    hi = hi.cwiseMax(p);
  }
  return {{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}};
}

void ExpectNear(const Aabb& a, const Aabb& b) {
  ExpectNear(a.min, ToEigen(b.min), 1e-4f);
  ExpectNear(a.max, ToEigen(b.max), 1e-4f);
}

TEST(AabbTest, TransformsBoundTheMovedCorners) {
  MathRandom rnd;
  const Aabb box = {{-1, 0, 2}, {3, 0.5f, 4}};
  for (int i = 0; i < 20; ++i) {
    const Eigen::Matrix3f linear = Eigen::Matrix3f::Random() * 2;
    const Eigen::Vector3f offset = rnd.Vector(5);
    // As rows of a transform, the axes multiply row vectors.
    const Matrix34 t = {FromEigen(linear.transpose()), {offset.x(), offset.y(), offset.z()}};
    const Aabb expected = CornerBox(box, linear, offset);
    Aabb out;
    Aabb::Transform(t, box, out);
    ExpectNear(out, expected);

    RowMatrix34 rows;
    for (int r = 0; r < 3; ++r) {
      // The row matrix takes the linear part untransposed, with the offset in column 3, whereas
      // the Matrix34 above needed the transpose. Both describe the same map and must give the same
      // box.
      for (int c = 0; c < 3; ++c) rows[r][c] = linear(r, c);
      rows[r][3] = offset(r);
    }
    Aabb::TransformByRowMatrix(rows, box, out);
    ExpectNear(out, expected);

    // The box starts as the single point at the origin, so the union has to reach from the origin
    // to the moved box on each axis.
    Aabb grown = {{0, 0, 0}, {0, 0, 0}};
    grown.UnionTransformed(t, box);
    ExpectNear(grown, {{std::min(0.0f, expected.min.x), std::min(0.0f, expected.min.y),
                        std::min(0.0f, expected.min.z)},
                       {std::max(0.0f, expected.max.x), std::max(0.0f, expected.max.y),
                        std::max(0.0f, expected.max.z)}});
  }
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

// The expected values are v crossed with the axis of its smallest component: {0.6, 0.2, 0.7}
// crossed with y gives {-0.7, 0, 0.6}. Ties are fixed too, with x preferred over y and z, and z
// over y. The result is not normalized, and the sign of a zero z is checked separately because ==
// treats 0 and -0 as equal.
TEST(Vector3PerpendicularTest, CrossesWithTheLeastAlignedAxis) {
  struct Case {
    Vector3 v;
    Vector3 expected;
  } cases[] = {
      {{1, 0, 0}, {0, -1, 0}},
      {{0, 1, 0}, {0, 0, -1}},
      {{0, 0, 1}, {0, 1, -0.0f}},
      {{0.6f, 0.2f, 0.7f}, {-0.7f, 0, 0.6f}},
  };
  for (const Case& c : cases) {
    Vector3 out;
    Vector3::Perpendicular(c.v, out);
    EXPECT_EQ(out.x, c.expected.x);
    EXPECT_EQ(out.y, c.expected.y);
    EXPECT_EQ(out.z, c.expected.z);
    EXPECT_EQ(std::signbit(out.z), std::signbit(c.expected.z));
    EXPECT_EQ(out.x * c.v.x + out.y * c.v.y + out.z * c.v.z, 0.0f);
  }
}

}  // namespace
}  // namespace tsr
