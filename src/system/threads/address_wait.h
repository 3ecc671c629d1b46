#pragma once
// Address-keyed wait and wake: a thread sleeps until someone wakes the
// address of a 32-bit value it watches. Waiters hang in one of a fixed set of
// buckets chosen by address; each bucket's lock makes the waiter's last look
// at the value and its registration one step, so a wake that follows a change
// of the value cannot be missed.

#include <cstdint>

#include "system/threads/critical_section.h"
#include "system/threads/thread.h"

namespace tsr {

inline constexpr uint32_t kAddressWaitBucketCount = 37;

// Results of WaitOnAddress.
enum AddressWaitResult : int32_t {
  kAddressValueChanged = 0,  // the value differed from the expected one at once
  kAddressWoken = 1,
  kAddressWaitTimedOut = 3,
};

// A deadline that never passes.
inline constexpr uint64_t kNoAddressDeadline = ~uint64_t{0};
// Counts and masks that take every waiter.
inline constexpr uint32_t kWakeAllWaiters = 0x7FFFFFFF;
inline constexpr uint32_t kAnyWaitMask = 0xFFFFFFFF;

// One per thread, in at most one bucket list at a time: while it waits.
struct AddressWaiter {
  AddressWaiter() { event.Create(); }

  AddressWaiter* next = nullptr;
  const void* address = nullptr;
  uint32_t mask = kAnyWaitMask;
  ThreadEvent event;  // automatic reset: one wake, one return
};

struct AddressWaitBucket {
  CriticalSection lock;
  AddressWaiter* head = nullptr;  // newest waiter first
};

// The bucket of `address`: index (address / 4) mod kAddressWaitBucketCount.
// The table is built on first use and lives until the process ends.
AddressWaitBucket& GetAddressWaitBucket(const void* address);

// Sleeps while the 32-bit value at `address` equals `expected`, until a wake
// whose mask shares a bit with `mask` or until `deadline` (GetPerfTicks
// counts; kNoAddressDeadline for none). The value is only compared on entry:
// a wake may come without a change, so callers look at the value again.
AddressWaitResult WaitOnAddress(const void* address, uint32_t expected, uint32_t mask,
                                uint64_t deadline);

// Wakes up to `count` waiters on `address` whose mask shares a bit with
// `mask`, newest first; returns how many were woken.
uint32_t WakeByAddress(const void* address, uint32_t count, uint32_t mask);

}  // namespace tsr
