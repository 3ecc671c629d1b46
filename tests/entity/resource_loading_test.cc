/*
 * Checks the life of one file load, from Start through the worker's read to Apply and the deletion
 * of the job. LoadFromStream collects the bytes on a worker thread, Apply later moves them over on
 * the test's thread, and deleting the job ends the resource's pending state. The fixture registers
 * a resource type of its own, so that its counters can be told apart from those of type 0. Tests
 * that expect a load to run wait for IsLoadFinished before they read its results.
 */
#include "entity/resources/resource_loading.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "resource_test_support.h"
#include "support/process/eventually.h"
#include "support/process/job_scheduling.h"
#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"

namespace tsr {
namespace {

using test::BlockingJob;
using test::Eventually;
using test::ProbeLog;
using test::ProbeResource;
using test::ResourceTest;
using test::StartScheduler;

// A job that reads the whole file, holding a reference to its resource as jobs do.
class ReadAllJob final : public LoadResource {
 public:
  ReadAllJob(ProbeResource* resource, uint16_t priority)
      : LoadResource(resource, priority), resource_(resource) {}
  // Detaching happens here, while the members and overrides of this class still exist. By the time
  // the base destructor runs, data and resource_ are gone and virtual calls no longer reach this
  // class.
  ~ReadAllJob() override { Detach(); }

  const char* GetName() const override {
    return ResourceName::GetPath(resource_->GetName()).c_str();
  }
  bool LoadFromStream(CInputStream& stream) override {
    on_worker = JobScheduler::IsWorkerThread();
    char buffer[7];  // small, so a file takes several reads
    while (uint64_t read = stream.Read(buffer, sizeof(buffer))) data.append(buffer, read);
    return true;
  }
  void OnLoadFailed() override { ++failures; }
  bool Apply() override {
    // Moves the bytes out, so GetLoadedMemorySize has to be asked before Apply.
    applied = std::move(data);
    return true;
  }
  uint64_t GetLoadedMemorySize() const override { return data.size(); }

  std::string data;
  std::string applied;
  // Written on the loading thread and read by the test's thread, hence atomic.
  std::atomic<bool> on_worker{false};
  std::atomic<int> failures{0};

 private:
  RefPtr<ProbeResource> resource_;
};

class LoadResourceTest : public ResourceTest {
 protected:
  LoadResourceTest() : type_(manager_.RegisterResourceType()) {}

  ResourceTypeStatistics& Statistics() { return *manager_.GetTypeStatistics(type_); }

  int32_t type_;
  ProbeLog log_;
};

TEST_F(LoadResourceTest, WithoutAFileHandleTheJobIsPendingButNotQueued) {
  RefPtr<ProbeResource> resource(new ProbeResource(&log_));
  ReadAllJob* job = LoadResource::Start<ReadAllJob>(resource.Get(), 4);
  EXPECT_EQ(resource->pendingLoad, job);
  EXPECT_EQ(job->requestId, 0u);
  EXPECT_EQ(job->priority, 4);
  EXPECT_EQ(job->GetLoadState(), FileLoadRequest::State::kIdle);
  EXPECT_FALSE(resource->IsLoaded());
  // Frame 50 is far beyond the two frames that CanUnload asks for, which leaves the pending load
  // as the reason for the refusal.
  SetGlobalFrameNumber(50);
  EXPECT_FALSE(resource->CanUnload()) << "a load is pending";
  // One reference is the test's, the other is the job's resource_.
  EXPECT_EQ(resource->RefCount(), 2);

  // Deleting the job clears pendingLoad and drops its reference. The resource then counts as
  // loaded although nothing was read.
  delete job;
  EXPECT_EQ(resource->pendingLoad, nullptr);
  EXPECT_TRUE(resource->IsLoaded());
  EXPECT_TRUE(resource->CanUnload());
  EXPECT_EQ(resource->RefCount(), 1);
}

TEST_F(LoadResourceTest, AJobReadsARealFileOnALoadingThread) {
  const std::string content = "twenty-three bytes long";
  temp_.Write("mesh.bin", content);
  auto scheduler = StartScheduler(2);
  RefPtr<ProbeResource> resource(new ProbeResource(&log_, false, type_));
  // The handle is set before Start; without one the job would stay idle with request id 0, as in
  // the test above.
  resource->fileHandle = files_.AcquireHandle("$data:mesh.bin");

  ReadAllJob* job = LoadResource::Start<ReadAllJob>(resource.Get(), 1);
  EXPECT_NE(job->requestId, 0u);
  ASSERT_TRUE(Eventually([&] { return job->IsLoadFinished(); }));
  EXPECT_EQ(job->GetLoadState(), FileLoadRequest::State::kSucceeded);
  EXPECT_TRUE(job->on_worker.load());
  EXPECT_EQ(job->failures.load(), 0);
  EXPECT_EQ(job->GetLoadedMemorySize(), content.size());

  EXPECT_EQ(Statistics().started_loads.load(), 1u);
  EXPECT_EQ(Statistics().bytes_read.load(), content.size());
  // Rounds up: 23 bytes in pieces of 7 give (23 + 6) / 7 = 4 reads, of 7, 7, 7 and 2 bytes. The
  // empty read that ends the loop is not counted.
  EXPECT_EQ(Statistics().file_reads.load(), (content.size() + 6) / 7);
  EXPECT_EQ(manager_.GetTypeStatistics(0)->started_loads.load(), 0u) << "counted by type";

  EXPECT_TRUE(job->Apply());
  EXPECT_EQ(job->applied, content);
  delete job;
  EXPECT_TRUE(resource->IsLoaded());
}

TEST_F(LoadResourceTest, AMissingFileReachesOnLoadFailed) {
  auto scheduler = StartScheduler(1);
  RefPtr<ProbeResource> resource(new ProbeResource(&log_, false, type_));
  resource->fileHandle = files_.AcquireHandle("$data:missing.bin");

  ReadAllJob* job = LoadResource::Start<ReadAllJob>(resource.Get(), 0);
  ASSERT_TRUE(Eventually([&] { return job->IsLoadFinished(); }));
  EXPECT_EQ(job->GetLoadState(), FileLoadRequest::State::kFailed);
  EXPECT_EQ(job->failures.load(), 1);
  EXPECT_FALSE(job->on_worker.load()) << "nothing was read";
  // The load counts as started even though the file could not be opened.
  EXPECT_EQ(Statistics().started_loads.load(), 1u);
  EXPECT_EQ(Statistics().bytes_read.load(), 0u);
  delete job;
}

TEST_F(LoadResourceTest, AJobDeletedWhileQueuedNeverRuns) {
  temp_.Write("a.bin", "a");
  auto scheduler = StartScheduler(1);
  BlockingJob block;
  JobCore* core = &block;
  scheduler->Submit(&core, 1);
  // The single worker must be inside the blocking job before the load is submitted, or it could
  // pick up the load first and the job would not be found queued.
  ASSERT_TRUE(Eventually([&] { return block.started.load(); }));

  RefPtr<ProbeResource> resource(new ProbeResource(&log_, false, type_));
  resource->fileHandle = files_.AcquireHandle("$data:a.bin");
  ReadAllJob* job = LoadResource::Start<ReadAllJob>(resource.Get(), 0);
  EXPECT_EQ(job->GetLoadState(), FileLoadRequest::State::kQueued);
  delete job;
  EXPECT_EQ(files_.GetQueuedLoadCount(), 0u);
  EXPECT_EQ(resource->pendingLoad, nullptr);

  block.released = true;
  // The reset is explicit because block is declared after the scheduler and would otherwise be
  // destroyed before it. Once the scheduler is gone, no worker is left that could still raise the
  // counter checked next.
  scheduler.reset();  // runs what is left queued
  EXPECT_EQ(Statistics().started_loads.load(), 0u);
}

}  // namespace
}  // namespace tsr
