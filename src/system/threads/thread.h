#pragma once
// Engine threads and the objects they wait on. A CThread's work is its
// virtual Run; starting it creates a reference-counted start record that
// carries the name and priority level into the new thread and tells the
// owner, through its running flag, whether Run is still going.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/threads/sync.h"
#include "platform/threads/thread.h"
#include "system/core/ref_count.h"
#include "system/strings/dyn_string.h"
#include "system/threads/main_thread.h"

namespace tsr {

// How a thread is started. The system's own threads use the defaults.
struct ThreadStartSettings {
  uint32_t stack_size = 0;      // bytes; 0 for the platform's default stack
  uint32_t priority_level = 2;  // 0 lowest, 1 below normal, 2 normal, 3 above, 4+ highest
};

class CThread {
 public:
  // The start record shared by the owner and the running thread. Records
  // come from the GlobalAllocator.
  class Params : public RefCountObject {
   public:
    Params() = default;

    // The thread's work.
    virtual void Run() = 0;

    const DynStringBase& name() const { return name_; }
    uint32_t priority_level() const { return priority_level_; }
    // True from creation until the thread's Run has returned.
    bool IsRunning() const { return running_.load(std::memory_order_acquire) != 0; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

   private:
    friend class CThread;
    friend void ThreadStartRoutine(Params* record);

    DynStringBase name_;
    uint32_t priority_level_ = 0;
    std::atomic<uint8_t> running_{1};
  };

  // The record CThread::Start makes: its Run is the owner's Run.
  class ParamsRun final : public Params {
   public:
    explicit ParamsRun(CThread* owner) : owner_(owner) {}
    void Run() override { owner_->Run(); }

   private:
    CThread* owner_;
  };

  CThread() = default;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  // Lets a still running thread go without waiting. An owner joins its
  // thread first: the thread calls this object's Run.
  virtual ~CThread();

  // The thread's work; nothing in the base.
  virtual void Run() {}

  // Starts Run on a new thread with a new start record. A null name is the
  // empty name. False when the thread could not be created; the object then
  // stays idle and no record is left behind.
  bool Start(const char* name, const ThreadStartSettings& settings);
  // Starts `record`'s Run on a new thread. On success the record replaces
  // the one held before; on failure it is deleted unless someone else holds
  // it. A thread still held from an earlier start is let go (not joined).
  bool StartWithParams(Params* record, const char* name, const ThreadStartSettings& settings);
  // Waits without limit for a started thread to end, then clears the id and
  // releases the start record.
  void Join();

  // The current start record; null before the first start and after Join.
  Params* params() const { return params_.Get(); }
  // True while a started thread has not yet returned from Run.
  bool IsRunning() const { return params_ && params_->IsRunning(); }
  // The thread's id; 0 when no thread was started.
  uint32_t id() const { return id_; }

 private:
  RefPtr<Params> params_;
  platform::NativeThread handle_;
  uint32_t id_ = 0;
};

// The entry of every engine thread: names the thread, sets its priority,
// runs the record, clears its running flag and drops the thread's reference.
void ThreadStartRoutine(CThread::Params* record);

// Names the calling thread; Linux keeps the first 15 bytes.
void SetCurrentThreadName(const char* name);

// Something a thread can wait on: an event or a semaphore. A handle owns its
// object and closes it when it goes; it can be moved, not copied.
class WaitHandle {
 public:
  WaitHandle() = default;
  WaitHandle(WaitHandle&&) noexcept = default;
  WaitHandle& operator=(WaitHandle&&) noexcept = default;

  bool IsValid() const { return object_ != nullptr; }

 protected:
  ~WaitHandle() = default;

  std::unique_ptr<platform::Waitable> object_;

 private:
  friend void CloseKernelHandle(WaitHandle& handle);
  friend bool WaitForHandleTimeout(const WaitHandle& handle, uint32_t milliseconds);
};

class ThreadEvent : public WaitHandle {
 public:
  // An automatic-reset event, not signalled. A held event is closed first.
  bool Create() { return CreateEx(false, false); }
  bool CreateEx(bool manual_reset, bool initially_signalled);
  // False when no event is held.
  bool Set();
  bool Reset();

 private:
  platform::Event* event() const { return static_cast<platform::Event*>(object_.get()); }
};

class ThreadSemaphore : public WaitHandle {
 public:
  static constexpr uint32_t kMaxCount = platform::Semaphore::kMaxCount;

  // A semaphore with maximum count kMaxCount. A held semaphore is closed first.
  bool Create(uint32_t initial_count);
  // Raises the count; nothing for 0. A release past the maximum or on a
  // closed semaphore is ignored.
  void Release(uint32_t count);

 private:
  platform::Semaphore* semaphore() const {
    return static_cast<platform::Semaphore*>(object_.get());
  }
};

// Closes the handle's object, if any; the handle is empty afterwards.
void CloseKernelHandle(WaitHandle& handle);

// Waits are true only when the object was signalled: false for a time-out
// and for an empty handle. Each true result consumes an automatic-reset
// event's signal or one semaphore count.
bool IsHandleSignalled(const WaitHandle& handle);  // looks without waiting
bool WaitForHandleTimeout(const WaitHandle& handle, uint32_t milliseconds);
bool WaitForHandle(const WaitHandle& handle);  // no time limit

class ThreadId {
 public:
  // Stores the calling thread's id.
  void GetCurrent();
  bool Equals(const ThreadId& other) const { return value_ == other.value_; }
  uint32_t value() const { return value_; }

 private:
  uint32_t value_ = 0;
};

void SleepMs(uint32_t milliseconds);

}  // namespace tsr
