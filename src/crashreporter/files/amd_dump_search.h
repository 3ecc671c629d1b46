#pragma once
// The search for a fresh AMD GPU crash dump ("*.rgd") and its ".txt" companion,
// copied into the game's log folder and attached to the report.

#include <cstdint>

#include "crashreporter/input/input_record.h"
#include "platform/threads/clock.h"
#include "system/strings/string_view.h"
#include "system/time/date_time.h"

namespace tsr {

inline constexpr uint32_t kAmdPollPeriodMs = 100;
inline constexpr uint32_t kAmdSearchLimitMs = 10000;
inline constexpr int64_t kAmdFreshnessMs = 30000;  // on either side of the search start
inline constexpr uint32_t kAmdCompanionPollPeriodMs = 200;
inline constexpr uint32_t kAmdCompanionPolls = 20;

// The clock and the sleep the search waits with; tests put in their own.
struct AmdSearchWaits {
  void (*get_time)(uint64_t* file_time) = GetSystemFileTime;
  void (*sleep)(uint32_t milliseconds) = platform::Sleep;
};

// Waits up to 10 s for a dump in `source_dir` written within 30 s of the
// search start, copies it into `target_dir`, then waits up to 4 s more for
// its companion and copies that too. Each copy is attached to `record`. Paths
// that do not fit 512 characters are refused, never cut, so no file outside the
// two folders is touched.
void FindAmdDumpFiles(StringView source_dir, StringView target_dir, ReportInputRecord& record,
                      const AmdSearchWaits& waits = {});

// Copies `source_path` over `target_path` and attaches the copy under the target's
// last two path components (such as "amd/x.rgd"); logs a copy that fails.
void CopyAmdDumpFile(ReportInputRecord& record, StringView target_path, StringView source_path);

}  // namespace tsr
