#pragma once
// LoadResource: one asynchronous load of a resource. It is queued with the file system, runs
// Execute on a loading thread (which opens the resource file by its handle and lets the job
// read it), and is applied to the resource later by its owner:
//
//   MeshLoad* job = LoadResource::Start<MeshLoad>(mesh, priority);
//   ... once job->IsLoadFinished(): job->Apply(); delete job;
//
// While the job exists it is its target's pendingLoad, so the target is not loaded.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "system/core/base_item.h"
#include "system/io/file_system.h"
#include "system/io/stream.h"
#include "system/resources/resource_ref.h"

namespace tsr {

class LoadResource : public FileLoadRequest, public BaseItem {
  TSR_TYPED_ITEM(LoadResource, BaseItem);

 public:
  // Becomes the target's pendingLoad; nothing is queued yet (Queue).
  LoadResource(ResourceRef* target, uint16_t priority);
  // Detaches the job if its derived destructor has not.
  ~LoadResource() override;

  // Makes a job and queues it: the file system may run it at once, so it is queued only
  // when fully made.
  template <class Job, class... Args>
  static Job* Start(Args&&... args) {
    Job* job = new Job(std::forward<Args>(args)...);
    job->Queue();
    return job;
  }
  // Queues the job with the file system when its target has a file handle and keeps the
  // request id; without a handle (or without a file system) nothing is queued and the id
  // stays 0.
  void Queue();

  // The path of the resource.
  virtual const char* GetName() const = 0;
  // Counts the start in the resource manager's statistics of the target's type, opens the
  // target's file by its handle and reads it (LoadFromStream), adding what was read to the
  // statistics. A file that does not open calls OnLoadFailed and answers false.
  bool Execute() override;
  virtual void OnLoadFailed() {}
  virtual bool LoadFromStream(CInputStream& stream) { return false; }
  // Moves the loaded data into the target; true when done.
  virtual bool Apply() = 0;
  virtual uint64_t GetLoadedMemorySize() const = 0;

  // Takes the job back from the file system (waiting for it when it is running) and clears
  // the target's pendingLoad; the target is null afterwards. A derived job's destructor
  // calls it first, before its own data and its reference to the resource go: the loading
  // thread may still be reading into them.
  void Detach();

  ResourceRef* target;
  uint16_t loadFlags = 0;
  uint16_t priority;
  uint32_t requestId = 0;
  uint32_t loadValue = 0;
  // Derived jobs pass it to the resource's LoadFromStream.
  uint32_t streamArgument = 0;

  // Jobs live in the GlobalAllocator (the engine heap when larger than its blocks).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
};

}  // namespace tsr
