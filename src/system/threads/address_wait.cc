/*
 * Puts threads to sleep on an address and wakes them. A waiting thread links its own record into
 * the address's bucket and blocks on the record's event; a waker walks the same bucket, unlinks
 * matching records and sets their events. The bucket's lock guards the list, and the sleep itself
 * happens outside it.
 */
#include "system/threads/address_wait.h"

#include "platform/threads/clock.h"
#include "platform/threads/sync.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// Each thread's record, made on its first wait and closed when it ends.
thread_local AddressWaiter t_waiter;

uint32_t LoadWatchedValue(const void* address) {
  return __atomic_load_n(static_cast<const uint32_t*>(address), __ATOMIC_SEQ_CST);
}

// Whole milliseconds left until `deadline`, rounded down; 0 once it has
// passed. Never the platform's "no limit" value.
uint32_t MillisecondsUntil(uint64_t deadline) {
  static const int64_t frequency = [] {
    int64_t value = 0;
    return platform::QueryPerformanceFrequency(&value) && value > 0 ? value : 1;
  }();
  const uint64_t now = GetPerfTicks();
  if (deadline <= now) return 0;
  // 128 bits keep the product from overflowing. At 10,000,000 ticks a second, 25,000 ticks left
  // give 2.5, cut to 2.
  const unsigned __int128 milliseconds =
      static_cast<unsigned __int128>(deadline - now) * 1000 / static_cast<uint64_t>(frequency);
  constexpr uint32_t kLongest = platform::kWaitForever - 1;
  return milliseconds > kLongest ? kLongest : static_cast<uint32_t>(milliseconds);
}

// The caller must hold the bucket's lock. A record that is not in the list is left alone.
void Unlink(AddressWaitBucket& bucket, AddressWaiter* waiter) {
  for (AddressWaiter** link = &bucket.head; *link != nullptr; link = &(*link)->next) {
    if (*link == waiter) {
      *link = waiter->next;
      waiter->next = nullptr;
      return;
    }
  }
}

}  // namespace

AddressWaitBucket& GetAddressWaitBucket(const void* address) {
  static AddressWaitBucket buckets[kAddressWaitBucketCount];
  // Neighbouring 32-bit values fall into different buckets, but unrelated addresses can share one,
  // so a waker compares the address too.
  return buckets[(reinterpret_cast<uintptr_t>(address) / 4) % kAddressWaitBucketCount];
}

AddressWaitResult WaitOnAddress(const void* address, uint32_t expected, uint32_t mask,
                                uint64_t deadline) {
  AddressWaitBucket& bucket = GetAddressWaitBucket(address);
  AddressWaiter& waiter = t_waiter;
  waiter.address = address;
  waiter.mask = mask;
  {
    CriticalSectionGuard guard(bucket.lock);
    if (LoadWatchedValue(address) != expected) return kAddressValueChanged;
    waiter.next = bucket.head;
    bucket.head = &waiter;
  }
  if (deadline == kNoAddressDeadline) {
    WaitForHandle(waiter.event);
    return kAddressWoken;
  }
  if (WaitForHandleTimeout(waiter.event, MillisecondsUntil(deadline))) return kAddressWoken;
  // A waker unlinks and signals under this lock, so here the signal is
  // either already given or will never come.
  CriticalSectionGuard guard(bucket.lock);
  // A wake may land between the timeout and the lock; the waker has then already unlinked the
  // record.
  if (IsHandleSignalled(waiter.event)) return kAddressWoken;
  Unlink(bucket, &waiter);
  return kAddressWaitTimedOut;
}

uint32_t WakeByAddress(const void* address, uint32_t count, uint32_t mask) {
  AddressWaitBucket& bucket = GetAddressWaitBucket(address);
  uint32_t woken = 0;
  CriticalSectionGuard guard(bucket.lock);
  AddressWaiter** link = &bucket.head;
  while (woken < count && *link != nullptr) {
    AddressWaiter* waiter = *link;
    if (waiter->address != address || (waiter->mask & mask) == 0) {
      link = &waiter->next;
      continue;
    }
    *link = waiter->next;
    // The record leaves the list before Set, since its thread may return and reuse it at once.
    // link stays put and now leads to the next waiter.
    waiter->next = nullptr;
    waiter->event.Set();
    ++woken;
  }
  return woken;
}

}  // namespace tsr
