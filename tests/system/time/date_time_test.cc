/*
 * Checks conversions from file times, counts of 100 ns ticks since 1601, to calendar fields, Unix
 * seconds, millisecond differences and a packed 32-bit form. Inputs are mostly built with
 * FromUnix, and results are compared field by field through ExpectDateTime. The output is often
 * filled with Garbage first, so a field the conversion leaves unwritten shows up. Local-time tests
 * fix the zone with ScopedTimeZone, which must be alive during the conversion.
 */
#include "system/time/date_time.h"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tsr {
namespace {

// Ticks from the start of 1601 to the start of 1970.
constexpr uint64_t kUnixEpoch = 116444736000000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

// One millisecond is 10,000 ticks; FromUnix(1) gives 116444736010000000.
constexpr uint64_t FromUnix(uint64_t seconds, uint64_t milliseconds = 0) {
  return kUnixEpoch + seconds * kTicksPerSecond + milliseconds * 10000;
}

// 2024-02-29 13:45:30 UTC.
constexpr uint64_t kLeapDayUnix = 1709214330;

void ExpectDateTime(const DateTime& d, int year, int month, int day, int hour, int minute,
                    int second, int millisecond) {
  EXPECT_EQ(d.year, year);
  EXPECT_EQ(d.month, month);
  EXPECT_EQ(d.day, day);
  EXPECT_EQ(d.hour, hour);
  EXPECT_EQ(d.minute, minute);
  EXPECT_EQ(d.second, second);
  EXPECT_EQ(d.millisecond, millisecond);
}

DateTime Garbage() {
  return {0xA5A5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5A5};
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string, as setenv may invalidate the pointer from getenv. An empty optional
    // means TZ was unset, which the destructor restores with unsetenv, not with an empty value.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library read the new TZ now.
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(DateTimeTest, UtcConversion) {
  DateTime d = Garbage();
  FileTimeToDateTime(FromUnix(kLeapDayUnix, 123) + 9999, &d);  // sub-millisecond part dropped
  ExpectDateTime(d, 2024, 2, 29, 13, 45, 30, 123);

  FileTimeToDateTime(0, &d);
  ExpectDateTime(d, 1601, 1, 1, 0, 0, 0, 0);

  // One tick before 1970 must give the last millisecond of 1969, so the conversion rounds down.
  FileTimeToDateTime(kUnixEpoch - 1, &d);
  ExpectDateTime(d, 1969, 12, 31, 23, 59, 59, 999);
}

TEST(DateTimeTest, LocalConversionUsesTheOffsetAtThatInstant) {
  // POSIX writes zones west-positive, so CET-1 is one hour ahead of UTC. Summer time runs from the
  // last Sunday of March to the last Sunday of October.
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  DateTime d;
  FileTimeToLocalDateTime(FromUnix(kLeapDayUnix, 7), &d);  // winter: UTC+1
  ExpectDateTime(d, 2024, 2, 29, 14, 45, 30, 7);
  FileTimeToLocalDateTime(FromUnix(1719835200), &d);  // 2024-07-01 12:00 UTC, summer: UTC+2
  ExpectDateTime(d, 2024, 7, 1, 14, 0, 0, 0);
  // The added hour carries into the next day, month and year.
  FileTimeToLocalDateTime(FromUnix(1704066600), &d);  // 2023-12-31 23:50 UTC
  ExpectDateTime(d, 2024, 1, 1, 0, 50, 0, 0);
}

TEST(DateTimeTest, FailedConversionLeavesEveryFieldZero) {
  ScopedTimeZone zone("EST5");
  struct Case {
    uint64_t file_time;
    bool local;
  };
  // Values with the top bit set are refused. File time 0 is valid in UTC, but in EST it would fall
  // at 19:00 on the last day of 1600, before the range begins.
  const Case cases[] = {
      {0x8000000000000000ull, false},
      {~0ull, false},
      {~0ull, true},
      {0, true},  // five hours west of the first file time
  };
  for (const Case& c : cases) {
    DateTime d = Garbage();
    if (c.local) {
      FileTimeToLocalDateTime(c.file_time, &d);
    } else {
      FileTimeToDateTime(c.file_time, &d);
    }
    SCOPED_TRACE(testing::Message() << std::hex << c.file_time << " local " << c.local);
    ExpectDateTime(d, 0, 0, 0, 0, 0, 0, 0);
  }
}

TEST(DateTimeTest, SystemFileTimeIsNow) {
  // The precise clock, as time() reads a coarse one that can still show the last second.
  const auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec);
  };
  // The two readings bracket the call, so the check holds even if a second turns over in between.
  const uint64_t before = seconds();
  uint64_t now = 0;
  GetSystemFileTime(&now);
  const uint64_t after = seconds();
  EXPECT_GE(FileTimeToUnixSeconds(now), before);
  EXPECT_LE(FileTimeToUnixSeconds(now), after);
}

TEST(DateTimeTest, UnixSeconds) {
  // Times before 1970 give 0, not a wrapped huge number, and part seconds are dropped.
  const struct {
    uint64_t file_time;
    uint64_t seconds;
  } cases[] = {
      {0, 0},
      {kUnixEpoch - 1, 0},
      {kUnixEpoch, 0},
      {kUnixEpoch + kTicksPerSecond - 1, 0},
      {116444736010000000ull, 1},
      {FromUnix(kLeapDayUnix, 999), kLeapDayUnix},
      {~0ull, (~0ull - kUnixEpoch) / kTicksPerSecond},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileTimeToUnixSeconds(c.file_time), c.seconds) << c.file_time;
}

TEST(DateTimeTest, DiffMs) {
  const uint64_t t = FromUnix(kLeapDayUnix);
  // The later time comes first: 150,000,000 ticks over 10,000 is 15000 ms. Below, 9999 ticks fall
  // short of one.
  EXPECT_EQ(FileTimeDiffMs(t + 15 * kTicksPerSecond, t), 15000u);
  EXPECT_EQ(FileTimeDiffMs(t + 9999, t), 0u);
  EXPECT_EQ(FileTimeDiffMs(t, t), 0u);
}

TEST(DateTimeTest, PackDateTime32) {
  // From the top bit down: year since 2000 in 6 bits, month 4, day 5, hour 5, minute 6, second 6;
  // milliseconds are left out. In the first case 24 << 26 gives 0x60000000 and 2 << 22 adds
  // 0x00800000.
  const struct {
    DateTime date_time;
    uint32_t packed;
  } cases[] = {
      {{2024, 2, 29, 13, 45, 30, 999}, 0x60BADB5Eu},
      {{2000, 1, 1, 0, 0, 0, 0}, 0x00420000u},
      {{2063, 12, 31, 23, 59, 59, 0}, 0xFF3F7EFBu},
      {{2064, 1, 1, 0, 0, 0, 0}, 0x00420000u},                 // the year wraps at 64
      {{1999, 1, 1, 0, 0, 0, 0}, 0xFC420000u},                 // (1999 - 2000) mod 64 = 63
      {{2000, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}, 0x03FFFFFFu},  // fields masked to their widths
  };
  for (const auto& c : cases) {
    uint32_t packed = 0;
    PackDateTime32(c.date_time, &packed);
    EXPECT_EQ(packed, c.packed) << c.date_time.year << "-" << int{c.date_time.month};
  }
}

}  // namespace
}  // namespace tsr
