#pragma once
// Jobs of the job scheduler: the record every job has (entry, state word,
// flags word, dependant list), jobs with work of their own, light jobs that
// only finish (join points), and the finishers that reset a job's state and
// release the jobs waiting for it.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tsr {

// State word, by its top three bits.
inline constexpr int32_t kJobStateIdle = 0;
// Idle and finished, for reusable jobs: the only value that ends a wait.
inline constexpr int32_t kJobStateFinished = static_cast<int32_t>(0x80000000u);
// Plus the number of unfinished prerequisites; exactly this value is ready.
inline constexpr int32_t kJobStateWaiting = 0x20000000;
inline constexpr int32_t kJobStateSubmitted = 0x40000000;
// Or'ed with the index of the worker that runs the job.
inline constexpr int32_t kJobStateRunning = 0x60000000;
// Running on a thread that is not a worker.
inline constexpr int32_t kJobStateRunningInline = 0x7FFFFFFF;
inline constexpr uint32_t kJobStateLowMask = 0x1FFFFFFF;
inline constexpr uint32_t kJobStateTopShift = 29;

// Flags word.
inline constexpr uint32_t kJobDependantCountMask = 0x0FFFFFFF;
inline constexpr uint32_t kJobFlagNotReusable = 0x10000000;  // kinds 0 and 1
// Runs only from the main-thread queue, or inline on a thread allowed to.
inline constexpr uint32_t kJobFlagMainThread = 0x20000000;
// Wakes the threads waiting on the state word's address once the job has
// run; a job that is waited for with JobScheduler::Wait carries it.
inline constexpr uint32_t kJobFlagWakeWaiters = 0x40000000;
// May run at once on the submitting thread instead of being queued.
inline constexpr uint32_t kJobFlagRunAtOnce = 0x80000000;
// Placement bits 0-2 of Init land in flag bits 29-31.
inline constexpr uint32_t kJobPlacementShift = 29;

// What happens to a job after it has run; fixed at preparation.
enum JobKind : uint32_t {
  kJobDeleteAfterRun = 0,
  kJobKeepAfterRun = 1,  // the state returns to idle
  kJobReusable = 2,      // the state becomes kJobStateFinished; 3 and above finish the same way
};

inline bool IsJobStateFinished(int32_t state) {
  return static_cast<uint32_t>(state) >> kJobStateTopShift == 4;
}

struct JobCore;

// The jobs whose prerequisite a job is. The count is the low 28 bits of the
// owner's flags: one entry is kept in place, more go to an array of 4, 8,
// 16 ... entries, from the GlobalAllocator up to 640 bytes, the engine heap
// beyond.
struct JobDependants {
  // Appends `dependant` to `job`'s list. Lists are built before the job is
  // submitted: a running job may take its list at any moment.
  static void Add(JobCore* job, JobCore* dependant);

  // The entries of a list of `count` entries.
  JobCore* const* Entries(uint32_t count) const { return count == 1 ? &single : array; }

  union {
    JobCore* single = nullptr;
    JobCore** array;
  };
};

// Releases the entries of a list taken from a finished job and frees its array.
void ReleaseJobDependants(JobDependants list, uint32_t count);

struct JobCore {
  // Runs and finishes the job; the argument is the index of the worker that
  // runs it, or the inline context's flags off the workers.
  using Entry = void (*)(JobCore* job, uint32_t argument);

  // Stores the three unchanged.
  void Init(const char* name, uint32_t flag_word, int32_t state_word, Entry entry_function);

  // Entries of jobs with work (Job): run the work, take and clear the
  // dependant list, reset the state (or delete the job), release the list.
  static void RunAndFinish(JobCore* job, uint32_t argument);
  static void RunAndFinishReusable(JobCore* job, uint32_t argument);
  static void RunDeleteAndFinish(JobCore* job, uint32_t argument);
  // The same for light jobs (JobCallback), which have no work.
  static void Finish(JobCore* job, uint32_t argument);
  static void FinishReusable(JobCore* job, uint32_t argument);
  static void FreeAndFinish(JobCore* job, uint32_t argument);

  Entry entry = nullptr;
  std::atomic<int32_t> state{kJobStateIdle};
  std::atomic<uint32_t> flags{0};
  JobDependants dependants;
};

// The polymorphic root of jobs with work.
class JobCommon {
 public:
  virtual ~JobCommon() = default;
};

// A job with work of its own. Jobs come from the GlobalAllocator (the engine
// heap when larger than its blocks).
class Job : public JobCommon, public JobCore {
 public:
  // Kind as JobKind; placement bits 0-7 become flag bits 29-31.
  void Init(const char* name, uint32_t kind, uint32_t placement);

  // The work; `argument` as for JobCore::Entry.
  virtual void Execute(uint32_t argument) = 0;

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
};

// A light job: no work, only finishing, so a join point that releases its
// dependants. Always runs at once where it is submitted when it can.
struct JobCallback : JobCore {
  // As Job::Init; bit 31 is always set, bits 29 and 30 come from `placement`.
  void Init(const char* name, uint32_t kind, uint32_t placement);

  // Light jobs come from the GlobalAllocator; kind 0 goes back there.
  static void* operator new(size_t size);
  static void operator delete(void* block);
};

}  // namespace tsr
