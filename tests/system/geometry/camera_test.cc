/*
 * Checks the camera's maths in both directions: world points to a screen position and depth, and
 * screen points to a ray in the world. The earlier tests use matrices filled in by hand, so each
 * expected number can be worked out on paper. The later ones pass settings through
 * GetViewProjection and its matrix on to WorldToScreen, then check that the edges and the near and
 * far planes land where they should. Throughout, screen y grows downwards while world y grows
 * upwards.
 */
#include "system/geometry/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tsr {
namespace {

// The axes are those of the world, so the camera looks along +z and a camera-space point is the
// world point minus the position.
Matrix34 CameraAt(const Vector3& position) {
  Matrix34 camera;
  camera.SetIdentity();
  camera.position = position;
  return camera;
}

Matrix44 Identity44() {
  Matrix44 m = {};
  for (int i = 0; i < 4; ++i) m.At(i, i) = 1.0f;
  return m;
}

// w = z, depth = z + 0.5: enough of a perspective to see the divisions.
Matrix44 SimplePerspective() {
  Matrix44 m = Identity44();
  // The first index picks the input component and the second the output. Clearing (3, 3) takes the
  // constant 1 out of w, (2, 3) puts z there instead, and (3, 2) adds the 0.5 to depth.
  m.At(3, 3) = 0.0f;
  m.At(2, 3) = 1.0f;
  m.At(3, 2) = 0.5f;
  return m;
}

TEST(CameraWorldToScreenTest, Table) {
  struct Case {
    const char* name;
    Matrix44 view_projection;
    Vector3 world;
    Vector3 expected;  // screen x, screen y, depth
  } const cases[] = {
      // Viewport at (10, 20), 100 x 50.
      {"no perspective", Identity44(), {0.5f, -0.5f, 2}, {85, 57.5f, 2}},
      {"in front", SimplePerspective(), {1, 0, 2}, {85, 45, 1.25f}},
      {"behind", SimplePerspective(), {1, 0, -2}, {85, 45, -1.25f}},
      {"in the camera plane (w = 0)", SimplePerspective(), {0.25f, 0.5f, 0}, {72.5f, 32.5f, 0.5f}},
  };
  // In the first case x is (0.5 + 1) * 50 + 10 = 85 and y is (1 + 0.5) * 25 + 20 = 57.5. The point
  // behind lands where its mirror image at z = 2 does, with that depth negated. At w = 0 the
  // coordinates are used undivided.
  const Matrix34 camera = CameraAt({0, 0, 0});
  for (const Case& c : cases) {
    Vector3 out;
    Camera::WorldToScreen(out, camera, c.view_projection, 10, 20, 100, 50, c.world);
    EXPECT_FLOAT_EQ(out.x, c.expected.x) << c.name;
    EXPECT_FLOAT_EQ(out.y, c.expected.y) << c.name;
    EXPECT_FLOAT_EQ(out.z, c.expected.z) << c.name;
  }
}

TEST(CameraWorldToScreenTest, NonFiniteAxisLandsOnTheCentre) {
  Matrix44 vp = SimplePerspective();
  vp.At(0, 0) = 10.0f;  // 3e38 * 10 overflows
  Vector3 out;
  // Only x is lost: y still comes from 0.6 / 2 = 0.3. A depth of -1 takes the place of 2.5 / 2 =
  // 1.25.
  Camera::WorldToScreen(out, CameraAt({0, 0, 0}), vp, 10, 20, 100, 50, {3e38f, 0.6f, 2});
  EXPECT_EQ(out.x, 60.0f);  // the viewport's centre on x
  EXPECT_FLOAT_EQ(out.y, (1.0f - 0.3f) * 25.0f + 20.0f);
  EXPECT_EQ(out.z, -1.0f);
}

TEST(CameraWorldToScreenTest, UsesTheCameraAxesAndPosition) {
  Matrix34 camera;
  camera.axes = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};  // looking down -x
  camera.position = {10, 0, 0};
  Vector3 out;
  // Relative to the camera the point is (-2, 1, 0.5), and its dot products with the three axes
  // give the local coordinates.
  Camera::WorldToScreen(out, camera, SimplePerspective(), 0, 0, 100, 100, {8, 1, 0.5f});
  // Local (0.5, 1, 2): x = 0.25, y = 0.5.
  EXPECT_FLOAT_EQ(out.x, 62.5f);
  EXPECT_FLOAT_EQ(out.y, 25.0f);
  EXPECT_FLOAT_EQ(out.z, 1.25f);
}

TEST(CameraScreenToWorldTest, OrthographicPerspectiveAndEmptyViewport) {
  const Matrix34 camera = CameraAt({1, 2, 3});
  Matrix44 projection = Identity44();
  projection.At(0, 0) = 2.0f;
  projection.At(1, 1) = 4.0f;
  Vector3 origin;
  Vector3 direction;

  // 4 world units over 100 pixels on both axes.
  Camera::ScreenToWorld(camera, projection, kCameraProjectionOrthographic, 1.5f, 2.5f, 200, 100,
                        150, 25, origin, direction);
  // The screen point is 50 pixels right of the centre and 25 above it, at 0.04 units a pixel, so x
  // is 1 + 2 and y is 2 + 1.
  EXPECT_FLOAT_EQ(origin.x, 3.0f);
  EXPECT_FLOAT_EQ(origin.y, 3.0f);
  EXPECT_FLOAT_EQ(origin.z, 3.0f);
  EXPECT_NEAR(direction.z, 1.0f, 1e-5);

  Camera::ScreenToWorld(camera, projection, kCameraProjectionPerspective, 1, 1, 100, 50, 75, 12.5f,
                        origin, direction);
  EXPECT_EQ(origin.x, 1.0f);
  EXPECT_EQ(origin.z, 3.0f);
  // The screen point is halfway from the centre to the right and top edges. Dividing 0.5 by the
  // projection's scales of 2 and 4 gives (0.25, 0.125, 1) before normalising.
  const float length = std::sqrt(0.25f * 0.25f + 0.125f * 0.125f + 1.0f);
  EXPECT_NEAR(direction.x, 0.25f / length, 1e-5);
  EXPECT_NEAR(direction.y, 0.125f / length, 1e-5);
  EXPECT_NEAR(direction.z, 1.0f / length, 1e-5);

  // A viewport without width has no ray: both outputs are overwritten with zeros, which the sevens
  // make visible.
  origin = direction = {7, 7, 7};
  Camera::ScreenToWorld(camera, projection, kCameraProjectionPerspective, 1, 1, 0, 50, 75, 12.5f,
                        origin, direction);
  EXPECT_EQ(origin.x, 0.0f);
  EXPECT_EQ(origin.z, 0.0f);
  EXPECT_EQ(direction.y, 0.0f);
}

// Up differs from down and left from right, so mixing up two sides would move the projected
// points.
CameraProjection Settings(uint32_t kind, uint8_t symmetric) {
  CameraProjection s;
  s.projectionKind = kind;
  s.symmetric = symmetric;
  s.tanUp = 0.5f;
  s.tanDown = 1.0f;
  s.tanLeft = 0.25f;
  s.tanRight = 1.0f;
  s.aspectCorrection = 0.5f;
  s.nearDistance = 1.0f;
  s.farDistance = 100.0f;
  return s;
}

// Screen position and depth of a camera-space point, viewport 0, 0, 200 x 100.
Vector3 Project(const CameraProjection& settings, float aspect, bool reversed, const Vector3& p) {
  Matrix44 vp;
  Camera::GetViewProjection(settings, vp, aspect, reversed);
  Vector3 out;
  Camera::WorldToScreen(out, CameraAt({0, 0, 0}), vp, 0, 0, 200, 100, p);
  return out;
}

TEST(CameraGetViewProjectionTest, FrustumEdgesLandOnTheViewportEdges) {
  // Asymmetric: horizontal tangents are scaled by aspect + correction (2).
  // The vertical offset puts the top edge the down tangent above the axis and
  // the bottom edge the up tangent below it.
  const CameraProjection off_centre = Settings(kCameraProjectionPerspective, 0);
  const Vector3 right_top = Project(off_centre, 1.5f, false, {2 * 1.0f * 4, 1.0f * 4, 4});
  EXPECT_NEAR(right_top.x, 200.0f, 1e-3);
  EXPECT_NEAR(right_top.y, 0.0f, 1e-3);
  const Vector3 left_bottom = Project(off_centre, 1.5f, false, {-2 * 0.25f * 4, -0.5f * 4, 4});
  EXPECT_NEAR(left_bottom.x, 0.0f, 1e-3);
  EXPECT_NEAR(left_bottom.y, 100.0f, 1e-3);

  // Symmetric: the vertical field of view is atan(up) + atan(down), split evenly.
  const CameraProjection symmetric = Settings(kCameraProjectionPerspective, 1);
  // Half the combined angle is about 35.8 degrees, whose tangent is 0.72, not the 0.75 that
  // averaging the two tangents would give. The width follows from the aspect of 2 alone, without
  // the correction.
  const float half = std::tan((std::atan(0.5f) + std::atan(1.0f)) / 2);
  const Vector3 top = Project(symmetric, 2.0f, false, {2 * half * 4, half * 4, 4});
  EXPECT_NEAR(top.x, 200.0f, 1e-3);
  EXPECT_NEAR(top.y, 0.0f, 1e-3);

  // Orthographic: up + down world units high, times aspect wide.
  const CameraProjection ortho = Settings(kCameraProjectionOrthographic, 0);
  // The height is 0.5 + 1 = 1.5 and the width 1.5 * 2 = 3, so half of each reaches the bottom
  // right corner. The depth of 50 does not shrink it.
  const Vector3 corner = Project(ortho, 2.0f, false, {1.5f, -0.75f, 50});
  EXPECT_NEAR(corner.x, 200.0f, 1e-3);
  EXPECT_NEAR(corner.y, 100.0f, 1e-3);
}

TEST(CameraGetViewProjectionTest, ReversedDepthAndUnknownKind) {
  for (uint32_t kind : {1u, 2u}) {
    for (uint8_t symmetric : {0, 1}) {
      const CameraProjection s = Settings(kind, symmetric);
      // The cast to int matters because a uint8_t would be printed as a character.
      SCOPED_TRACE(testing::Message() << "kind " << kind << " symmetric " << int{symmetric});
      EXPECT_NEAR(Project(s, 1.0f, false, {0, 0, 1}).z, 0.0f, 1e-5);
      EXPECT_NEAR(Project(s, 1.0f, false, {0, 0, 100}).z, 1.0f, 1e-5);
      EXPECT_NEAR(Project(s, 1.0f, true, {0, 0, 1}).z, 1.0f, 1e-5);
      EXPECT_NEAR(Project(s, 1.0f, true, {0, 0, 100}).z, 0.0f, 1e-5);
    }
  }
  Matrix44 m = Identity44();
  Camera::GetViewProjection(Settings(3, 0), m, 1.0f, false);
  const Matrix44 identity = Identity44();
  // Comparing bytes is stricter than comparing floats: a negative zero would count as a
  // difference.
  EXPECT_EQ(std::memcmp(m.m, identity.m, sizeof(m.m)), 0);
}

}  // namespace
}  // namespace tsr
