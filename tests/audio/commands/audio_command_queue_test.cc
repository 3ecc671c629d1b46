/*
 * Drives an AudioCommandQueue against an engine that counts its callbacks, and checks how commands
 * are packed into pages, when they are refused and how a flush hands them over. A push writes into
 * a page from the process-wide pool, Flush moves pages to the engine as pending, and executing
 * them puts them back in the pool. Because that pool is shared, the tests rely on the fixture
 * emptying it around each of them.
 */
#include "audio/commands/audio_command_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/commands/command_page_pool.h"
#include "audio/commands/voice_commands.h"
#include "audio/commands/voice_handle.h"
#include "audio/engine/voice_engine.h"
#include "platform/process/process_heap.h"
#include "support/process/capture_log.h"
#include "system/memory/memory.h"

namespace tsr {
namespace {

// Replaces the two notifications a flush can cause with plain counters. Neither override calls the
// base class, so nothing but the count happens.
class CountingEngine : public VoiceEngine {
 public:
  CountingEngine() : VoiceEngine({48000, 2, 480}) {}
  void WakeUp() override { ++wake_ups; }
  void BeginSubmit(AudioCommandQueue*) override { ++begin_submits; }
  int wake_ups = 0;
  int begin_submits = 0;
};

class AudioCommandQueueTest : public testing::Test {
 protected:
  // Pages left in the pool by another test would change its count and spare the allocation that
  // some tests depend on.
  void SetUp() override { GetCommandPagePool().FreeAll(); }
  void TearDown() override { GetCommandPagePool().FreeAll(); }

  // The opcodes of a page, in order.
  static std::vector<uint32_t> Opcodes(const AudioCommandPage& page) {
    std::vector<uint32_t> opcodes;
    // A command is a 4-byte opcode followed by as many argument bytes as the table gives for it,
    // so the walk must start at 0 and step from opcode to opcode.
    for (uint32_t at = 0; at < page.write_offset;) {
      uint32_t opcode;
      std::memcpy(&opcode, page.payload + at, 4);
      opcodes.push_back(opcode);
      at += 4 + kVoiceCommandArgBytes[opcode];
    }
    return opcodes;
  }

  // Declared before queue_, which keeps a pointer to it: the engine is built first and destroyed
  // last.
  CountingEngine engine_;
  AudioCommandQueue queue_{&engine_};
};

TEST_F(AudioCommandQueueTest, CommandsFillAPageUpToItsLastByteButOne) {
  VoiceHandle handle(&queue_, nullptr, 7);
  for (int i = 0; i < 83; ++i) {
    // A gain close to the last one is skipped, so the remembered gain is reset to get a command
    // every time. Each takes 12 bytes: 83 * 12 = 996, and the 8 of PushOp33 make 1004.
    handle.set_last_gain(-1.0f);
    ASSERT_TRUE(queue_.PushSetGain(&handle, 0.5f, 0));
  }
  ASSERT_TRUE(queue_.PushOp33(&handle, 0));
  ASSERT_EQ(queue_.pages().size(), 1u);
  EXPECT_EQ(queue_.pages()[0]->write_offset, 1004u);
  EXPECT_EQ(queue_.pages()[0]->command_count, 84u);

  // 1004 + 8 = 1012 passes the limit of 1011: the command opens a second page.
  ASSERT_TRUE(queue_.PushOp33(&handle, 0));
  ASSERT_EQ(queue_.pages().size(), 2u);
  EXPECT_EQ(queue_.current_page(), 1);
  EXPECT_EQ(queue_.pages()[1]->write_offset, 8u);
  EXPECT_EQ(queue_.command_count(), 85);
  EXPECT_EQ(Opcodes(*queue_.pages()[1]), std::vector<uint32_t>{kOpExitLoop});
}

TEST_F(AudioCommandQueueTest, NewPageTakesThePoolsLastSlotFirst) {
  std::vector<AudioCommandPage*> pages;
  // The pages go back in the order they were allocated, which leaves pages.back() in the last
  // slot. NewPage must then pick that one.
  for (uint32_t i = 0; i < CommandPagePool::kCapacity; ++i) pages.push_back(AllocateCommandPage());
  for (AudioCommandPage* page : pages) GetCommandPagePool().Return(page);
  // The pool is full: one more is freed, not kept.
  GetCommandPagePool().Return(AllocateCommandPage());
  EXPECT_EQ(GetCommandPagePool().count(), CommandPagePool::kCapacity);

  ASSERT_TRUE(queue_.NewPage());
  EXPECT_EQ(queue_.pages().back(), pages.back());
  EXPECT_EQ(GetCommandPagePool().count(), CommandPagePool::kCapacity - 1);
}

TEST_F(AudioCommandQueueTest, SetGainIsCappedAndSkipsRepeats) {
  VoiceHandle handle(&queue_, nullptr, 3);
  EXPECT_TRUE(queue_.PushSetGain(&handle, 5000.0f, 0));
  float written;
  // The gain lies at byte 8, after the opcode and 4 more argument bytes. The handle remembers the
  // capped value, not the 5000 asked for.
  std::memcpy(&written, queue_.pages()[0]->payload + 8, 4);
  EXPECT_EQ(written, 1000.0001f);
  EXPECT_EQ(handle.last_gain(), 1000.0001f);

  handle.set_last_gain(0.5f);
  EXPECT_FALSE(queue_.PushSetGain(&handle, 0.5f, 0));
  // A change of 0.00005 counts as a repeat, while the step to 0.6 below is written. With the
  // capped gain that makes two commands; the refused values add none.
  EXPECT_FALSE(queue_.PushSetGain(&handle, 0.50005f, 0));
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(queue_.PushSetGain(&handle, bad, 0)) << bad;
  }
  EXPECT_TRUE(queue_.PushSetGain(&handle, 0.6f, 0));
  EXPECT_EQ(queue_.command_count(), 2);
}

TEST_F(AudioCommandQueueTest, ReleasingANullHandleLogsAndWritesNothing) {
  // Starts as true so that the false below can only come from the call.
  bool result = true;
  const std::string log = test::CaptureLog([&] { result = queue_.PushReleaseVoice(nullptr, 0); });
  EXPECT_FALSE(result);
  EXPECT_NE(log.find("Valid pointer required."), std::string::npos);
  EXPECT_EQ(queue_.command_count(), 0);

  EXPECT_TRUE(queue_.PushReleaseVoice(new VoiceHandle(&queue_, nullptr, 9, 64), 0));
  // The release is the only command on the page, which shows that the null call left no bytes
  // behind.
  EXPECT_EQ(Opcodes(*queue_.pages()[0]), std::vector<uint32_t>{kOpDestroyVoice});
}

TEST_F(AudioCommandQueueTest, FlushHandsOverByKey) {
  VoiceHandle handle(&queue_, nullptr, 1);
  // Each key gets its own sub-queue with its own page, even for a single command.
  queue_.PushOp33(&handle, 5);
  queue_.PushOp33(&handle, 6);
  EXPECT_EQ(queue_.sub_queue_count(), 2u);

  // No sub-queue has key 7, so nothing moves.
  queue_.Flush(7);
  EXPECT_EQ(queue_.sub_queue_count(), 2u);
  EXPECT_EQ(engine_.pending_page_count(), 0u);

  queue_.Flush(5);
  EXPECT_EQ(queue_.sub_queue_count(), 1u);
  EXPECT_EQ(engine_.pending_page_count(), 1u);

  queue_.PushOp33(&handle, 0);
  // A key of -1 hands over every sub-queue left: the pages of keys 6 and 0 join that of key 5,
  // making 3 pending.
  queue_.Flush(-1);
  EXPECT_EQ(queue_.sub_queue_count(), 0u);
  EXPECT_EQ(engine_.pending_page_count(), 3u);
  EXPECT_EQ(queue_.current_page(), AudioCommandQueue::kNoPage);
}

TEST_F(AudioCommandQueueTest, AnEmptyQueueIsAnnouncedButNotHandedOver) {
  queue_.Flush(0);
  // BeginSubmit is called for every flush, but WakeUp only when the flush hands over pages.
  EXPECT_EQ(engine_.begin_submits, 1);
  EXPECT_EQ(engine_.wake_ups, 0);

  VoiceHandle handle(&queue_, nullptr, 1);
  queue_.PushOp33(&handle, 0);
  queue_.Flush(0);
  EXPECT_EQ(engine_.begin_submits, 2);
  EXPECT_EQ(engine_.wake_ups, 1);
}

TEST_F(AudioCommandQueueTest, SteadyWritingAllocatesNoPages) {
  VoiceHandle handle(&queue_, nullptr, 1);
  auto round = [&] {
    // 300 commands of 8 bytes need three pages, as 126 fit in one (1008 bytes).
    for (int i = 0; i < 300; ++i) queue_.PushOp33(&handle, 0);
    queue_.Flush(0);
    engine_.ExecutePendingPages();
  };
  // The first round may allocate. Its pages return to the pool on execution, and the later rounds
  // must live on them.
  round();
  const int64_t blocks = GetHeapBlockCount();
  for (int i = 0; i < 5; ++i) round();
  EXPECT_EQ(GetHeapBlockCount(), blocks);
  // Executed pages come back with their headers zeroed.
  ASSERT_GT(GetCommandPagePool().count(), 0u);
  AudioCommandPage* page = GetCommandPagePool().Take();
  // The fields are joined with a bitwise or, so the result is 0 only if all three are.
  EXPECT_EQ(page->command_count | page->write_offset | page->read_offset, 0u);
  GetCommandPagePool().Return(page);
}

TEST_F(AudioCommandQueueTest, AFailedPageAllocationDropsTheCommand) {
  // Only allocations of exactly a page's size fail. The pool is empty after SetUp, so the push has
  // to allocate.
  platform::SetHeapFailureHookForTesting([](uint64_t size) { return size == kCommandPageBytes; });
  VoiceHandle handle(&queue_, nullptr, 1);
  const bool written = queue_.PushOp33(&handle, 0);
  // Removed before the checks so that no later allocation fails, and so that the last push can
  // show the queue still works.
  platform::SetHeapFailureHookForTesting(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(queue_.command_count(), 0);
  EXPECT_TRUE(queue_.pages().empty());
  EXPECT_TRUE(queue_.PushOp33(&handle, 0));
}

TEST_F(AudioCommandQueueTest, ReadStatusCopiesTheGuardedCounts) {
  VoiceStatus status;
  status.activity = 77;
  status.buffers_in_flight = 2;
  status.buffers_queued = 3;
  VoiceHandle handle(&queue_, &status, 1);
  const VoiceStatusCounts counts = handle.ReadStatus();
  EXPECT_EQ(counts.activity, 77u);
  EXPECT_EQ(counts.buffers_in_flight, 2u);
  EXPECT_EQ(counts.buffers_queued, 3u);
  EXPECT_EQ(handle.GetStatusWord(), 77u);
  // The lock must be free again once the counts are copied.
  EXPECT_EQ(status.lock.word(), 0);
}

}  // namespace
}  // namespace tsr
