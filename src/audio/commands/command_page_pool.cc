/*
 * Keeps free pages on a locked stack: Return zeroes a page's header before pushing it, which lets
 * Take pop the newest page without resetting it.
 */
#include "audio/commands/command_page_pool.h"

namespace tsr {

AudioCommandPage* CommandPagePool::Take() {
  SpinLockGuard guard(lock_);
  if (count_ == 0) return nullptr;
  --count_;
  AudioCommandPage* page = slots_[count_];
  slots_[count_] = nullptr;
  return page;
}

void CommandPagePool::Return(AudioCommandPage* page) {
  if (page == nullptr) return;
  page->command_count = 0;
  page->write_offset = 0;
  page->read_offset = 0;
  {
    // This scope drops the spin lock before FreeCommandPage, so a full pool calls the heap without
    // holding it.
    SpinLockGuard guard(lock_);
    if (count_ < kCapacity) {
      slots_[count_++] = page;
      return;
    }
  }
  FreeCommandPage(page);
}

void CommandPagePool::FreeAll() {
  SpinLockGuard guard(lock_);
  for (AudioCommandPage*& slot : slots_) {
    FreeCommandPage(slot);
    slot = nullptr;
  }
  count_ = 0;
}

uint32_t CommandPagePool::count() const {
  SpinLockGuard guard(lock_);
  return count_;
}

CommandPagePool& GetCommandPagePool() {
  static CommandPagePool pool;
  return pool;
}

}  // namespace tsr
