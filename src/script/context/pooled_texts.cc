// The context's pooled texts and the root's table of pool ranges, which tells a pooled constant
// (shared, never freed) from a VM block (owned by its cell).
#include <cstring>

#include "script/context/script_context.h"

namespace tsr {

namespace {

// One unsigned compare: a VM block lies above or below a pool at random, and a branch on which
// side it is would be mispredicted half the time on the hot path of every text release.
bool InContiguousRange(const ContextPool& pool, const void* pointer) {
  const auto offset =
      reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(pool.GetStart());
  const auto size =
      reinterpret_cast<uintptr_t>(pool.GetEnd()) - reinterpret_cast<uintptr_t>(pool.GetStart());
  return offset < size && pool.IsContiguous();
}

}  // namespace

const char* ScriptContext::FindPooledString(const char* text) const {
  if (text == nullptr) return nullptr;
  for (const ScriptContext* context = this; context != nullptr; context = context->parent) {
    const ContextPool& own = context->pool;
    const char* found = nullptr;
    if (InContiguousRange(own, text)) {
      found = text;
    } else if (text[0] != '\0') {
      found = own.FindText(text);
    } else {
      found = own.GetEmptyText();
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

const char* ScriptContext::InternString(const char* text) {
  if (const char* pooled = FindPooledString(text)) return pooled;
  if (text == nullptr) return nullptr;
  if (InContiguousRange(pool, text)) return text;
  return text[0] != '\0' ? pool.AddText(text) : pool.GetEmptyText();
}

ContextPool* ScriptContext::FindOwningStringPool(const void* pointer) const {
  const GenericArray<PoolRange>& ranges = root->poolRanges;
  if (ranges.IsEmpty() || pointer == nullptr) return nullptr;
  const char* p = static_cast<const char*>(pointer);
  // The last range that starts at or before the pointer.
  uint32_t low = 0;
  uint32_t high = ranges.Count();
  while (high - low > 1) {
    const uint32_t middle = low + (high - low) / 2;
    if (ranges[middle].start <= p) {
      low = middle;
    } else {
      high = middle;
    }
  }
  ContextPool* candidate = ranges[low].pool;
  if (InContiguousRange(*candidate, p)) return candidate;
  // A pool that outgrew its first block has chunks anywhere in memory, so the sorted starts say
  // nothing about them: ask each such pool (rare), or a pooled text would be freed as a block.
  for (const PoolRange& range : ranges) {
    if (!range.pool->IsContiguous() && range.pool->Contains(p)) return range.pool;
  }
  return nullptr;
}

void ScriptContext::RegisterPoolRange(ContextPool* context_pool) {
  const char* start = context_pool->GetStart();
  uint32_t index = 0;
  while (index < poolRanges.Count() && poolRanges[index].start < start) ++index;
  poolRanges.InsertPtrAt(index, PoolRange{start, context_pool});
}

void ScriptContext::UnregisterPoolRange(ContextPool* context_pool) {
  for (uint32_t i = 0; i < poolRanges.Count(); ++i) {
    if (poolRanges[i].pool == context_pool) {
      poolRanges.RemoveAt(i);
      return;
    }
  }
}

}  // namespace tsr
