#pragma once
// Sizes that scripts hand to natives (counts, lengths, point numbers, depths) are capped where
// each native is, so that no script can make one work for seconds or allocate gigabytes. A
// native asked for more reports it as the VM's script error and does not do the work.
//
//   constexpr int32_t kMaxWidgets = 4096;  // beside the native, with why it is enough
//   if (count > kMaxWidgets) return RaiseNativeLimit("Thing.Make", "count", count, kMaxWidgets);

#include <cstdint>

namespace tsr {

// Raises "<native>: <what> <value> is above the limit <limit>" on the VM running the script (the
// main VM when none is running).
void RaiseNativeLimit(const char* native, const char* what, int64_t value, int64_t limit);
// Raises "<native>: <what> would pass the limit <limit>" for work that is counted as it is done
// and stopped at the limit.
void RaiseNativeBudget(const char* native, const char* what, int64_t limit);

}  // namespace tsr
