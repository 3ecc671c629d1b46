#include "visual/model/triangle_texture.h"

#include <gtest/gtest.h>

#include "support/checks/vector_near.h"

namespace tsr {
namespace {

using test::ExpectNear;

// The surface's derivatives along u and v, solved from the two edges.
void Derivatives(const Vector3& e1, const Vector3& e2, const Vector2& d1, const Vector2& d2,
                 Vector3& along_u, Vector3& along_v) {
  const float g = d1.x * d2.y - d2.x * d1.y;
  along_u = (e1 * d2.y - e2 * d1.y) * (1.0f / g);
  along_v = (e2 * d1.x - e1 * d2.x) * (1.0f / g);
}

TEST(TriangleTextureTest, GradientsRunAgainstTheSurfaceDerivatives) {
  struct Case {
    Vector3 p1, p2;
    Vector2 uv1, uv2;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, {1, 0}, {0, 1}},
      {{2, 0, 0}, {0, 3, 1}, {0.5f, 0.25f}, {-0.25f, 0.75f}},
      {{0, 0, -4}, {1, 1, 0}, {0, 2}, {1, 0}},  // mirrored UVs: G < 0
  };
  const Vector3 p0{1, 2, 3};
  const Vector2 uv0{0.5f, 0.5f};
  for (const Case& c : cases) {
    const Vector3 p1 = p0 + c.p1;
    const Vector3 p2 = p0 + c.p2;
    const Vector2 uv1{uv0.x + c.uv1.x, uv0.y + c.uv1.y};
    const Vector2 uv2{uv0.x + c.uv2.x, uv0.y + c.uv2.y};
    Vector3 gradients[2];
    TriangleTextureGradients(p0, p1, p2, uv0, uv1, uv2, gradients);
    Vector3 along_u, along_v;
    Derivatives(c.p1, c.p2, c.uv1, c.uv2, along_u, along_v);
    ExpectNear(gradients[0], along_v * -1.0f, 1e-5f, "first");
    ExpectNear(gradients[1], along_u * -1.0f, 1e-5f, "second");
  }

  // UVs that span nothing, or an axis whose numerators dwarf G, give 0 on that axis.
  Vector3 gradients[2];
  TriangleTextureGradients({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.3f, 0.3f}, {0.3f, 0.3f},
                           {0.3f, 0.3f}, gradients);
  ExpectNear(gradients[0], {0, 0, 0}, 0);
  ExpectNear(gradients[1], {0, 0, 0}, 0);
  TriangleTextureGradients({0, 0, 0}, {1e6f, 0, 0}, {0, 0, 1}, {0, 0}, {1e-3f, 0}, {0, 1e-3f},
                           gradients);
  EXPECT_EQ(gradients[1].x, 0.0f);
  EXPECT_NE(gradients[0].z, 0.0f);
}

TEST(TriangleTextureTest, AxesScaleByTheUVAreaUnlessItVanishes) {
  TriangleTextureFrame frame;
  // e1 = (2, 0, 0) over du 1, e2 = (0, 0, 2) over dv 1: G = 1.
  ASSERT_TRUE(
      TriangleTextureAxes(frame, nullptr, {0, 0, 0}, {0, 0}, {2, 0, 0}, {1, 0}, {0, 0, 2}, {0, 1}));
  ExpectNear(frame.normal, {0, -1, 0}, 1e-6f);
  ExpectNear(frame.axis_a, {0, 0, -2}, 1e-6f);
  ExpectNear(frame.axis_b, {-2, 0, 0}, 1e-6f);

  // UVs four times smaller: G = 1/16 and the axes grow 16-fold; the given normal is kept.
  const Vector3 up{0, 1, 0};
  TriangleTextureAxes(frame, &up, {0, 0, 0}, {0, 0}, {2, 0, 0}, {0.25f, 0}, {0, 0, 2}, {0, 0.25f});
  ExpectNear(frame.normal, up, 0);
  ExpectNear(frame.axis_a, {0, 0, -8}, 1e-5f);
  ExpectNear(frame.axis_b, {-8, 0, 0}, 1e-5f);

  // G = 1e-6 is below 2e-5: the axes stay unscaled.
  TriangleTextureAxes(frame, nullptr, {0, 0, 0}, {0, 0}, {2, 0, 0}, {1e-3f, 0}, {0, 0, 2},
                      {0, 1e-3f});
  ExpectNear(frame.axis_a, {0, 0, -2e-3f}, 1e-7f);
  ExpectNear(frame.axis_b, {-2e-3f, 0, 0}, 1e-7f);
}

}  // namespace
}  // namespace tsr
