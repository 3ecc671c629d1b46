/*
 * Checks how DiskFileSystem gives out file handles and runs load requests, with and without a job
 * scheduler. A load is a request object owned by the test; the file system calls its Execute and
 * keeps the outcome as the request's state, which the tests read back. With no scheduler the load
 * runs inside RequestLoad, otherwise on a worker. The scheduler tests keep their single worker
 * busy, so that queueing, priority and cancelling can be observed at a known moment.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/files/temp_dir.h"
#include "support/process/eventually.h"
#include "support/process/job_scheduling.h"
#include "system/io/disk_file_system.h"
#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"

namespace tsr {
namespace {

using test::BlockingJob;
using test::Eventually;
using test::StartScheduler;

// A load that runs a function and records the order it ran in.
class RecordingRequest final : public FileLoadRequest {
 public:
  RecordingRequest(int id, std::vector<int>* order, std::mutex* lock, bool result = true)
      : id_(id), order_(order), lock_(lock), result_(result) {}
  bool Execute() override {
    // Execute can run on a worker while the vector belongs to the test, so both sides take the
    // fixture's mutex before they touch it.
    std::lock_guard guard(*lock_);
    order_->push_back(id_);
    thread_ = std::this_thread::get_id();
    return result_;
  }
  std::thread::id thread() const { return thread_; }

 private:
  int id_;
  std::vector<int>* order_;
  std::mutex* lock_;
  bool result_;
  // Holds the id of no thread until Execute has run.
  std::thread::id thread_;
};

class DiskFileLoadingTest : public testing::Test {
 protected:
  DiskFileLoadingTest() { files_.AddRoot("data", temp_.path()); }

  test::TempDir temp_;
  DiskFileSystem files_;
  std::vector<int> order_;
  std::mutex lock_;
};

TEST_F(DiskFileLoadingTest, HandleTableOpensReleasesAndCountsReads) {
  temp_.Write("a.bin", "0123456789");
  const uint32_t a = files_.AcquireHandle("$data:a.bin");
  // A handle stands for a path, not for an existing file: the missing name gets one too, and only
  // OpenById fails.
  const uint32_t b = files_.AcquireHandle("$data:missing.bin");
  EXPECT_NE(a, b);
  EXPECT_NE(a, kNoFileHandle);

  auto file = files_.OpenById(a, kFileModeRead, 0);
  ASSERT_NE(file, nullptr);
  char buffer[16];
  EXPECT_EQ(file->Read(buffer, 4), 4u);
  // Four of the ten bytes are gone, so a request for 16 delivers the remaining 6. That makes two
  // counted reads and 4 + 6 = 10 bytes.
  EXPECT_EQ(file->Read(buffer, 16), 6u);
  EXPECT_EQ(file->Read(buffer, 16), 0u);  // at the end: not a read that delivered
  EXPECT_EQ(file->GetReadCounters().reads, 2u);
  EXPECT_EQ(file->GetReadCounters().bytes, 10u);

  EXPECT_EQ(files_.OpenById(b, kFileModeRead, 0), nullptr);
  files_.ReleaseHandle(a);
  files_.ReleaseHandle(a);  // twice: harmless
  EXPECT_FALSE(files_.HasHandle(a));
  EXPECT_EQ(files_.OpenById(a, kFileModeRead, 0), nullptr);
  EXPECT_TRUE(files_.HasHandle(b));
  // A fixed id is not handed out again.
  files_.AddFileId(b + 1, "$data:a.bin");
  EXPECT_NE(files_.AcquireHandle("$data:a.bin"), b + 1);
}

TEST_F(DiskFileLoadingTest, WithoutSchedulerTheCallerLoads) {
  ASSERT_EQ(JobScheduler::Get(), nullptr);
  RecordingRequest ok(1, &order_, &lock_);
  RecordingRequest failing(2, &order_, &lock_, false);
  const uint32_t first = files_.RequestLoad(7, 0, &ok);
  // Each request has finished when RequestLoad returns, so the states below can be checked without
  // waiting.
  const uint32_t second = files_.RequestLoad(7, 0, &failing);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(ok.GetLoadState(), FileLoadRequest::State::kSucceeded);
  EXPECT_EQ(failing.GetLoadState(), FileLoadRequest::State::kFailed);
  EXPECT_EQ(ok.thread(), std::this_thread::get_id());
}

TEST_F(DiskFileLoadingTest, LoadsRunOnWorkersHighestPriorityFirst) {
  auto scheduler = StartScheduler(1);
  BlockingJob block;
  JobCore* core = &block;
  scheduler->Submit(&core, 1);
  // The blocking job must hold the only worker before anything is queued. Otherwise the first
  // loads could start at once and the order would depend on timing.
  ASSERT_TRUE(Eventually([&] { return block.started.load(); }));

  // Queued behind the blocked worker: 1 (priority 1), 2 (5), 3 (3), 4 (5), 5 (0, cancelled).
  std::vector<std::unique_ptr<RecordingRequest>> requests;
  const uint16_t priorities[] = {1, 5, 3, 5, 0};
  std::vector<uint32_t> ids;
  for (int i = 0; i < 5; ++i) {
    requests.push_back(std::make_unique<RecordingRequest>(i + 1, &order_, &lock_));
    ids.push_back(files_.RequestLoad(9, priorities[i], requests.back().get()));
    EXPECT_EQ(requests.back()->GetLoadState(), FileLoadRequest::State::kQueued);
  }
  EXPECT_EQ(files_.GetQueuedLoadCount(), 5u);
  // Request 5 has not started, so cancelling takes it out of the queue: it becomes idle again and
  // the count falls from 5 to 4.
  EXPECT_TRUE(files_.CancelLoad(requests[4].get()));
  EXPECT_EQ(requests[4]->GetLoadState(), FileLoadRequest::State::kIdle);
  EXPECT_EQ(files_.GetQueuedLoadCount(), 4u);
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], ids[i - 1]);

  block.released = true;
  ASSERT_TRUE(Eventually([&] {
    // Only the first four are awaited, because the cancelled fifth never finishes.
    for (int i = 0; i < 4; ++i) {
      if (!requests[i]->IsLoadFinished()) return false;
    }
    return true;
  }));
  std::lock_guard guard(lock_);
  // Priorities 5, 5, 3, 1 belong to requests 2, 4, 3, 1. Equal priorities keep the order of the
  // requests, so 2 runs before 4.
  EXPECT_EQ(order_, (std::vector<int>{2, 4, 3, 1}));
  EXPECT_NE(requests[0]->thread(), std::this_thread::get_id());
  EXPECT_FALSE(files_.CancelLoad(requests[0].get())) << "finished: nothing to take back";
}

TEST_F(DiskFileLoadingTest, CancelWaitsForARunningLoad) {
  auto scheduler = StartScheduler(1);
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> done{false};
  struct Slow final : FileLoadRequest {
    std::atomic<bool>* started;
    std::atomic<bool>* release;
    std::atomic<bool>* done;
    bool Execute() override {
      *started = true;
      while (!*release) std::this_thread::yield();
      *done = true;
      return true;
    }
  } slow;
  slow.started = &started;
  slow.release = &release;
  slow.done = &done;
  files_.RequestLoad(1, 0, &slow);
  // The load must be running by now; one still queued would simply be removed and CancelLoad would
  // return true.
  ASSERT_TRUE(Eventually([&] { return started.load(); }));
  // CancelLoad blocks this thread, so another one has to let the load go. The pause gives the
  // cancel time to start waiting first.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  EXPECT_FALSE(files_.CancelLoad(&slow));
  EXPECT_TRUE(done.load()) << "the cancel came back before the load ended";
  releaser.join();
  // A cancel that comes too late leaves the result of the load in place.
  EXPECT_EQ(slow.GetLoadState(), FileLoadRequest::State::kSucceeded);
}

}  // namespace
}  // namespace tsr
