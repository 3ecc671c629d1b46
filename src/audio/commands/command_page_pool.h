#pragma once
// The process-wide pool of free command pages, so that steady command writing allocates
// nothing. It holds at most 48 pages; a pooled page always has its three header words zero,
// because pages are handed out of the pool without being reset.

#include <cstdint>

#include "audio/commands/command_page.h"
#include "system/threads/spin_lock.h"

namespace tsr {

class CommandPagePool {
 public:
  static constexpr uint32_t kCapacity = 48;

  // The page in the last occupied slot, or null when the pool is empty.
  AudioCommandPage* Take();
  // Zeroes the page's header and keeps it, or frees it when the pool is full.
  void Return(AudioCommandPage* page);
  // Frees every pooled page (shutdown).
  void FreeAll();
  uint32_t count() const;

 private:
  mutable SpinLock lock_;
  AudioCommandPage* slots_[kCapacity] = {};
  uint32_t count_ = 0;
};

CommandPagePool& GetCommandPagePool();

}  // namespace tsr
