/*
 * Converts between the system clocks and file times, and puts a thread to sleep. Wall time is read
 * as seconds since 1970 and moved to the 1601 epoch; the two conversions go the other way through
 * SplitFileTime, then hand whole seconds to the C library and treat the sub-second ticks
 * themselves. The performance counter is separate and counts monotonic nanoseconds.
 */
#include "platform/threads/clock.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

#include <mutex>

namespace tsr::platform {
namespace {

constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601 to 1970
constexpr int64_t kNanosPerSecond = 1000000000;
// File times below this limit fit in an int64_t, which the signed arithmetic in the conversions
// relies on.
constexpr uint64_t kFileTimeLimit = 0x8000000000000000ull;

// Seconds since 1970 (floored) and the 100 ns remainder of a file time.
void SplitFileTime(uint64_t file_time, time_t* unix_seconds, int64_t* remainder) {
  // Dividing before the epoch is subtracted keeps the remainder non-negative for times before
  // 1970: one tick before that epoch gives -1 seconds and 9999999 ticks.
  const int64_t seconds_since_1601 = static_cast<int64_t>(file_time / kFileTimeTicksPerSecond);
  *unix_seconds = static_cast<time_t>(seconds_since_1601 - kUnixEpochSeconds);
  *remainder = static_cast<int64_t>(file_time % kFileTimeTicksPerSecond);
}

// localtime_r need not read TZ itself; read it once so the zone is known.
void EnsureZoneLoaded() {
  static std::once_flag once;
  std::call_once(once, [] { tzset(); });
}

}  // namespace

uint64_t GetSystemTimeAsFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t seconds = static_cast<int64_t>(now.tv_sec) + kUnixEpochSeconds;
  // A clock set before 1601 would otherwise wrap to a huge unsigned value.
  if (seconds < 0) return 0;
  return static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond +
         static_cast<uint64_t>(now.tv_nsec / 100);
}

bool QueryPerformanceCounter(int64_t* count) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  *count = static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
  return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  timespec resolution{};
  // Only the success of this call matters; the counter is built in nanoseconds, so its frequency
  // is fixed whatever the resolution.
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return false;
  *frequency = kNanosPerSecond;
  return true;
}

bool FileTimeToLocalFileTime(uint64_t file_time, uint64_t* local_file_time) {
  if (file_time >= kFileTimeLimit) return false;
  EnsureZoneLoaded();
  time_t seconds;
  int64_t remainder;
  SplitFileTime(file_time, &seconds, &remainder);
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return false;
  // The offset is in seconds east of UTC, daylight saving included: one hour east gives 3600 *
  // 10000000 = 36000000000 ticks.
  const int64_t shift =
      static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kFileTimeTicksPerSecond);
  const int64_t shifted = static_cast<int64_t>(file_time) + shift;
  // West of UTC, the first hours of 1601 would land below zero.
  if (shifted < 0) return false;
  *local_file_time = static_cast<uint64_t>(shifted);
  return true;
}

bool FileTimeToCalendarTime(uint64_t file_time, CalendarTime* out) {
  if (file_time >= kFileTimeLimit) return false;
  time_t seconds;
  int64_t remainder;
  SplitFileTime(file_time, &seconds, &remainder);
  tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return false;
  out->year = utc.tm_year + 1900;
  out->month = utc.tm_mon + 1;
  out->day = utc.tm_mday;
  out->hour = utc.tm_hour;
  out->minute = utc.tm_min;
  out->second = utc.tm_sec;
  // A millisecond is 10000 ticks, and the rest is cut off: 9999999 gives 999.
  out->millisecond = static_cast<int32_t>(remainder / 10000);
  return true;
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal cuts nanosleep short; carry on with what is left.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace tsr::platform
