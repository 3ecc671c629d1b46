// Ring buffers on the recording device: ranges and buffer changes, recycling idle buffers, the
// refused oversize request, stale records, trims with their warning; the locked pools.

#include "visual/device/gpu_ring_buffer.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/recording/recording_renderer.h"
#include "support/process/capture_log.h"
#include "visual/device/dynamic_geometry_pool.h"

namespace tsr {
namespace {

// Installs a recording renderer for the length of a test. Rings and pools are locals of the test
// bodies, so they are gone before the destructor restores the previous renderer, and that in turn
// happens before renderer_ itself is destroyed. The restore also covers a test that has set the
// renderer to null.
class GpuRingBufferTest : public ::testing::Test {
 protected:
  GpuRingBufferTest() { previous_ = SetRenderer(&renderer_); }
  ~GpuRingBufferTest() override { SetRenderer(previous_); }

  // Buffers of 64 bytes whose ranges advance in steps of 16, so a handful of small requests is
  // enough to force a change of buffer. The parameter is the number of free buffers that a trim
  // leaves alone.
  static GPURingBufferBase::Config Config(int32_t keep = 0) {
    return {kStructuredBufferKind, 64, 16, 16, keep, 0};
  }
  // Fills a whole buffer, so the next request moves on.
  GpuBuffer* Fill(GPURingBufferBase& ring) {
    GPURingBufferBase::Allocation record;
    EXPECT_NE(ring.Allocate(64, 16, record), nullptr);
    return record.buffer;
  }
  // Does nothing when the counter has already reached the frame; it can't go back.
  void AdvanceTo(uint32_t frame) {
    while (renderer_.GetFrameCounter() < frame) renderer_.AdvanceFrame();
  }

  RecordingRenderer renderer_;
  Renderer* previous_ = nullptr;
};

TEST_F(GpuRingBufferTest, RangesFollowEachOtherAndMoveOnWhenTheyDoNotFit) {
  GPURingBufferBase ring(Config());
  GPURingBufferBase::Allocation first, second;
  uint8_t* a = ring.Allocate(40, 4, first);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(first.offset, 0);
  ASSERT_EQ(renderer_.buffer_requests.size(), 1u);
  EXPECT_EQ(renderer_.buffer_requests[0].size, 64u);
  EXPECT_EQ(renderer_.buffer_requests[0].flags, kGpuBufferDynamic);

  uint8_t* b = ring.Allocate(20, 4, second);  // 48 + 20 > 64: a new buffer from offset 0
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(second.offset, 0);
  EXPECT_NE(second.buffer, first.buffer);
  EXPECT_EQ(ring.GetItemCount(), 2);

  GPURingBufferBase::Allocation third;
  // The range starts at 32 and its 8 bytes end well before 64, so the ring stays in its second
  // buffer.
  EXPECT_NE(ring.Allocate(8, 4, third), nullptr);
  EXPECT_EQ(third.offset, 32);  // 20 rounded up to the ring's 16
  EXPECT_EQ(third.buffer, second.buffer);
}

TEST_F(GpuRingBufferTest, ARangeAlignedToAStrideOfPartElementsIsWrittenAtItsOffset) {
  GPURingBufferBase ring(Config());
  GPURingBufferBase::Allocation first, second;
  uint8_t* a = ring.Allocate(8, 4, first);
  // The first range ends at 8, which rounds up to 16; the next multiple of 20 is 20, and 20 + 20
  // still fits in 64.
  uint8_t* b = ring.Allocate(20, 20, second);  // a 20-byte stride on 16-byte elements
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(second.buffer, first.buffer);
  EXPECT_EQ(second.offset, 20);
  // The write pointer has to move by the same 20 bytes as the offset. Stepping in whole 16-byte
  // elements would land on 16 or 32, and the data would not be where the draw reads it.
  EXPECT_EQ(b - a, second.offset);
}

TEST_F(GpuRingBufferTest, ARequestLargerThanABufferIsRefused) {
  GPURingBufferBase ring(Config());
  // Starts with a leftover offset and generation to show that a refusal resets the record, so it
  // can't pass for a valid range later. The request of 65 is one byte too large.
  GPURingBufferBase::Allocation record{nullptr, 5, 3};
  EXPECT_EQ(ring.Allocate(65, 16, record), nullptr);
  EXPECT_EQ(record.buffer, nullptr);
  EXPECT_EQ(record.generation, -1);
  // No buffer has been requested at all, so constructing a ring does not create one either.
  EXPECT_TRUE(renderer_.buffer_requests.empty());
  EXPECT_FALSE(ring.CanAppend(record));
}

TEST_F(GpuRingBufferTest, IdleBuffersAreRecycledBeforeFreeOnesAndNewOnesLast) {
  GPURingBufferBase ring(Config());
  GpuBuffer* a = Fill(ring);
  GpuBuffer* b = Fill(ring);
  GpuBuffer* c = Fill(ring);
  // Takes the generation before the recycling. The buffer pointer stays the same afterwards, so
  // the generation is what tells an old range from a new one.
  GPURingBufferBase::Allocation in_b{b, 0, b->generation};
  EXPECT_EQ(ring.GetItemCount(), 3);

  renderer_.SetBufferIdle(*b, true);  // active c, b, a: b is recycled, a goes free
  EXPECT_EQ(Fill(ring), b);
  EXPECT_EQ(b->generation, 1);
  EXPECT_EQ(ring.CountActive(), 2);
  EXPECT_EQ(ring.CountFree(), 1);
  EXPECT_FALSE(ring.CanAppend(in_b));  // from before the recycling
  GPURingBufferBase::Allocation fresh{b, 0, b->generation};
  EXPECT_TRUE(ring.CanAppend(fresh));

  // With b busy again no active buffer is idle, so the ring has to turn to its free list, which
  // holds a.
  renderer_.SetBufferIdle(*b, false);
  EXPECT_EQ(Fill(ring), a);  // nothing idle: the free one
  EXPECT_EQ(a->generation, 1);
  EXPECT_NE(Fill(ring), c);  // nothing idle, nothing free: a new one
  EXPECT_EQ(ring.GetItemCount(), 4);
}

TEST_F(GpuRingBufferTest, TooManyActiveBuffersAreLoggedOncePerTrim) {
  GPURingBufferBase ring(Config());
  GpuBuffer* oldest = Fill(ring);
  // Makes 51 active buffers with the oldest. Recycling that one leaves 50 others, the number in
  // the message.
  for (int i = 0; i < 50; ++i) Fill(ring);
  AdvanceTo(1);
  renderer_.SetBufferIdle(*oldest, true);
  // The request that recycles runs inside the capture, and both streams are joined so that the
  // check does not depend on which one the log uses.
  auto logged = [&] {
    const test::CapturedStreams streams = test::CaptureStreams([&] { Fill(ring); });
    return streams.out + streams.err;
  };
  std::string log = logged();
  EXPECT_NE(log.find("Too many active items in GPU ring buffer, 50"), std::string::npos) << log;

  renderer_.SetBufferIdle(*oldest, false);
  GpuBuffer* next = Fill(ring);
  renderer_.SetBufferIdle(*next, true);
  log = logged();
  EXPECT_EQ(log.find("Too many active"), std::string::npos);  // within 1000 frames
}

TEST_F(GpuRingBufferTest, TrimsDropTheFirstLongUnusedFreeBufferPastTheKeptOnesAndAllAfter) {
  const struct {
    int32_t keep;
    int32_t free_after;
  } cases[] = {{1, 1}, {3, 2}};
  // The frame counter runs on from one case to the next, so the frames below are set relative to
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    GPURingBufferBase ring(Config(c.keep));
    Fill(ring);  // a: last used in frame 0
    GpuBuffer* b = Fill(ring);
    GpuBuffer* recycled = Fill(ring);
    Fill(ring);
    AdvanceTo(renderer_.GetFrameCounter() + 1500);
    // Makes b recently used, while a has been unused for 1500 frames. Keeping one spares b and
    // drops a, which leaves 1 free; keeping three covers both, which leaves 2. The recycled buffer
    // and the newest one are the 2 active items in the total.
    b->Touch(renderer_.GetFrameCounter() - 100);
    renderer_.SetBufferIdle(*recycled, true);  // active d, c, b, a: c recycled, b and a free
    Fill(ring);
    EXPECT_EQ(ring.CountFree(), c.free_after);
    EXPECT_EQ(ring.GetItemCount(), 2 + c.free_after);
  }
}

TEST_F(GpuRingBufferTest, PoolsHoldTheLockOnlyWhileAWriterHasRoom) {
  DynamicGeometryPool pool(Config());
  // Tries the lock from another thread, because the calling thread could succeed on a lock it
  // already holds if its owner may enter it again. The join comes before the result is read, so
  // the flag is not raced on.
  auto lock_is_free = [&pool] {
    bool free = false;
    std::thread([&] {
      free = pool.GetLock().TryEnter();
      if (free) pool.GetLock().Leave();
    }).join();
    return free;
  };
  GPURingBufferBase::Allocation record;
  // A kWrite answer returns with the lock held, so the caller can fill the range before another
  // writer gets in; Unlock must follow. It also unmaps the buffer, as the count below shows.
  DynamicGeometryPool::Result got = pool.AllocateIndices(0, 8, record);
  ASSERT_EQ(got.status, DynamicGeometryPool::Status::kWrite);
  ASSERT_NE(got.pointer, nullptr);
  EXPECT_FALSE(lock_is_free());
  pool.Unlock();
  EXPECT_TRUE(lock_is_free());
  EXPECT_EQ(renderer_.unmap_calls, 1u);

  // The record still names a range of the current generation, so there is nothing to write and no
  // lock to give back.
  EXPECT_EQ(pool.AllocateIndices(0, 8, record).status, DynamicGeometryPool::Status::kStillValid);
  EXPECT_TRUE(lock_is_free());
  // The record is still valid, yet this flag sends the request on to the ring, where it fails. A
  // failure must leave the lock free, since the caller has no write to finish with Unlock.
  EXPECT_EQ(pool.AllocateIndices(kPoolAlwaysAllocate, 100, record).status,
            DynamicGeometryPool::Status::kFailed);  // 200 bytes: larger than a buffer
  EXPECT_TRUE(lock_is_free());

  SetRenderer(nullptr);  // no device: no buffer to write into
  DynamicGeometryPool orphan(Config());
  GPURingBufferBase::Allocation none;
  EXPECT_EQ(orphan.Allocate(0, 1, 16, none).status, DynamicGeometryPool::Status::kFailed);
  bool free = false;
  std::thread([&] {
    free = orphan.GetLock().TryEnter();
    if (free) orphan.GetLock().Leave();
  }).join();
  EXPECT_TRUE(free);
}

}  // namespace
}  // namespace tsr
