#pragma once
// The system's clocks as the engine sees them: wall time as 100-nanosecond
// intervals since 1601-01-01 UTC ("file time"), a monotonic performance
// counter with its frequency, calendar conversion and sleeping.

#include <cstdint>

namespace tsr::platform {

// Broken-down calendar time; the day of the week is not kept.
struct CalendarTime {
  int32_t year = 0;
  int32_t month = 0;  // 1-12
  int32_t day = 0;    // 1-31
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
};

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
inline constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
inline constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;

// The current UTC time as a file time.
uint64_t GetSystemTimeAsFileTime();

// The performance counter, in counts of PerformanceFrequency(). Returns false
// (and leaves `count` alone) when the counter cannot be read.
bool QueryPerformanceCounter(int64_t* count);

// Counts per second of the performance counter; false when it is unavailable.
bool QueryPerformanceFrequency(int64_t* frequency);

// Shifts a UTC file time by the local zone's offset at that instant. False for
// times the calendar functions cannot represent.
bool FileTimeToLocalFileTime(uint64_t file_time, uint64_t* local_file_time);

// Splits a file time into calendar fields without any zone shift. False for
// times at or above 2^63 (outside the file-time range) and leaves `out` alone.
bool FileTimeToCalendarTime(uint64_t file_time, CalendarTime* out);

// Suspends the calling thread for at least `milliseconds`; 0 only yields.
void Sleep(uint32_t milliseconds);

}  // namespace tsr::platform
