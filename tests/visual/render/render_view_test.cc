// The render view's contract: items filed by face and list with the summary word of list 0,
// frame memory that is zeroed and reused, slot tables kept across frames, transient vertices
// that move to a new buffer when full, and the distance fade.

#include "visual/render/render_view.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "visual/render/recording_render_view.h"

namespace tsr {
namespace {

TEST(RenderViewTest, PushDrawItemFilesByFaceAndListAndSummarisesListZero) {
  RecordingRenderView view;
  view.BeginFrame(1);
  GeometryDrawRecord record;
  InstanceDrawRecord instance;
  PushDrawItem(view.Lists(), &record, &instance, 0, uint64_t{0x3} << 27 | 0x55, 2);
  PushDrawItem(view.Lists(), &record, &instance, kWetnessList, uint64_t{0xF} << 27, 0);
  PushDrawItem(view.Lists(), &record, &instance, 3, 1, kDrawFaceCount);    // refused
  PushDrawItem(view.Lists(), &record, &instance, kMaxDrawList + 1, 1, 0);  // refused

  const auto items = view.AllItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].face, 0u);
  EXPECT_EQ(items[0].list, kWetnessList);
  EXPECT_EQ(items[1].face, 2u);
  EXPECT_EQ(items[1].list, 0u);
  EXPECT_EQ(items[1].item.word, (uint64_t{0x3} << 27 | 0x55) << 16 | 1);
  EXPECT_EQ(items[1].item.record, &record);
  EXPECT_EQ(items[1].item.instance, &instance);
  // Only list 0 feeds the summary.
  EXPECT_EQ(view.Lists().Summary(2), 0x3u);
  EXPECT_EQ(view.Lists().Summary(0), 0u);

  view.BeginFrame(2);
  EXPECT_TRUE(view.AllItems().empty());
  EXPECT_EQ(view.Lists().Summary(2), 0u);
}

TEST(RenderViewTest, FrameMemoryIsZeroedDefaultedAndLargeRequestsWork) {
  RenderView view;
  view.BeginFrame(1);
  GeometryDrawRecord* record = view.AllocateDrawRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, kDrawIndexedTriangles);
  record->triangle_count = 99;

  InstanceDrawRecord* instances = view.AllocateInstanceRecords(3, 2);
  ASSERT_NE(instances, nullptr);
  EXPECT_EQ(instances[2].minus_one, -1);
  EXPECT_EQ(instances[2].mask24, 0xFFFFFFu);
  EXPECT_EQ(instances[2].pass_bits, 0x40);
  const auto* palette = reinterpret_cast<const Matrix34*>(instances + 3);
  EXPECT_EQ(palette[1].position.z, 0.0f);
  EXPECT_EQ(view.AllocateInstanceRecords(0, 4), nullptr);

  // Bigger than a chunk: served on its own.
  Matrix34* big = view.AllocateSkinPalette(100000);
  ASSERT_NE(big, nullptr);
  big[99999].position.x = 1.0f;
  EXPECT_EQ(view.AllocateSkinPalette(0), nullptr);

  // The next frame reuses the chunk and hands it out zeroed again.
  view.BeginFrame(2);
  GeometryDrawRecord* again = view.AllocateDrawRecord();
  EXPECT_EQ(again, record);
  EXPECT_EQ(again->triangle_count, 0u);
}

TEST(RenderViewTest, SlotTablesAreKeptPerOwnerAndRemadeForAnotherCount) {
  RecordingRenderView view;
  int owner_a = 0;
  int owner_b = 0;
  RecordSlot* a = view.GetRecordSlots(&owner_a, 4);
  ASSERT_NE(a, nullptr);
  a[3] = {view.AllocateDrawRecord(), 7};
  EXPECT_EQ(view.GetRecordSlots(&owner_a, 4)[3].frame, 7u);
  EXPECT_EQ(view.GetRecordSlots(&owner_b, 4)[3].frame, 0u);
  EXPECT_EQ(view.GetRecordSlots(&owner_a, 2)[1].record, nullptr);
  EXPECT_EQ(view.GetRecordSlots(&owner_a, 0), nullptr);
  EXPECT_EQ(view.slot_tables, 5u);
}

TEST(RenderViewTest, TransientVerticesAreAlignedAndMoveOnWhenABufferIsFull) {
  RenderView view;
  view.BeginFrame(1);
  const TransientVertices first = view.AllocateTransientVertices(10);
  const TransientVertices second = view.AllocateTransientVertices(20);
  ASSERT_NE(first.data, nullptr);
  EXPECT_EQ(second.buffer, first.buffer);
  EXPECT_EQ(second.offset, 16u);
  EXPECT_EQ(second.data, first.data + 16);

  // Larger than the usual buffer: one of its own size, the next request after it.
  const TransientVertices large = view.AllocateTransientVertices(3u << 20);
  ASSERT_NE(large.data, nullptr);
  EXPECT_NE(large.buffer, first.buffer);
  EXPECT_EQ(large.offset, 0u);
  EXPECT_NE(view.AllocateTransientVertices(64).buffer, large.buffer);
  EXPECT_EQ(view.AllocateTransientVertices(0).data, nullptr);

  view.BeginFrame(2);
  EXPECT_EQ(view.AllocateTransientVertices(10).data, first.data);
}

TEST(RenderViewTest, DistanceFadeFallsLinearlyOverItsRange) {
  RenderView view;
  const struct {
    float distance;
    float fade;
  } cases[] = {{0.0f, 1.0f}, {25.0f, 0.5f}, {50.0f, 0.0f}, {80.0f, 0.0f}, {-5.0f, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(DistanceFade(view, 50.0f, c.distance), c.fade) << c.distance;
  }
}

TEST(RenderViewTest, ShadowFaceBitsReadSixBitsPerLight) {
  ShadowFaceBits bits{};
  bits[0] = 0x40;  // light 1, face 0
  bits[kShadowFaceBytes - 1] = 0x80;
  EXPECT_TRUE(ShadowFaceBit(bits, 1, 0));
  EXPECT_FALSE(ShadowFaceBit(bits, 0, 5));
  EXPECT_TRUE(ShadowFaceBit(bits, kMaxLocalLights - 1, 5));
  EXPECT_FALSE(ShadowFaceBit(bits, kMaxLocalLights, 0));
}

}  // namespace
}  // namespace tsr
