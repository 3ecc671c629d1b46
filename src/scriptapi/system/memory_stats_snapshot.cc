#include "scriptapi/system/memory_stats_snapshot.h"

#include "script/context/script_context.h"
#include "script/natives/direct_native.h"

namespace tsr::API {
namespace {

struct StatRow {
  const char* name;
  uint32_t shift;
};

constexpr StatRow kRows[kMemoryStatsRowCount] = {
    {"MemC", 0},
    {"Mem (KB)", 10},
    {"SmallBlock TotC", 0},
    {"SmallBlock Tot (KB)", 10},
    {"SmallBlock Overhead (KB)", 10},
    {"SmallBlock Blocks", 0},
};

// The figure of row `row` (below kMemoryStatsRowCount), before its shift.
uint64_t RowValue(uint32_t row, const MemoryStats& stats) {
  switch (row) {
    case 0:
      return static_cast<uint64_t>(stats.heap_block_count);
    case 1:
      return static_cast<uint64_t>(stats.heap_byte_count);
    case 2:
      return stats.small_block_blocks_in_use;
    case 3:
      return stats.small_block_bytes_in_use;
    case 4:
      return stats.small_block_free_bytes;
    default:
      return stats.small_block_pages;
  }
}

}  // namespace

MemoryStatsSnapshot::MemoryStatsSnapshot(Class* type) : ManagedScriptInstance(type) {
  GetMemoryStats(&stats);
}

namespace MemoryStatsSnapshotNatives {

int32_t GetStatsCount() {
  return kMemoryStatsRowCount;
}

const char* GetStatName(int32_t index) {
  // A script text is either pooled or a VM block the value owns: a static text in a result
  // would be released or overwritten as a block later, so the names are pooled in the VM.
  ScriptContext* vm = CurrentScriptVM != nullptr ? CurrentScriptVM : MainScriptVM.Get();
  if (vm == nullptr) return nullptr;
  const auto row = static_cast<uint32_t>(index);
  if (row >= static_cast<uint32_t>(kMemoryStatsRowCount)) return vm->emptyString;
  return vm->root->InternString(kRows[row].name);
}

int32_t GetStatValue(Instance* instance, int32_t index) {
  const auto row = static_cast<uint32_t>(index);
  if (instance == nullptr || row >= static_cast<uint32_t>(kMemoryStatsRowCount)) return 0;
  const auto* snapshot = static_cast<const MemoryStatsSnapshot*>(instance);
  return static_cast<int32_t>(
      static_cast<uint32_t>(RowValue(row, snapshot->stats) >> kRows[row].shift));
}

}  // namespace MemoryStatsSnapshotNatives

namespace {

namespace natives = MemoryStatsSnapshotNatives;

const ClassNative kMemoryStatsSnapshotNatives[] = {
    StaticNative("GetStatsCount", DirectNative<&natives::GetStatsCount>()),
    StaticNative("GetStatName", DirectNative<&natives::GetStatName>()),
    MethodNative("GetStatValue", DirectNative<&natives::GetStatValue>()),
};

}  // namespace

MemoryStatsSnapshotClassRegistratorType MemoryStatsSnapshotClassRegistrator(
    "MemoryStatsSnapshot", kMemoryStatsSnapshotNatives, {.link = ClassLinkForm::kPlain});

}  // namespace tsr::API
