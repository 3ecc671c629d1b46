/*
 * Prepares jobs, builds their dependant lists and finishes them. Init picks an entry by the job's
 * kind. When the job runs, that entry does the work if there is any, takes the dependant list out
 * of the job, resets or deletes the job, and only then releases the dependants through
 * JobScheduler. Both halves share the flags word: its low 28 bits count the dependants, its high
 * bits hold kind and placement.
 */
#include "system/jobs/job.h"

#include <bit>
#include <cstring>

#include "system/jobs/job_scheduler.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

constexpr uint32_t kFirstArrayCapacity = 4;

// Arrays of 640 bytes or less come from the GlobalAllocator.
bool IsSmallBlock(uint64_t bytes) {
  return bytes <= ISmallBlockAllocator::kMaxBlockSize;
}

// With 8-byte pointers a capacity of 64 takes 512 bytes, a small block, while 128 takes 1024 bytes
// and goes to MemAlloc.
JobCore** AllocDependantArray(uint32_t capacity) {
  const uint64_t bytes = uint64_t{capacity} * sizeof(JobCore*);
  void* block =
      IsSmallBlock(bytes) ? GlobalAllocator->Alloc(static_cast<uint32_t>(bytes)) : MemAlloc(bytes);
  return static_cast<JobCore**>(block);
}

// `capacity` must be the one the array was allocated with, as it alone decides which heap gets the
// block back.
void FreeDependantArray(JobCore** array, uint32_t capacity) {
  if (IsSmallBlock(uint64_t{capacity} * sizeof(JobCore*))) {
    GlobalAllocator->Free(array);
  } else {
    MemFree(array);
  }
}

// The capacity of the array that holds `count` (2 or more) entries.
uint32_t DependantArrayCapacity(uint32_t count) {
  // Must agree with the growth in Add: counts 2 to 4 give 4, 5 to 8 give 8, 9 gives 16.
  return count <= kFirstArrayCapacity ? kFirstArrayCapacity : std::bit_ceil(count);
}

// The list and count a finished job hands on; the job's own are cleared.
struct TakenDependants {
  JobDependants list;
  uint32_t count;
};

TakenDependants TakeDependants(JobCore* job) {
  TakenDependants taken;
  // The old word yields the count; the kind and placement bits stay for the next run.
  taken.count = job->flags.fetch_and(~kJobDependantCountMask, std::memory_order_acq_rel) &
                kJobDependantCountMask;
  taken.list = job->dependants;
  job->dependants.single = nullptr;
  return taken;
}

// The list leaves the job before the new state is visible: a waiter that sees the job finished may
// reuse or destroy it at once, so nothing touches the job after the exchange.
void FinishWithState(JobCore* job, int32_t state) {
  const TakenDependants taken = TakeDependants(job);
  job->state.exchange(state, std::memory_order_acq_rel);
  ReleaseJobDependants(taken.list, taken.count);
}

// The cast moves the pointer, since JobCore is the second base of Job and does not sit at its
// start.
Job* AsJob(JobCore* job) {
  return static_cast<Job*>(job);
}

uint32_t PlacementFlags(uint32_t placement) {
  return (placement & 7) << kJobPlacementShift;
}

uint32_t KindFlags(uint32_t kind) {
  return kind <= kJobKeepAfterRun ? kJobFlagNotReusable : 0;
}

// A reusable job starts out finished, so a wait before its first submission returns at once.
int32_t InitialState(uint32_t kind) {
  return kind == kJobReusable ? kJobStateFinished : kJobStateIdle;
}

}  // namespace

void JobDependants::Add(JobCore* job, JobCore* dependant) {
  JobDependants& list = job->dependants;
  const uint32_t count = job->flags.load(std::memory_order_acquire) & kJobDependantCountMask;
  if (count == kJobDependantCountMask) return;  // the count has no room for more
  if (count == 0) {
    list.single = dependant;
  } else if (count == 1) {
    JobCore** array = AllocDependantArray(kFirstArrayCapacity);
    // `single` and `array` share storage, so the first entry is saved before the pointer replaces
    // it.
    array[0] = list.single;
    array[1] = dependant;
    list.array = array;
  } else {
    // From 4 up, a power of two means a full array: the fifth entry moves 4 entries to an array of
    // 8, the ninth moves 8 to 16.
    if (count >= kFirstArrayCapacity && std::has_single_bit(count)) {
      JobCore** grown = AllocDependantArray(count * 2);
      std::memcpy(grown, list.array, count * sizeof(JobCore*));
      FreeDependantArray(list.array, count);
      list.array = grown;
    }
    list.array[count] = dependant;
  }
  job->flags.fetch_add(1, std::memory_order_acq_rel);
}

void ReleaseJobDependants(JobDependants list, uint32_t count) {
  if (count == 0) return;
  JobScheduler::ReleaseDependants(list.Entries(count), count);
  if (count >= 2) FreeDependantArray(list.array, DependantArrayCapacity(count));
}

// The flag word overwrites the dependant count as well, so dependants are added after Init.
void JobCore::Init(const char* name, uint32_t flag_word, int32_t state_word, Entry entry_function) {
  entry = entry_function;
  flags.store(flag_word, std::memory_order_release);
  state.exchange(state_word, std::memory_order_acq_rel);
}

void JobCore::RunAndFinish(JobCore* job, uint32_t argument) {
  AsJob(job)->Execute(argument);
  Finish(job, argument);
}

void JobCore::RunAndFinishReusable(JobCore* job, uint32_t argument) {
  AsJob(job)->Execute(argument);
  FinishReusable(job, argument);
}

void JobCore::RunDeleteAndFinish(JobCore* job, uint32_t argument) {
  AsJob(job)->Execute(argument);
  const TakenDependants taken = TakeDependants(job);
  // The dependants start only after the destructor has run; the list survives in `taken`.
  delete AsJob(job);
  ReleaseJobDependants(taken.list, taken.count);
}

void JobCore::Finish(JobCore* job, uint32_t argument) {
  FinishWithState(job, kJobStateIdle);
}

void JobCore::FinishReusable(JobCore* job, uint32_t argument) {
  FinishWithState(job, kJobStateFinished);
}

void JobCore::FreeAndFinish(JobCore* job, uint32_t argument) {
  const TakenDependants taken = TakeDependants(job);
  delete static_cast<JobCallback*>(job);
  ReleaseJobDependants(taken.list, taken.count);
}

void Job::Init(const char* name, uint32_t kind, uint32_t placement) {
  static constexpr Entry kEntries[] = {RunDeleteAndFinish, RunAndFinish, RunAndFinishReusable};
  JobCore::Init(name, PlacementFlags(placement) | KindFlags(kind), InitialState(kind),
                kEntries[kind < kJobReusable ? kind : kJobReusable]);
}

void* Job::operator new(size_t size) {
  return IsSmallBlock(size) ? GlobalAllocator->Alloc(static_cast<uint32_t>(size)) : MemAlloc(size);
}

// The virtual destructor passes the size of the class really deleted, the same that operator new
// saw, so both choose the same heap.
void Job::operator delete(void* block, size_t size) {
  if (IsSmallBlock(size)) {
    GlobalAllocator->Free(block);
  } else {
    MemFree(block);
  }
}

void JobCallback::Init(const char* name, uint32_t kind, uint32_t placement) {
  static constexpr Entry kEntries[] = {FreeAndFinish, Finish, FinishReusable};
  const uint32_t placement_flags =
      PlacementFlags(placement) & (kJobFlagMainThread | kJobFlagWakeWaiters);
  // For placement 3 and kind 0 the flags are 0x80000000 | 0x60000000 | 0x10000000 = 0xF0000000.
  JobCore::Init(name, kJobFlagRunAtOnce | placement_flags | KindFlags(kind), InitialState(kind),
                kEntries[kind < kJobReusable ? kind : kJobReusable]);
}

void* JobCallback::operator new(size_t size) {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void JobCallback::operator delete(void* block) {
  GlobalAllocator->Free(block);
}

}  // namespace tsr
