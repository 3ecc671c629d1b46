/*
 * Ties a load job to its target, hands it to the file system, reads the file and undoes the ties
 * again. The target pointer links these steps: Queue and Execute read it, and Detach clears it
 * last.
 */
#include "entity/resources/resource_loading.h"

#include <new>

#include "system/io/file_stream.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

// operator new and operator delete both choose by this test, so a block returns to the allocator
// it came from.
bool IsSmallBlock(size_t size) {
  return size <= ISmallBlockAllocator::kMaxBlockSize;
}

ResourceTypeStatistics* StatisticsOf(const ResourceRef* target) {
  ResourceManager* manager = GetResourceManager();
  return manager != nullptr ? manager->GetTypeStatistics(target->GetResourceTypeIndex()) : nullptr;
}

}  // namespace

LoadResource::LoadResource(ResourceRef* target, uint16_t priority)
    : target(target), priority(priority) {
  target->pendingLoad = this;
}

LoadResource::~LoadResource() {
  Detach();
}

void LoadResource::Detach() {
  // Cancelling comes before the target is cleared, because a running Execute still reads it.
  if (GetLoadState() != State::kIdle && !IsLoadFinished()) {
    if (FileSystem* file_system = GetFileSystem()) file_system->CancelLoad(this);
  }
  // A newer job may have taken over pendingLoad; the comparison leaves that one in place.
  if (target != nullptr && target->pendingLoad == this) target->ClearLoadResource();
  target = nullptr;
}

void LoadResource::Queue() {
  FileSystem* file_system = GetFileSystem();
  if (target == nullptr || target->fileHandle == kNoFileHandle || file_system == nullptr) return;
  // The job may already be running before the id is stored, so Execute must not rely on requestId.
  requestId = file_system->RequestLoad(target->fileHandle, priority, this);
}

bool LoadResource::Execute() {
  ResourceTypeStatistics* statistics = StatisticsOf(target);
  if (statistics != nullptr) statistics->started_loads.fetch_add(1, std::memory_order_relaxed);
  CFileInputStream stream;
  if (!stream.OpenName(target->fileHandle, target->fileArgument, false)) {
    OnLoadFailed();
    return false;
  }
  // Taken after opening, so the difference covers only LoadFromStream: a byte counter going from
  // 4096 to 12288 adds 8192, even if the load fails.
  const FileReadCounters before = stream.File()->GetReadCounters();
  const bool loaded = LoadFromStream(stream);
  const FileReadCounters after = stream.File()->GetReadCounters();
  if (statistics != nullptr) {
    statistics->file_reads.fetch_add(after.reads - before.reads, std::memory_order_relaxed);
    statistics->bytes_read.fetch_add(after.bytes - before.bytes, std::memory_order_relaxed);
  }
  return loaded;
}

void* LoadResource::operator new(size_t size) {
  void* block =
      IsSmallBlock(size) ? GlobalAllocator->Alloc(static_cast<uint32_t>(size)) : MemAlloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void LoadResource::operator delete(void* block, size_t size) {
  if (IsSmallBlock(size)) {
    GlobalAllocator->Free(block);
  } else {
    MemFree(block);
  }
}

}  // namespace tsr
