#include "audio/commands/command_page.h"

#include "system/memory/memory.h"

namespace tsr {

AudioCommandPage* AllocateCommandPage() {
  // The counted heap without MemAlloc's out-of-memory retries: the audio side must not stall.
  auto* page = static_cast<AudioCommandPage*>(HeapAllocCounted(sizeof(AudioCommandPage)));
  if (page != nullptr) {
    page->command_count = 0;
    page->write_offset = 0;
    page->read_offset = 0;
  }
  return page;
}

void FreeCommandPage(AudioCommandPage* page) {
  HeapFreeCounted(page);
}

}  // namespace tsr
