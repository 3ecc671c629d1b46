#include "visual/render/decal_renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu_buffer.h"
#include "visual/device/gpu_buffer_pool.h"

namespace tsr {
namespace {

TEST(GpuBufferPoolTest, CopiesAreReadBackUntilTheirBlockIsReused) {
  GpuBufferPool pool({64, 2, false});
  const uint8_t first[40] = {1, 2, 3};
  GpuPoolHandle a;
  ASSERT_TRUE(pool.Copy(first, sizeof first, a));
  const GpuBuffer* buffer = pool.Resolve(a);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(a.address, reinterpret_cast<uintptr_t>(buffer->GetData()));
  EXPECT_EQ(std::memcmp(buffer->GetData() + a.offset, first, sizeof first), 0);

  // 40 more bytes do not fit the first block: the second block takes them, the first stays.
  GpuPoolHandle b;
  ASSERT_TRUE(pool.Copy(first, sizeof first, b));
  EXPECT_NE(a.slot, b.slot);
  EXPECT_TRUE(pool.IsValid(a));
  // The third wraps round to the first block, so what was copied there is gone.
  GpuPoolHandle c;
  ASSERT_TRUE(pool.Copy(first, sizeof first, c));
  EXPECT_FALSE(pool.IsValid(a));
  EXPECT_EQ(pool.Resolve(a), nullptr);
  EXPECT_TRUE(pool.IsValid(b));
  EXPECT_TRUE(pool.IsValid(c));
  // The static pool keeps its copies across frames.
  pool.BeginFrame();
  EXPECT_TRUE(pool.IsValid(c));
  // Another pool's handle never passes here, though its slot may be the same.
  GpuBufferPool other({64, 2, false});
  GpuPoolHandle foreign;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(other.Copy(first, sizeof first, foreign));
  EXPECT_EQ(foreign.slot, c.slot);
  EXPECT_FALSE(pool.IsValid(foreign));
}

TEST(GpuBufferPoolTest, RefusesEmptyAndOversizedRequestsAndForgetsPerFrameCopies) {
  GpuBufferPool pool({64, 2, true});
  const uint8_t data[65] = {};
  GpuPoolHandle handle;
  EXPECT_FALSE(pool.Copy(data, 0, handle));
  EXPECT_FALSE(pool.Copy(data, 65, handle));
  EXPECT_EQ(handle.slot, -1);
  EXPECT_FALSE(pool.IsValid(GpuPoolHandle{}));

  ASSERT_TRUE(pool.Copy(data, 16, handle));
  EXPECT_TRUE(pool.IsValid(handle));
  pool.BeginFrame();
  EXPECT_FALSE(pool.IsValid(handle));
}

TEST(DecalRendererTest, SortsEachPassByKeyKeepingFilingOrderAndEmptiesAtFrameStart) {
  DecalRenderer decals;
  DecalDrawCommand* a = decals.AllocateCommand(kDecalPassMain);
  DecalDrawCommand* b = decals.AllocateCommand(kDecalPassMain);
  DecalDrawCommand* c = decals.AllocateCommand(kDecalPassMain);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  EXPECT_EQ(decals.AllocateCommand(kDecalPassCount), nullptr);
  decals.QueueCommand(kDecalPassMain, 7, a);
  decals.QueueCommand(kDecalPassMain, 3, b);
  decals.QueueCommand(kDecalPassMain, 7, c);
  decals.QueueCommand(kDecalPassSecondary, 1, a);

  const auto sorted = decals.SortedCommands(kDecalPassMain);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].command, b);
  EXPECT_EQ(sorted[1].command, a);
  EXPECT_EQ(sorted[2].command, c);
  EXPECT_EQ(decals.SortedCommands(kDecalPassSecondary).size(), 1u);

  decals.BeginFrame();
  EXPECT_TRUE(decals.SortedCommands(kDecalPassMain).empty());
  EXPECT_TRUE(decals.SortedCommands(kDecalPassSecondary).empty());
}

}  // namespace
}  // namespace tsr
