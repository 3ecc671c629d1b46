#pragma once
// System time as 100-nanosecond intervals since 1601-01-01 UTC, and its
// conversions to calendar fields, Unix seconds and a packed 32-bit date.

#include <cstdint>

namespace tsr {

struct DateTime {
  uint16_t year = 0;
  uint8_t month = 0;  // 1-12
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t millisecond = 0;
};

// The current UTC system time.
void GetSystemFileTime(uint64_t* file_time);

// UTC and local calendar fields of a system time. When the conversion fails
// every field is left 0.
void FileTimeToDateTime(uint64_t file_time, DateTime* out);
void FileTimeToLocalDateTime(uint64_t file_time, DateTime* out);

// Seconds since 1970-01-01 UTC; 0 for earlier times.
uint64_t FileTimeToUnixSeconds(uint64_t file_time);

// (a - b) in milliseconds, as an unsigned 32-bit count; callers pass a >= b.
uint32_t FileTimeDiffMs(uint64_t a, uint64_t b);

// Bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day, 22-25 month and 26-31
// (year - 2000) mod 64; milliseconds are dropped.
void PackDateTime32(const DateTime& date_time, uint32_t* packed);

}  // namespace tsr
