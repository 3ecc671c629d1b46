#pragma once
// The script class "MemoryStatsSnapshot": the engine's memory figures frozen when a script
// creates the object, read by row index with a display name. A new object is a new snapshot.

#include <cstdint>

#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "system/memory/memory.h"

namespace tsr::API {

class MemoryStatsSnapshot : public ManagedScriptInstance {
 public:
  // Takes the snapshot.
  explicit MemoryStatsSnapshot(Class* type);

  MemoryStats stats;
};

using MemoryStatsSnapshotClass = NativeScriptClass<MemoryStatsSnapshot, "MemoryStatsSnapshot">;

// The rows of the table.
inline constexpr int32_t kMemoryStatsRowCount = 6;

// The natives, of the plain C signature form.
namespace MemoryStatsSnapshotNatives {
int32_t GetStatsCount();
// The row's display name, pooled in the running VM; the empty text past the last row (a
// negative index counts as a large one).
const char* GetStatName(int32_t index);
// The row's figure shifted down to its unit (KB rows truncate); 0 past the last row. The script
// int receives the low 32 bits.
int32_t GetStatValue(Instance* instance, int32_t index);
}  // namespace MemoryStatsSnapshotNatives

// The scripts need not declare the class.
using MemoryStatsSnapshotClassRegistratorType = NativeClassRegistrator<MemoryStatsSnapshotClass>;

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern MemoryStatsSnapshotClassRegistratorType MemoryStatsSnapshotClassRegistrator;

}  // namespace tsr::API
