// Decal drawing on a recording decal renderer: which decals of a list become commands, with
// which fades, flags, keys and pool copies, and the bytes a decal's drawing copy holds.

#include "visual/decals/decal_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu_buffer.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/materials/material.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/render/recording_decal_renderer.h"
#include "visual/render/render_view.h"

namespace tsr {
namespace {

constexpr uint32_t kSortBase = 3;

Matrix34 Identity() {
  Matrix34 m;
  m.SetIdentity();
  return m;
}

template <class T>
T ReadAt(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

class DecalDrawingTest : public ::testing::Test {
 protected:
  DecalDrawingTest() {
    previous_materials_ = SetMaterialRenderer(&materials_);
    ResourceName name;
    ResourceNameFromText(name, "decals/hole.tmat");
    material_ = RefPtr<Material>(new Material(&materials_, nullptr, name));
    material_->SetTechniquePass(true, 0);
    material_->SetSortIds(2, 9);
    // A radius of 1 covers 10000 / distance pixels.
    view_.pixel_size_factor = 10000.0f;
    view_.decal_renderer = &decals_;
    decals_.BeginFrame();
  }
  ~DecalDrawingTest() override {
    made_.clear();
    decals_.BeginFrame();
    material_ = nullptr;
    SetMaterialRenderer(previous_materials_);
  }

  // A built one-triangle decal of radius `radius` whose nearest point is `distance` ahead.
  StaticDecal& AddDecal(float distance, float radius, uint32_t flags = 0) {
    auto decal = std::make_unique<StaticDecal>();
    decal->Reset(material_, nullptr, flags | kDecalBuilt);
    decal->radius = radius;
    decal->center = {0, 0, distance + radius};
    decal->draw_param = 0x1234;
    for (int i = 0; i < 3; ++i) {
      const auto f = static_cast<float>(i);
      decal->vertices.Push({{f, 0, distance}, 0xFF102030u, 0.25f * f, 0.5f, 1, 2, 3});
      decal->indices.Push(static_cast<uint16_t>(i));
    }
    decal->triangle_count = 1;
    list_.Append(decal.get());
    made_.push_back(std::move(decal));
    return static_cast<StaticDecal&>(*made_.back());
  }

  void Draw() { DrawDecalList(view_, kDecalPassMain, Identity(), &list_, kSortBase, lock_); }

  RecordingMaterialRenderer materials_;
  MaterialRenderer* previous_materials_ = nullptr;
  RefPtr<Material> material_;
  RecordingDecalRenderer decals_;
  RenderView view_;
  CriticalSection lock_;
  DecalList list_;
  std::vector<std::unique_ptr<Decal>> made_;
};

TEST_F(DecalDrawingTest, FadeFollowsScreenSizeAndDistance) {
  struct Case {
    float distance;
    float radius;
    float fade;
  };
  const Case cases[] = {
      {20.0f, 0.02f, 0.0f},    // exactly 10 pixels: not drawn
      {20.0f, 0.025f, 0.5f},   // 12.5 pixels: half faded in
      {50.0f, 1.0f, 1.0f},     // large and near
      {90.0f, 1.0f, 0.5f},     // half way through the distance fade
      {100.0f, 1.0f, 0.0f},    // at the limit
      {150.0f, 100.0f, 0.0f},  // beyond it, however large
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(DecalFade(view_, kDecalDrawDistance, c.distance, c.radius), c.fade, 1e-5f)
        << c.distance << " " << c.radius;
  }
}

TEST_F(DecalDrawingTest, ListDrawsOnlyVisibleUnflaggedDecalsWithTheirFades) {
  StaticDecal& near = AddDecal(10.0f, 1.0f);
  StaticDecal& at_90 = AddDecal(90.0f, 1.0f);
  AddDecal(101.0f, 1.0f);                      // farther than 100
  AddDecal(20.0f, 0.02f);                      // 10 pixels
  AddDecal(10.0f, 1.0f, kDecalFlagged);        // flagged itself
  StaticDecal& child = AddDecal(10.0f, 1.0f);  // flagged through its parent
  StaticDecal& parent = AddDecal(10.0f, 1.0f, kDecalFlagged);
  AddChild(&parent, &child);
  StaticDecal& dying = AddDecal(10.0f, 1.0f);
  dying.lifetime = 0.5f;  // a quarter of the fade time left
  StaticDecal& kept = AddDecal(10.0f, 1.0f, kDecalKept);
  kept.lifetime = 0.5f;
  // Wholly on the outer side of an enabled view plane (x >= 0 is inside).
  view_.planes[0] = {{1, 0, 0}, 0.0f};
  view_.plane_mask = 1;
  AddDecal(8.0f, 1.0f).center.x = -5.0f;

  Draw();
  ASSERT_EQ(decals_.queued.size(), 4u);
  const struct {
    const StaticDecal* decal;
    float alpha;
  } expected[] = {{&near, 1.0f}, {&at_90, 0.5f}, {&dying, 0.25f}, {&kept, 1.0f}};
  const auto key = static_cast<uint64_t>(material_->GetSortKey(kSortBase));
  for (size_t i = 0; i < 4; ++i) {
    const DecalDrawCommand& command = decals_.queued[i].command;
    EXPECT_EQ(decals_.queued[i].pass, kDecalPassMain);
    EXPECT_EQ(decals_.queued[i].key, key);
    EXPECT_EQ(command.kind, kDecalCommandKind);
    EXPECT_EQ(command.flags, kDecalCommandFlags);
    EXPECT_EQ(command.uv_scale[3], 1.0f);
    EXPECT_EQ(command.triangle_count, 1u);
    EXPECT_EQ(command.draw_param, 0x1234u);
    EXPECT_FALSE(command.dynamic_pool);
    EXPECT_NEAR(command.alpha, expected[i].alpha, 1e-5f) << i;
    // The copies were made in the static pool and the decal keeps their handles.
    EXPECT_EQ(command.vertices.slot, expected[i].decal->vertex_buffer.slot);
    EXPECT_TRUE(decals_.StaticPool().IsValid(command.vertices));
    EXPECT_TRUE(decals_.StaticPool().IsValid(command.indices));
  }
  EXPECT_EQ(decals_.Statistics().decals.load(), 4u);
  EXPECT_EQ(decals_.Statistics().static_bytes.load(), 4u * 3 * 32);
}

TEST_F(DecalDrawingTest, StaticCopiesAreMadeOnceAndSecondaryPassDecalsAreQueuedTwice) {
  AddDecal(10.0f, 1.0f, kDecalSecondaryPass);
  view_.secondary_pass = true;
  view_.secondary_distance = 50.0f;
  Draw();
  ASSERT_EQ(decals_.queued.size(), 2u);
  EXPECT_EQ(decals_.queued[1].pass, kDecalPassSecondary);
  const GpuPoolHandle first = decals_.queued[0].command.vertices;

  // The next frame draws from the same copy; beyond the secondary distance, once.
  decals_.BeginFrame();
  view_.secondary_distance = 5.0f;
  Draw();
  ASSERT_EQ(decals_.queued.size(), 1u);
  EXPECT_EQ(decals_.queued[0].command.vertices.slot, first.slot);
  EXPECT_EQ(decals_.queued[0].command.vertices.offset, first.offset);
}

TEST_F(DecalDrawingTest, StaticVertexBytes) {
  StaticDecal& decal = AddDecal(10.0f, 1.0f);
  std::vector<uint8_t> bytes(3 * 32 + 1, 0xEE);
  ASSERT_EQ(decal.WriteVertices(bytes.data()), bytes.data() + 3 * 32);
  EXPECT_EQ(bytes.back(), 0xEE);
  // Vertex 1: position, normal, colour, u = 0.25 and v = 0.5 as 16-bit values.
  const uint8_t* v1 = bytes.data() + 24;
  EXPECT_EQ(ReadAt<float>(v1, 0), 1.0f);
  EXPECT_EQ(ReadAt<float>(v1, 8), 10.0f);
  EXPECT_EQ(ReadAt<uint32_t>(v1, 12), 1u);
  EXPECT_EQ(ReadAt<uint32_t>(v1, 16), 0xFF102030u);
  EXPECT_EQ(ReadAt<int16_t>(v1, 20), -16384);  // round(0.25 x 65534 - 32767) = -16383.5
  EXPECT_EQ(ReadAt<int16_t>(v1, 22), 0);
  // Then the tangent and bitangent of every vertex.
  EXPECT_EQ(ReadAt<uint32_t>(bytes.data(), 72 + 8), 3u);
  EXPECT_EQ(ReadAt<uint32_t>(bytes.data(), 72 + 12), 2u);

  struct Case {
    float t;
    int16_t q;
  };
  for (const Case& c : {Case{0.0f, -32767}, Case{1.0f, 32767}, Case{-3.0f, -32767},
                        Case{7.0f, 32767}, Case{std::nanf(""), 0}}) {
    EXPECT_EQ(QuantiseDecalUv(c.t), c.q) << c.t;
  }
}

class TrackDrawingTest : public DecalDrawingTest {
 protected:
  // A growing track of one triangle, its coordinates at 1/100 scale.
  TrackDecal& AddTrack(uint32_t flags) {
    auto track = std::make_unique<TrackDecal>();
    track->Reset(material_, nullptr, flags);
    for (int i = 0; i < 3; ++i) {
      const auto f = static_cast<float>(i);
      track->vertices.Push({{f, 0, 10}, 0, 0.5f * f, 30.0f, 0, 0, 0});
      track->extras.Push({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, static_cast<uint8_t>(100 + i)});
      track->indices.Push(static_cast<uint16_t>(i));
    }
    track->draw_vertex_count = 3;
    track->draw_index_count = 3;
    track->box = {{0, 0, 10}, {2, 0, 10}};
    list_.Append(track.get());
    made_.push_back(std::move(track));
    return static_cast<TrackDecal&>(*made_.back());
  }
};

TEST_F(TrackDrawingTest, TracksDrawScaledFromTheDynamicPoolUntilBuilt) {
  TrackDecal& track = AddTrack(0);
  Draw();
  ASSERT_EQ(decals_.queued.size(), 1u);
  const DecalDrawCommand& growing = decals_.queued[0].command;
  EXPECT_EQ(growing.flags, kDecalCommandFlags | kDecalCommandTrack);
  EXPECT_EQ(growing.uv_scale[0], kTrackUvScale);
  EXPECT_TRUE(growing.dynamic_pool);
  EXPECT_TRUE(decals_.DynamicPool().IsValid(growing.vertices));
  EXPECT_EQ(decals_.Statistics().dynamic_bytes.load(), 3u * 32);

  // The dynamic copy lasts a frame; once built the track is copied into the static pool.
  track.flags |= kDecalBuilt;
  decals_.BeginFrame();
  Draw();
  ASSERT_EQ(decals_.queued.size(), 1u);
  EXPECT_FALSE(decals_.queued[0].command.dynamic_pool);
  EXPECT_TRUE(decals_.StaticPool().IsValid(decals_.queued[0].command.vertices));
  EXPECT_EQ(decals_.Statistics().static_bytes.load(), 3u * 32);
}

TEST_F(TrackDrawingTest, TrackVertexBytes) {
  TrackDecal& track = AddTrack(kDecalBuilt);
  std::vector<uint8_t> bytes(3 * 32);
  ASSERT_EQ(track.WriteVertices(bytes.data()), bytes.data() + bytes.size());
  const uint8_t* v1 = bytes.data() + 24;
  EXPECT_EQ(ReadAt<float>(v1, 0), 1.0f);
  EXPECT_EQ(ReadAt<uint32_t>(v1, 12), PackDecalVector({0, 1, 0}));
  EXPECT_EQ(ReadAt<uint32_t>(v1, 16), 0x65FFFFFFu);  // white, the extra's alpha 101
  // u = 0.5: trunc(0.5 x 655.34 - 32767) = -32439; v = 30: trunc(19660.2 - 32767) = -13106.
  EXPECT_EQ(ReadAt<int16_t>(v1, 20), -32439);
  EXPECT_EQ(ReadAt<int16_t>(v1, 22), -13106);
  EXPECT_EQ(ReadAt<uint32_t>(bytes.data(), 72 + 8), PackDecalVector({1, 0, 0}));
  EXPECT_EQ(ReadAt<uint32_t>(bytes.data(), 72 + 12), PackDecalVector({0, 0, 1}));
}

TEST_F(TrackDrawingTest, TrackCullMeasuresToItsBox) {
  TrackDecal& track = AddTrack(kDecalBuilt);
  float radius = 0.0f;
  float distance = 0.0f;
  EXPECT_FALSE(track.Cull(view_, {1, 0, 0}, 100.0f, Identity(), radius, distance));
  EXPECT_FLOAT_EQ(distance, 10.0f);
  EXPECT_FLOAT_EQ(radius, 1.0f);
  EXPECT_TRUE(track.Cull(view_, {1, 0, -100}, 100.0f, Identity(), radius, distance));
  // Wholly behind an enabled plane.
  view_.planes[0] = {{0, 0, -1}, 9.0f};
  view_.plane_mask = 1;
  EXPECT_TRUE(track.Cull(view_, {1, 0, 0}, 100.0f, Identity(), radius, distance));
}

}  // namespace
}  // namespace tsr
