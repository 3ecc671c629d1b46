// Lights: their defaults and placement, the cube planes a box is classified against, which shadow
// faces of point and spot lights a box reaches (at most as many lights as the face buffer holds),
// and the per-frame items and arrays of the renderer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "visual/device/render_frame.h"
#include "visual/render/light.h"
#include "visual/render/shadow_faces.h"

namespace tsr {
namespace {

TEST(LightTest, StartsAsAPointLightWithA45DegreeConeAndTakesItsFrameFromATransform) {
  ILight light;
  EXPECT_EQ(light.type, LightType::POINT);
  EXPECT_EQ(light.flags, 0u);
  EXPECT_EQ(light.index, -1);
  EXPECT_FLOAT_EQ(light.cone_cos, 0.70710677f);
  EXPECT_FLOAT_EQ(light.near_plane, 0.1f);
  EXPECT_EQ(light.range, 0.0f);
  EXPECT_EQ(light.direction.z, 1.0f);
  EXPECT_EQ(light.up.y, 1.0f);
  EXPECT_EQ(light.right.x, 1.0f);

  Matrix34 m;
  m.axes = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  m.position = {3, 4, 5};
  light.SetTransform(m);
  EXPECT_EQ(light.right.z, -1.0f);
  EXPECT_EQ(light.up.y, 1.0f);
  EXPECT_EQ(light.direction.x, 1.0f);
  EXPECT_EQ(light.position.z, 5.0f);
}

TEST(ShadowFacesTest, ClassifiesBoxesInFrontBehindAndAcrossEachPlane) {
  uint8_t sides[6];
  // Far along +x: in front of plane 0 (0.7071, -0.7071, 0), behind plane 1 (-0.7071, -0.7071, 0).
  ClassifyBoxAgainstCubePlanes({10, 0, 0}, {1, 1, 1}, sides);
  EXPECT_EQ(sides[0], kBoxInFront);
  EXPECT_EQ(sides[1], kBoxBehind);
  ClassifyBoxAgainstCubePlanes({0, 0, 0}, {1, 1, 1}, sides);
  for (uint8_t side : sides) EXPECT_EQ(side, kBoxStraddles);
}

uint32_t FacesOf(const ShadowFaceBits& bits, uint32_t light) {
  uint32_t faces = 0;
  for (uint32_t k = 0; k < 6; ++k) faces |= ShadowFaceBit(bits, light, k) ? 1u << k : 0u;
  return faces;
}

ILight Light(LightType type, uint32_t flags, const Vector3& position, float range) {
  ILight light;
  light.type = type;
  light.flags = flags;
  light.position = position;
  light.range = range;
  return light;
}

TEST(ShadowFacesTest, SetsTheFacesOfShadowCastingPointAndSpotLightsInRange) {
  constexpr uint32_t kShadow = LightFlags::CASTSHADOW;
  ILight spot = Light(LightType::SPOT, kShadow, {0, 0, 0}, 10);  // looks along +z
  const ILight lights[] = {
      Light(LightType::POINT, kShadow, {0, 0, 0}, 10),         // inside the first box
      Light(LightType::POINT, kShadow, {-5, 0.2f, 0.1f}, 10),  // the box lies along its +x
      Light(LightType::POINT, 0, {0, 0, 0}, 10),               // casts no shadow
      Light(LightType::DIRECTIONAL, kShadow, {0, 0, 0}, 10),
      Light(LightType::POINT, kShadow, {-50, 0, 0}, 10),  // the box is beyond its range
  };
  std::vector<const ILight*> table;
  for (const ILight& light : lights) table.push_back(&light);
  table.push_back(&spot);
  std::vector<ViewLocalLight> list;
  for (uint32_t i = 0; i < table.size(); ++i) list.push_back({i, 0});
  list.push_back({99, 0});  // no such light

  ShadowFaceBits bits;
  bits.fill(0xFF);
  ASSERT_TRUE(ClassifyShadowFaces(table, list, Aabb{{-1, -1, -1}, {1, 1, 1}}, bits));
  EXPECT_EQ(FacesOf(bits, 0), 0x3Fu);  // a box around the light reaches every face
  EXPECT_EQ(FacesOf(bits, 1), 0x01u);  // face 0 looks along +x
  EXPECT_EQ(FacesOf(bits, 2), 0u);
  EXPECT_EQ(FacesOf(bits, 3), 0u);
  EXPECT_EQ(FacesOf(bits, 4), 0u);
  EXPECT_EQ(FacesOf(bits, 5), 0x01u);  // the spot's cone meets the box

  // A box behind the spot, out of the point lights' reach except the first's.
  ASSERT_TRUE(ClassifyShadowFaces(table, list, Aabb{{-0.5f, -0.5f, -4}, {0.5f, 0.5f, -3}}, bits));
  EXPECT_EQ(FacesOf(bits, 5), 0u);
  EXPECT_FALSE(ClassifyShadowFaces(table, list, Aabb{{40, 40, 40}, {41, 41, 41}}, bits));
  EXPECT_EQ(FacesOf(bits, 0), 0u);
}

TEST(ShadowFacesTest, LooksAtNoMoreLightsThanTheFaceBufferHolds) {
  const ILight light = Light(LightType::POINT, LightFlags::CASTSHADOW, {0, 0, 0}, 10);
  const ILight* table[] = {&light};
  // 329 entries: the last would write past the buffer's 246 bytes.
  std::vector<ViewLocalLight> list(kMaxLocalLights + 1, ViewLocalLight{0, 0});
  struct Guarded {
    ShadowFaceBits bits;
    uint8_t after[8];
  } guarded{};
  ASSERT_TRUE(ClassifyShadowFaces(table, list, Aabb{{-1, -1, -1}, {1, 1, 1}}, guarded.bits));
  EXPECT_EQ(FacesOf(guarded.bits, kMaxLocalLights - 1), 0x3Fu);
  for (uint8_t byte : guarded.after) EXPECT_EQ(byte, 0);
}

TEST(RenderFrameTest, DrawItemsCarryTheirMatricesAndFrameArraysLastOneFrame) {
  RenderFrame frame(2);
  frame.Begin(7);
  const int object = 0;
  FrameDrawItem* bare = frame.AllocDrawItem(&object, 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->object, &object);
  EXPECT_EQ(bare->matrices, nullptr);
  FrameDrawItem* item = frame.AllocDrawItem(&object, 3);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(item->matrices), reinterpret_cast<uint8_t*>(item) + 96);
  item->matrices[2].position = {1, 2, 3};  // the whole trailing array is the item's
  EXPECT_EQ(frame.GetItemCount(), 2u);
  EXPECT_EQ(frame.AllocDrawItem(&object, RenderFrame::kChunkBytes / 48), nullptr);

  FrameArrayHolder holder;
  auto* array = static_cast<uint8_t*>(frame.GetFrameArray(1, holder, 4));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(holder.frame, 7u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(array[i], 0) << i;
  array[0] = 5;
  // The same frame: the same array, nothing taken again.
  EXPECT_EQ(frame.GetFrameArray(1, holder, 4), array);
  EXPECT_EQ(array[0], 5);
  frame.Begin(8);
  auto* next = static_cast<uint8_t*>(frame.GetFrameArray(1, holder, 4));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next[0], 0);
  EXPECT_EQ(holder.frame, 8u);
  EXPECT_EQ(frame.GetFrameArray(2, holder, 4), next);  // still this frame's
  FrameArrayHolder other;
  EXPECT_EQ(frame.GetFrameArray(2, other, 4), nullptr);
}

}  // namespace
}  // namespace tsr
