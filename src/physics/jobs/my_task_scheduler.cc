#include "physics/jobs/internal/my_task_scheduler.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "physics/jobs/physics_task_scheduler.h"
#include "system/containers/local_array.h"
#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"

namespace tsr {
namespace {

constexpr const char* kBulletJobName = "BulletJob";
constexpr const char* kSubdivideName = "ParallelFor Subdivide";
constexpr const char* kSyncName = "ParallelFor sync";
// Light-job kind that finishes as "finished" so that a wait on it ends.
constexpr uint32_t kSyncKind = 3;
// Placement of a sync job the caller blocks on: it wakes the waiters when it runs.
constexpr uint32_t kWakeWaitersPlacement = 2;

// Items kept on the caller's stack up to K, a heap block beyond.
template <typename T, size_t K>
class CallArray {
 public:
  explicit CallArray(size_t count) {
    if (count > K) heap_ = std::make_unique<T[]>(count);
    items_ = heap_ ? heap_.get() : inline_.data();
  }
  T& operator[](size_t index) { return items_[index]; }

 private:
  std::array<T, K> inline_;
  std::unique_ptr<T[]> heap_;
  T* items_ = nullptr;
};

class MyBulletJob final : public Job {
 public:
  void Prepare(const btIParallelForBody* loop) {
    Init(kBulletJobName, kJobKeepAfterRun, 0);
    body = loop;
  }
  void Execute(uint32_t) override { body->forLoop(begin, end); }

  int32_t begin = 0;
  int32_t end = 0;
  const btIParallelForBody* body = nullptr;
};

// One slot per worker, and one more shared by threads that are no worker (a caller that helps
// while it waits), which add atomically since several may help at once.
class PartialSums {
 public:
  explicit PartialSums(uint32_t workers) : workers_(workers), slots_(workers + 1) {
    for (uint32_t i = 0; i <= workers; ++i) slots_[i] = 0.0f;
  }
  void Add(float value) {
    const int32_t worker = JobScheduler::GetCurrentWorkerIndex();
    if (worker >= 0 && static_cast<uint32_t>(worker) < workers_) {
      // A worker runs one job at a time: its slot has no other writer.
      slots_[static_cast<uint32_t>(worker)] += value;
      return;
    }
    std::atomic_ref<float>(slots_[workers_]).fetch_add(value, std::memory_order_relaxed);
  }
  float Total() {
    float total = 0.0f;
    for (uint32_t i = 0; i <= workers_; ++i) total += slots_[i];
    return total;
  }

 private:
  uint32_t workers_;
  CallArray<float, kInlineWorkerSlots + 1> slots_;
};

class MyBulletSumJob final : public Job {
 public:
  void Prepare(const btIParallelSumBody* loop, PartialSums* partial) {
    Init(kBulletJobName, kJobKeepAfterRun, 0);
    body = loop;
    sums = partial;
  }
  void Execute(uint32_t) override { sums->Add(body->sumLoop(begin, end)); }

  int32_t begin = 0;
  int32_t end = 0;
  const btIParallelSumBody* body = nullptr;
  PartialSums* sums = nullptr;
};

template <typename T>
struct SubdivideRecord : JobCore {
  JobCore* sync = nullptr;
  T* first = nullptr;
  int32_t count = 0;
};

// Makes each job a prerequisite of the sync job and submits them as one list.
template <typename T>
void SubmitWithSync(T* jobs, int32_t count, JobCore* sync) {
  if (count <= 0) return;
  LocalArray<JobCore*, kInlineBulletJobs> list;
  for (int32_t i = 0; i < count; ++i) {
    JobScheduler::AddDependency(&jobs[i], sync);
    list.Push(&jobs[i]);
  }
  JobScheduler::Get()->Submit(list.Data(), list.Count());
}

template <typename T>
void RunSubdivide(JobCore* core, uint32_t) {
  auto* record = static_cast<SubdivideRecord<T>*>(core);
  // Copied first: once re-armed the record may run again on another worker.
  JobCore* sync = record->sync;
  T* first = record->first;
  int32_t count = record->count;
  // A capacity of 1 would hand out nothing and re-arm forever.
  const auto half =
      std::max<int32_t>(1, static_cast<int32_t>(JobScheduler::GetThreadCapacity() / 2));
  if (count > half) {
    const int32_t rest = count - half;
    record->count = rest;
    record->state.store(kJobStateIdle, std::memory_order_release);
    sync->state.fetch_add(1, std::memory_order_acq_rel);
    JobCore* again = record;
    JobScheduler::Get()->Submit(&again, 1);
    first += rest;
    count = half;
  }
  SubmitWithSync(first, count, sync);
  // The record's own share of the sync job goes last: the jobs above already count.
  JobScheduler::ReleaseDependants(&sync, 1);
}

// Hands the used jobs to the workers, directly or through one subdivide job per worker (the
// records are the caller's: they must outlive the wait), and arms the sync job.
template <typename T, size_t K>
void Dispatch(CallArray<T, K>& jobs, const ParallelForPlan& plan,
              CallArray<SubdivideRecord<T>, kInlineWorkerSlots>& records, JobCallback& sync) {
  JobScheduler* scheduler = JobScheduler::Get();
  if (plan.subdivide == 0) {
    if (plan.used > 0) SubmitWithSync(&jobs[0], plan.used, &sync);
  } else {
    LocalArray<JobCore*, kInlineWorkerSlots> list;
    for (uint32_t j = 0; j < plan.subdivide; ++j) {
      SubdivideRecord<T>& record = records[j];
      record.Init(kSubdivideName, kJobFlagNotReusable, kJobStateIdle, RunSubdivide<T>);
      const int64_t from = int64_t{plan.chunk} * j;
      const int64_t to = std::min<int64_t>(plan.used, from + plan.chunk);
      record.sync = &sync;
      record.count = to > from ? static_cast<int32_t>(to - from) : 0;
      record.first = record.count > 0 ? &jobs[static_cast<size_t>(from)] : nullptr;
      list.Push(&record);
    }
    sync.state.fetch_add(static_cast<int32_t>(plan.subdivide), std::memory_order_acq_rel);
    scheduler->Submit(list.Data(), list.Count());
  }
  JobCore* armed = &sync;
  scheduler->Submit(&armed, 1);
}

template <typename T, size_t K, typename Prepare>
void AssignRanges(CallArray<T, K>& jobs, const ParallelForPlan& plan, int32_t begin, int32_t end,
                  Prepare prepare) {
  for (int32_t i = 0; i < plan.prepared; ++i) prepare(jobs[static_cast<size_t>(i)]);
  int32_t i = 0;
  while (begin < end) {
    T& job = jobs[static_cast<size_t>(i++)];
    job.begin = begin;
    begin += std::min(plan.grain, end - begin);
    job.end = begin;
  }
}

}  // namespace

ParallelForPlan PlanParallelFor(int32_t begin, int32_t end, int32_t grain, uint32_t workers) {
  ParallelForPlan plan;
  // A grain below 1 would divide by zero or never advance.
  plan.grain = std::max(grain, 1);
  const int64_t span = int64_t{end} - begin;
  plan.prepared = static_cast<int32_t>(std::max<int64_t>(0, span / plan.grain + 1));
  plan.used = span > 0 ? static_cast<int32_t>((span + plan.grain - 1) / plan.grain) : 0;
  if (workers > 0 && plan.used >= kSubdivideJobsPerWorker * static_cast<int64_t>(workers)) {
    plan.subdivide = workers;
    plan.chunk = static_cast<int32_t>((int64_t{plan.used} + workers - 1) / workers);
  }
  return plan;
}

MyTaskScheduler::MyTaskScheduler() : btITaskScheduler("Bullet scheduler") {}

int MyTaskScheduler::getNumThreads() const {
  return static_cast<int>(JobScheduler::GetWorkerCount());
}

void MyTaskScheduler::parallelFor(int begin, int end, int grain, const btIParallelForBody& body) {
  JobScheduler* scheduler = JobScheduler::Get();
  const uint32_t workers = JobScheduler::GetWorkerCount();
  const ParallelForPlan plan = PlanParallelFor(begin, end, grain, workers);
  if (scheduler == nullptr || workers == 0) {
    // No workers: the ranges run here, in order.
    for (int32_t at = begin; at < end; at += std::min(plan.grain, end - at)) {
      body.forLoop(at, at + std::min(plan.grain, end - at));
    }
    return;
  }
  CallArray<MyBulletJob, kInlineBulletJobs> jobs(static_cast<size_t>(plan.prepared));
  AssignRanges(jobs, plan, begin, end, [&](MyBulletJob& job) { job.Prepare(&body); });
  const bool on_worker = JobScheduler::IsWorkerThread();
  JobCallback sync;
  sync.Init(kSyncName, kSyncKind, on_worker ? 0 : kWakeWaitersPlacement);
  CallArray<SubdivideRecord<MyBulletJob>, kInlineWorkerSlots> records(plan.subdivide);
  Dispatch(jobs, plan, records, sync);
  if (on_worker) {
    scheduler->WaitAndHelp(&sync);
  } else {
    scheduler->Wait(&sync);
  }
}

btScalar MyTaskScheduler::parallelSum(int begin, int end, int grain,
                                      const btIParallelSumBody& body) {
  JobScheduler* scheduler = JobScheduler::Get();
  const uint32_t workers = JobScheduler::GetWorkerCount();
  const ParallelForPlan plan = PlanParallelFor(begin, end, grain, workers);
  if (scheduler == nullptr || workers == 0) {
    btScalar total = 0;
    for (int32_t at = begin; at < end; at += std::min(plan.grain, end - at)) {
      total += body.sumLoop(at, at + std::min(plan.grain, end - at));
    }
    return total;
  }
  PartialSums sums(workers);
  CallArray<MyBulletSumJob, kInlineBulletJobs> jobs(static_cast<size_t>(plan.prepared));
  AssignRanges(jobs, plan, begin, end, [&](MyBulletSumJob& job) { job.Prepare(&body, &sums); });
  JobCallback sync;
  sync.Init(kSyncName, kSyncKind, 0);
  CallArray<SubdivideRecord<MyBulletSumJob>, kInlineWorkerSlots> records(plan.subdivide);
  Dispatch(jobs, plan, records, sync);
  scheduler->WaitAndHelp(&sync);
  return sums.Total();
}

MyTaskScheduler& GetMyTaskScheduler() {
  static MyTaskScheduler scheduler;
  return scheduler;
}

void InstallPhysicsTaskScheduler() {
  static std::once_flag installed;
  std::call_once(installed, [] { btSetTaskScheduler(&GetMyTaskScheduler()); });
}

}  // namespace tsr
