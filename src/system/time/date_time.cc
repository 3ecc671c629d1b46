/*
 * Converts file times to calendar fields, Unix seconds, millisecond differences and a packed date.
 * Both calendar conversions zero the output first and copy fields only after the platform calls
 * succeed; the local one shifts the time to local before taking the same path.
 */
#include "system/time/date_time.h"

#include "platform/threads/clock.h"

namespace tsr {
namespace {

void CopyCalendarTime(const platform::CalendarTime& calendar, DateTime* out) {
  out->year = static_cast<uint16_t>(calendar.year);
  out->month = static_cast<uint8_t>(calendar.month);
  out->day = static_cast<uint8_t>(calendar.day);
  out->hour = static_cast<uint8_t>(calendar.hour);
  out->minute = static_cast<uint8_t>(calendar.minute);
  out->second = static_cast<uint8_t>(calendar.second);
  out->millisecond = static_cast<uint16_t>(calendar.millisecond);
}

}  // namespace

void GetSystemFileTime(uint64_t* file_time) {
  *file_time = platform::GetSystemTimeAsFileTime();
}

void FileTimeToDateTime(uint64_t file_time, DateTime* out) {
  *out = DateTime{};
  platform::CalendarTime calendar;
  if (!platform::FileTimeToCalendarTime(file_time, &calendar)) return;
  CopyCalendarTime(calendar, out);
}

void FileTimeToLocalDateTime(uint64_t file_time, DateTime* out) {
  *out = DateTime{};
  uint64_t local_time = 0;
  if (!platform::FileTimeToLocalFileTime(file_time, &local_time)) return;
  platform::CalendarTime calendar;
  if (!platform::FileTimeToCalendarTime(local_time, &calendar)) return;
  CopyCalendarTime(calendar, out);
}

uint64_t FileTimeToUnixSeconds(uint64_t file_time) {
  // Without this test the unsigned subtraction would wrap to a huge count for earlier times.
  if (file_time < platform::kFileTimeUnixEpoch) return 0;
  return (file_time - platform::kFileTimeUnixEpoch) / platform::kFileTimeTicksPerSecond;
}

uint32_t FileTimeDiffMs(uint64_t a, uint64_t b) {
  // One millisecond is 10000 ticks and the division rounds down: 25000 ticks give 2. The cast
  // keeps the low 32 bits, so the result wraps after about 49.7 days.
  return static_cast<uint32_t>((a - b) / 10000);
}

void PackDateTime32(const DateTime& date_time, uint32_t* packed) {
  // Six bits are kept: 2024 gives 24, 2064 wraps to 0 and 1999 gives 63.
  const uint32_t year = static_cast<uint32_t>(date_time.year - 2000) & 0x3F;
  *packed = (date_time.second & 0x3Fu) | (date_time.minute & 0x3Fu) << 6 |
            (date_time.hour & 0x1Fu) << 12 | (date_time.day & 0x1Fu) << 17 |
            (date_time.month & 0x0Fu) << 22 | year << 26;
}

}  // namespace tsr
