/*
 * Runs a reference-counted start record on a new thread and wraps the platform's events and
 * semaphores. StartWithParams passes the record through NativeEntry to ThreadStartRoutine; owner
 * and thread each hold a reference, so the record lasts until both have let go. The wait functions
 * all end in WaitForHandleTimeout, which is where an empty handle is turned into false.
 */
#include "system/threads/thread.h"

#include <algorithm>
#include <new>

#include "platform/threads/clock.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

platform::ThreadPriority PriorityForLevel(uint32_t level) {
  // Levels above 4 are clamped before the shift that puts normal at 0: level 0 gives -2, level 2
  // gives 0 and level 7 gives 4 - 2 = 2.
  const int32_t step = static_cast<int32_t>(std::min<uint32_t>(level, 4)) - 2;
  return static_cast<platform::ThreadPriority>(step);
}

void NativeEntry(void* record) {
  ThreadStartRoutine(static_cast<CThread::Params*>(record));
}

}  // namespace

void* CThread::Params::operator new(size_t size) {
  static_assert(sizeof(ParamsRun) <= ISmallBlockAllocator::kMaxBlockSize);
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void CThread::Params::operator delete(void* block) {
  GlobalAllocator->Free(block);
}

CThread::~CThread() {
  id_ = 0;
}

bool CThread::Start(const char* name, const ThreadStartSettings& settings) {
  return StartWithParams(new ParamsRun(this), name, settings);
}

bool CThread::StartWithParams(Params* record, const char* name,
                              const ThreadStartSettings& settings) {
  record->priority_level_ = settings.priority_level;
  record->name_ = name != nullptr ? name : "";

  RefPtr<Params> holder(record);  // becomes this object's reference on success
  // Taken before the thread exists, because the thread may finish Run and drop this reference
  // before the start call below has returned.
  AddReference(record);           // the new thread's reference
  if (!handle_.Start(settings.stack_size, &NativeEntry, record)) {
    id_ = 0;
    // No thread will run to drop its reference, so it is dropped here; the holder drops the other
    // one on return.
    ReleaseReference(record);
    return false;
  }
  id_ = handle_.id();
  params_ = std::move(holder);
  return true;
}

void CThread::Join() {
  handle_.Join();
  id_ = 0;
  params_.Release();
}

void ThreadStartRoutine(CThread::Params* record) {
  SetCurrentThreadName(record->name_.c_str());
  platform::SetCurrentThreadPriority(PriorityForLevel(record->priority_level_));
  record->Run();
  // Cleared before the reference is dropped, since that may delete the record. The release order
  // lets an owner that sees IsRunning turn false also see what Run wrote.
  record->running_.exchange(0, std::memory_order_acq_rel);
  ReleaseReference(record);
}

void SetCurrentThreadName(const char* name) {
  platform::SetCurrentThreadName(name);
}

bool ThreadEvent::CreateEx(bool manual_reset, bool initially_signalled) {
  object_ = std::make_unique<platform::Event>(manual_reset, initially_signalled);
  return true;
}

bool ThreadEvent::Set() {
  if (!IsValid()) return false;
  event()->Set();
  return true;
}

bool ThreadEvent::Reset() {
  if (!IsValid()) return false;
  event()->Reset();
  return true;
}

bool ThreadSemaphore::Create(uint32_t initial_count) {
  object_ = std::make_unique<platform::Semaphore>(initial_count);
  return true;
}

void ThreadSemaphore::Release(uint32_t count) {
  if (count == 0 || !IsValid()) return;
  semaphore()->Release(count);
}

void CloseKernelHandle(WaitHandle& handle) {
  handle.object_.reset();
}

bool IsHandleSignalled(const WaitHandle& handle) {
  return WaitForHandleTimeout(handle, 0);
}

bool WaitForHandleTimeout(const WaitHandle& handle, uint32_t milliseconds) {
  return handle.object_ != nullptr && handle.object_->Wait(milliseconds);
}

bool WaitForHandle(const WaitHandle& handle) {
  return WaitForHandleTimeout(handle, platform::kWaitForever);
}

void ThreadId::GetCurrent() {
  value_ = platform::CurrentThreadId();
}

void SleepMs(uint32_t milliseconds) {
  platform::Sleep(milliseconds);
}

}  // namespace tsr
