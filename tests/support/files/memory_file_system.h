/*
 * Requests are recorded, then either loaded in the caller through the base class or put in a
 * queue. RunQueued drains that queue, called by the test or by the loader thread, and every load
 * that finds its id opens a fresh in-memory file. One mutex guards the queue, the recorded
 * priorities, the running request and the stop flag. Two condition variables signal new work and a
 * finished load, which lets a cancel wait out a load in progress.
 */
#pragma once
// A file system of files held in memory by id, for load jobs. Loads run at once on the asking
// thread (kRunNow), wait until RunQueued (kQueue), or run on one loading thread of its own
// (kThread).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/files/memory_file.h"
#include "system/io/file_system.h"

namespace tsr::test {

class MemoryFileSystem final : public FileSystem {
 public:
  enum class Mode { kRunNow, kQueue, kThread };

  explicit MemoryFileSystem(Mode mode = Mode::kRunNow) : mode_(mode) {
    if (mode_ == Mode::kThread) loader_ = std::thread([this] { LoaderLoop(); });
  }
  ~MemoryFileSystem() override {
    {
      // Setting the flag under the mutex keeps the loader from missing it between testing its wait
      // condition and going to sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (loader_.joinable()) loader_.join();
  }

  void AddFile(uint32_t id, std::vector<uint8_t> bytes) { files_[id] = std::move(bytes); }

  std::unique_ptr<FileSystemFile> OpenById(uint32_t id, uint32_t, uint32_t) override {
    auto found = files_.find(id);
    if (found == files_.end()) return nullptr;
    // The file gets its own copy of the bytes, so writes and position stay private to each open.
    return std::make_unique<MemoryFile>(found->second);
  }
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase&, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char*, uint32_t, uint32_t) override {
    return nullptr;
  }
  bool ResolvePath(StringView, char*, uint32_t) override { return false; }

  uint32_t RequestLoad(uint32_t handle, uint16_t priority, FileLoadRequest* request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      priorities_.push_back(priority);
    }
    // The base class does the load here, before the call returns, and the mutex is already
    // released.
    if (mode_ == Mode::kRunNow) return FileSystem::RequestLoad(handle, priority, request);
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({handle, priority, request});
    wake_.notify_all();
    return static_cast<uint32_t>(priorities_.size());
  }
  bool CancelLoad(FileLoadRequest* request) override {
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->request == request) {
        // Erased before it was taken, so this request never runs; true tells the caller so.
        queue_.erase(it);
        return true;
      }
    }
    // A running request is waited for.
    idle_.wait(lock, [&] { return running_ != request; });
    return false;
  }

  // Runs the queued loads in the order they came; answers how many ran.
  uint32_t RunQueued() {
    uint32_t ran = 0;
    for (Pending next; TakeNext(next); ++ran) Run(next);
    return ran;
  }
  std::vector<uint16_t> Priorities() {
    std::lock_guard<std::mutex> lock(mutex_);
    return priorities_;
  }

 private:
  struct Pending {
    uint32_t handle = 0;
    uint16_t priority = 0;
    FileLoadRequest* request = nullptr;
  };

  bool TakeNext(Pending& next) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    next = queue_.front();
    queue_.pop_front();
    // Set under the same lock as the pop, so CancelLoad finds a request either queued or running,
    // never in between.
    running_ = next.request;
    return true;
  }
  void Run(const Pending& next) {
    // The qualified call bypasses the override, which would queue the request again. The mutex is
    // not held, so other threads can queue or cancel meanwhile.
    FileSystem::RequestLoad(next.handle, next.priority, next.request);
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = nullptr;
    idle_.notify_all();
  }
  void LoaderLoop() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Stop is tested before the queue, so loads still waiting at this point are dropped.
        if (stopping_) return;
      }
      RunQueued();
    }
  }

  Mode mode_;
  std::map<uint32_t, std::vector<uint8_t>> files_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Pending> queue_;
  std::vector<uint16_t> priorities_;
  FileLoadRequest* running_ = nullptr;
  bool stopping_ = false;
  std::thread loader_;
};

}  // namespace tsr::test
