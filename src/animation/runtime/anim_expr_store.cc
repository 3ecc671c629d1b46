/*
 * Packs code bytes and data words into two separate page chains whose first pages live inside the
 * store. Alloc takes from both chains through Take and logs the sizes; Release frees the chained
 * pages and rewinds the first ones, so pointers handed out before it must no longer be used.
 */
#include "animation/runtime/anim_expr_store.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr {

template <class Page, class T>
T* AnimExprStore::Take(Page& first, uint32_t count, uint32_t page_size, T* (*items)(Page&)) {
  if (count > page_size) return nullptr;
  if (first.next == nullptr && first.used + count <= page_size) {
    T* taken = items(first) + first.used;
    first.used += count;
    return taken;
  }
  Page* last = &first;
  while (last->next != nullptr) last = last->next;
  // Still being on the first page here means it lacked room above. With 500 used, a request for 20
  // starts a new page and the last 12 stay unused.
  if (last == &first || last->used + count > page_size) {
    auto* page = static_cast<Page*>(MemAlloc(sizeof(Page)));
    std::memset(page, 0, sizeof(Page));
    last->next = page;
    last = page;
  }
  T* taken = items(*last) + last->used;
  last->used += count;
  return taken;
}

bool AnimExprStore::Alloc(uint8_t** code, uint32_t** data, uint32_t code_bytes, uint32_t data_words,
                          bool has_parameters) {
  *code = Take<CodePage, uint8_t>(first_code_, code_bytes, kPageBytes,
                                  [](CodePage& page) { return page.bytes; });
  *data = Take<DataPage, uint32_t>(first_data_, data_words, kPageWords,
                                   [](DataPage& page) { return page.words; });
  // Recorded even when a request was refused; the other chain then keeps what it took.
  records_.push_back({static_cast<uint16_t>(code_bytes), static_cast<uint16_t>(data_words),
                      static_cast<uint8_t>(has_parameters ? 1 : 0)});
  return *code != nullptr && *data != nullptr;
}

void AnimExprStore::Release() {
  for (CodePage* page = first_code_.next; page != nullptr;) {
    // Read before the free, as the link lies inside the page.
    CodePage* next = page->next;
    MemFree(page);
    page = next;
  }
  for (DataPage* page = first_data_.next; page != nullptr;) {
    DataPage* next = page->next;
    MemFree(page);
    page = next;
  }
  first_code_.next = nullptr;
  first_data_.next = nullptr;
  first_code_.used = 0;
  first_data_.used = 0;
  records_.clear();
  records_.shrink_to_fit();
}

uint32_t AnimExprStore::CodePageCount() const {
  // Starts at 1 for the embedded page, which counts even when empty.
  uint32_t count = 1;
  for (const CodePage* page = first_code_.next; page != nullptr; page = page->next) ++count;
  return count;
}

uint32_t AnimExprStore::DataPageCount() const {
  uint32_t count = 1;
  for (const DataPage* page = first_data_.next; page != nullptr; page = page->next) ++count;
  return count;
}

}  // namespace tsr
