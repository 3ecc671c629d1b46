// Static and dynamic decal records built from clipped geometry: texture coordinates from the
// projector's planes, the alpha of faces turned from the projection, the tangent frame, the
// copied projector fields, the distinct vertex list of a dynamic decal, and what gives none.

#include "visual/decals/geometry/decal_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/checks/vector_near.h"
#include "visual/decals/decal_test_support.h"
#include "visual/decals/geometry/decal_placement.h"
#include "visual/model/mesh_position.h"

namespace tsr {
namespace {

using test::ExpectNear;

// Two and a half steps of a 10-bit packed component: the estimated normalisation is off by up
// to two.
constexpr float kPackStep = 2.5f / 511.5f;

Vector3 Unpack(uint32_t packed) {
  const auto component = [&](int shift) {
    return static_cast<float>((packed >> shift) & 1023) / 511.5f - 1.0f;
  };
  return {component(0), component(10), component(20)};
}

class DecalGeometryTest : public test::DecalTest {
 protected:
  DecalGeometryTest() : material_(NewMaterial()) {
    // A decal of size 2 around the origin, projected along -z; u runs from 0 to 1 with x from
    // -1 to 1, v likewise with y.
    PlaceDecalProjector({0, 0, 0}, {0, 0, 1}, 2.0f, material_.Get(), nullptr, projector_);
    projector_.u_plane = {{0.5f, 0, 0}, -0.5f};
    projector_.v_plane = {{0, 0.5f, 0}, -0.5f};
    projector_.colour = 0xFF336699;
    projector_.flags = 0x4;
    projector_.lifetime = 12.0f;
    projector_.draw_param = 77;
  }

  // The builder of one triangle in the plane through the x axis tilted so that its normal
  // makes `cosine` with the projection.
  static DecalBuilder TiltedTriangle(float cosine) {
    const float sine = std::sqrt(1.0f - cosine * cosine);
    const Vector3 triangle[] = {{-0.5f, -0.5f * cosine, -0.5f * sine},
                                {0.5f, -0.5f * cosine, -0.5f * sine},
                                {0, 0.5f * cosine, 0.5f * sine}};
    DecalBuilder builder;
    DecalProjector all;  // no planes: unclipped
    ClipAndAddPolygon(builder, all, triangle, false);
    return builder;
  }

  RefPtr<Material> material_;
  DecalProjector projector_;
};

TEST_F(DecalGeometryTest, AStaticDecalTakesItsTextureFrameAndFieldsFromTheProjector) {
  StaticDecal* decal = BuildStaticDecal(TiltedTriangle(1.0f), projector_);
  ASSERT_NE(decal, nullptr);
  ASSERT_EQ(decal->GetVertexCount(), 3u);
  ASSERT_EQ(decal->GetIndexCount(), 3u);
  EXPECT_EQ(decal->triangle_count, 1u);
  // The box spans u and v from 0 to 1 over x and y from -1 to 1.
  EXPECT_FLOAT_EQ(decal->vertices[0].u, 0.25f);
  EXPECT_FLOAT_EQ(decal->vertices[0].v, 0.25f);
  EXPECT_FLOAT_EQ(decal->vertices[2].u, 0.5f);
  EXPECT_FLOAT_EQ(decal->vertices[2].v, 0.75f);
  EXPECT_EQ(decal->vertices[1].colour, 0xFF336699u);
  // The tangent runs against v (y), the bitangent against u (x); the normal is their cross
  // product.
  ExpectNear(decal->frame.forward, {0, -1, 0}, 1e-5f);
  ExpectNear(decal->frame.up, {-1, 0, 0}, 1e-5f);
  ExpectNear(decal->frame.right, {0, 0, -1}, 1e-5f);
  ExpectNear(Unpack(decal->vertices[0].tangent), {0, -1, 0}, kPackStep);
  ExpectNear(Unpack(decal->vertices[0].bitangent), {-1, 0, 0}, kPackStep);
  ExpectNear(Unpack(decal->vertices[0].normal), {0, 0, -1}, kPackStep);
  EXPECT_FLOAT_EQ(decal->radius, std::sqrt(0.5f));
  EXPECT_EQ(decal->flags, 0x4u | kDecalBuilt);
  EXPECT_FLOAT_EQ(decal->lifetime, 12.0f);
  EXPECT_FLOAT_EQ(decal->size, 2.0f);
  EXPECT_EQ(decal->draw_param, 77u);
  EXPECT_EQ(decal->material.Get(), material_.Get());
  pool_.ReleaseDecal(decal);
}

TEST_F(DecalGeometryTest, AlphaFollowsHowSquarelyTheSurfaceFacesTheProjection) {
  struct Case {
    float cosine;
    uint32_t alpha;
  };
  for (const Case c : {Case{1.0f, 255}, Case{0.7f, 255}, Case{0.2f, 102}, Case{0.1f, 51}}) {
    StaticDecal* decal = BuildStaticDecal(TiltedTriangle(c.cosine), projector_);
    ASSERT_NE(decal, nullptr);
    for (const StaticDecalVertex& v : decal->vertices) {
      EXPECT_EQ(v.colour >> 24, c.alpha) << c.cosine;
      EXPECT_EQ(v.colour & 0xFFFFFF, 0x336699u);
    }
    pool_.ReleaseDecal(decal);
  }
}

TEST_F(DecalGeometryTest, NoStaticDecalWithoutTrianglesPastSixteenBitsWithoutMaterialOrPool) {
  EXPECT_EQ(BuildStaticDecal(DecalBuilder{}, projector_), nullptr);
  DecalBuilder overflowed = TiltedTriangle(1.0f);
  overflowed.overflowed = true;
  EXPECT_EQ(BuildStaticDecal(overflowed, projector_), nullptr);
  DecalProjector no_material = projector_;
  no_material.material = nullptr;
  EXPECT_EQ(BuildStaticDecal(TiltedTriangle(1.0f), no_material), nullptr);
  SetDecalPool(nullptr);
  EXPECT_EQ(BuildStaticDecal(TiltedTriangle(1.0f), projector_), nullptr);
  SetDecalPool(&pool_);
}

TEST_F(DecalGeometryTest, ALargeDecalSumsItsFramesOnTheHeap) {
  // 40 x 40 cells in the plane z = 0: 1681 positions, more than the stack sums hold.
  DecalBuilder builder;
  DecalProjector all;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const float x0 = (x - 20) / 20.0f, x1 = (x - 19) / 20.0f;
      const float y0 = (y - 20) / 20.0f, y1 = (y - 19) / 20.0f;
      const Vector3 quad[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
      ClipAndAddPolygon(builder, all, quad, false);
    }
  }
  ASSERT_EQ(builder.positions.size(), 41u * 41u);
  StaticDecal* decal = BuildStaticDecal(builder, projector_);
  ASSERT_NE(decal, nullptr);
  for (const StaticDecalVertex& v : decal->vertices) {
    ExpectNear(Unpack(v.normal), {0, 0, -1}, kPackStep);
  }
  pool_.ReleaseDecal(decal);
}

TEST_F(DecalGeometryTest, ADynamicDecalListsEachMeshVertexOnceInAscendingOrder) {
  std::vector<MeshPosition> positions(10, MeshPosition{5, 5, 5, 0});
  positions[9] = {-0.5f, -0.5f, 0, 0};
  positions[4] = {0.5f, -0.5f, 0, 0};
  positions[7] = {0.5f, 0.5f, 0, 0};
  positions[2] = {-0.5f, 0.5f, 0, 0};
  // Three triangles over four shared vertices.
  const std::vector<uint16_t> triangles = {9, 4, 7, 9, 7, 2, 2, 7, 4};
  DynamicDecal* decal = BuildDynamicDecal(triangles, projector_, positions);
  ASSERT_NE(decal, nullptr);
  ASSERT_EQ(decal->GetVertexCount(), 4u);
  const uint32_t listed[] = {2, 4, 7, 9};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(decal->vertices[k].mesh_vertex, listed[k]);
  ASSERT_EQ(decal->GetIndexCount(), triangles.size());
  for (uint32_t k = 0; k < triangles.size(); ++k) {
    EXPECT_EQ(decal->vertices[decal->indices[k]].mesh_vertex, triangles[k]) << k;
  }
  EXPECT_EQ(decal->triangle_count, 3u);
  EXPECT_FLOAT_EQ(decal->uv_rect.min_u, 0.25f);
  EXPECT_FLOAT_EQ(decal->uv_rect.max_v, 0.75f);
  EXPECT_EQ(decal->flags, 0x4u | kDecalBuilt);
  // Drawn with the skinned variant of the projector's material.
  EXPECT_NE(decal->material.Get(), material_.Get());
  EXPECT_EQ(renderer_.variants_made, 1u);
  pool_.ReleaseDecal(decal);

  EXPECT_EQ(BuildDynamicDecal({}, projector_, positions), nullptr);
  const std::vector<uint16_t> past_end = {9, 4, 10};
  EXPECT_EQ(BuildDynamicDecal(past_end, projector_, positions), nullptr);
}

}  // namespace
}  // namespace tsr
