/*
 * Serves small requests by size class. On the process-wide object the calling thread's cache
 * answers first and exchanges blocks with the classes in batches; other instances go straight to
 * the class. Under the class lock, PopBlock and PushBlock move blocks out of and into pages and
 * shift pages between the partial and full lists. Pages come from superblocks and return to them
 * under pool_lock_. Where both locks are held, the class lock is taken first.
 */
#include "system/memory/small_block_allocator.h"

#include <cstdio>
#include <cstdlib>

#include "system/memory/internal/small_block_cache.h"
#include "system/memory/memory.h"

namespace tsr {
namespace small_block_internal {

// The header at the start of every page.
struct Page {
  FreeBlock* free_list;
  Superblock* superblock;
  Page* next;
  // Holds the address of either the list head or the previous node's next, so Unlink needs neither
  // the head nor a special case for the first node. Linked nodes and heads must therefore stay at
  // fixed addresses.
  Page** back_link;  // the pointer that points at this page
  uint16_t class_index;
  uint16_t used;         // live blocks
  uint16_t bump_offset;  // first block never handed out
};
static_assert(sizeof(Page) <= ISmallBlockAllocator::kPageHeaderSize);

// Bookkeeping of one superblock; lives on the general-purpose heap.
struct Superblock {
  void* memory;
  uint32_t free_page_count;
  Page* free_pages;  // linked through Page::next
  Superblock* next;
  Superblock** back_link;
};

}  // namespace small_block_internal

namespace {

using small_block_internal::FreeBlock;
using small_block_internal::Page;
using small_block_internal::Superblock;
using small_block_internal::ThreadCache;

// Clears the low 14 bits of an address. It finds the header because pages are aligned to their own
// size and no block crosses a page end.
constexpr uintptr_t kPageMask = ~uintptr_t{ISmallBlockAllocator::kPageSize - 1};

Page* PageOf(void* block) {
  return reinterpret_cast<Page*>(reinterpret_cast<uintptr_t>(block) & kPageMask);
}

// Doubly linked lists through `next` and `back_link`.
template <typename Node>
void PushFront(Node*& head, Node* node) {
  node->next = head;
  if (head != nullptr) head->back_link = &node->next;
  node->back_link = &head;
  head = node;
}

template <typename Node>
void Unlink(Node* node) {
  *node->back_link = node->next;
  if (node->next != nullptr) node->next->back_link = node->back_link;
}

// A separate load and store, not an atomic increment: the class lock keeps writers apart, and the
// atomic type is there for GetStats, which reads without the lock.
void Add(std::atomic<uint32_t>& counter, uint32_t delta) {
  counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

void Subtract(std::atomic<uint32_t>& counter, uint32_t delta) {
  counter.store(counter.load(std::memory_order_relaxed) - delta, std::memory_order_relaxed);
}

[[noreturn]] void OversizedBlock(uint32_t size) {
  std::fprintf(stderr, "Small-block allocation of %u bytes: the largest is %u\n", size,
               ISmallBlockAllocator::kMaxBlockSize);
  std::abort();
}

// Class i holds sizes 8i+1 .. 8i+8. An empty request gets the smallest block.
uint32_t ClassIndexFor(uint32_t size) {
  // One comparison catches both ends, since size 0 wraps to the largest uint32_t. Size 640 gives
  // 639 and passes as class 79; 641 gives 640 and aborts.
  if (size - 1 >= ISmallBlockAllocator::kMaxBlockSize) {
    if (size == 0) return 0;
    OversizedBlock(size);
  }
  return (size - 1) >> 3;
}

}  // namespace

// The object is constant-initialised, so the priority matters for its destructor: registered
// early, it runs after those of statics initialised later, which may still free blocks.
[[gnu::init_priority(101)]] constinit ISmallBlockAllocator g_small_block_allocator;
ISmallBlockAllocator* const GlobalAllocator = &g_small_block_allocator;

ISmallBlockAllocator::~ISmallBlockAllocator() {
  ReleaseAll();
}

// Only the process-wide object has thread stacks: they are bound to it.
bool ISmallBlockAllocator::UsesThreadCache() const {
  return this == &g_small_block_allocator;
}

void* ISmallBlockAllocator::Alloc(uint32_t size) {
  const uint32_t index = ClassIndexFor(size);
  if (UsesThreadCache()) {
    ThreadCache& cache = ThreadCache::Current();
    if (cache.IsCurrent()) [[likely]] {
      if (void* block = cache.Pop(index)) [[likely]]
        return block;
    }
    return cache.AllocSlow(*this, index);
  }
  return AllocFromClass(index);
}

int32_t ISmallBlockAllocator::Free(void* block) {
  if (block == nullptr) return 0;
  // The class is read from the page header, not passed in, so the block must come from an
  // allocator of this kind; any other address would yield an arbitrary index.
  const uint32_t index = PageOf(block)->class_index;
  const int32_t block_size = static_cast<int32_t>(8 * (index + 1));
  if (UsesThreadCache()) {
    ThreadCache& cache = ThreadCache::Current();
    if (!cache.IsCurrent() || !cache.Push(index, block)) [[unlikely]]
      cache.FreeSlow(*this, index, block);
    return block_size;
  }
  FreeToClass(index, block);
  return block_size;
}

void* ISmallBlockAllocator::AllocFromClass(uint32_t class_index) {
  SmallBlockClass& size_class = classes_[class_index];
  size_class.lock.Lock();
  Add(size_class.blocks_in_use, 1);
  Add(size_class.bytes_in_use, size_class.block_size);
  void* block = PopBlock(class_index);
  size_class.lock.Unlock();
  return block;
}

void ISmallBlockAllocator::FreeToClass(uint32_t class_index, void* block) {
  SmallBlockClass& size_class = classes_[class_index];
  size_class.lock.Lock();
  Subtract(size_class.blocks_in_use, 1);
  Subtract(size_class.bytes_in_use, size_class.block_size);
  Page* empty = PushBlock(size_class, block);
  size_class.lock.Unlock();
  // Done after the unlock, so the class is not held up while the pool lock is taken or a
  // superblock is freed. The page has already left the class lists, so no other thread can find it
  // there.
  if (empty != nullptr) ReleasePage(empty);
}

ISmallBlockAllocator::FreeBlock* ISmallBlockAllocator::TakeBlocks(uint32_t class_index,
                                                                  uint32_t count) {
  SmallBlockClass& size_class = classes_[class_index];
  size_class.lock.Lock();
  Add(size_class.blocks_in_use, count);
  Add(size_class.bytes_in_use, count * size_class.block_size);
  FreeBlock* blocks = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    // PopBlock may drop and retake the class lock when it needs a page, so the batch is not one
    // unbroken critical section. Blocks already taken are linked through a local list and are
    // unaffected.
    FreeBlock* block = static_cast<FreeBlock*>(PopBlock(class_index));
    block->next = blocks;
    blocks = block;
  }
  size_class.lock.Unlock();
  return blocks;
}

void ISmallBlockAllocator::GiveBlocks(uint32_t class_index, FreeBlock* blocks, uint32_t count) {
  SmallBlockClass& size_class = classes_[class_index];
  Page* empty_pages = nullptr;  // linked through Page::next once unlinked
  size_class.lock.Lock();
  Subtract(size_class.blocks_in_use, count);
  Subtract(size_class.bytes_in_use, count * size_class.block_size);
  while (blocks != nullptr) {
    // Read before PushBlock, which overwrites the same link to put the block on its page's free
    // list.
    FreeBlock* next = blocks->next;
    if (Page* empty = PushBlock(size_class, blocks)) {
      empty->next = empty_pages;
      empty_pages = empty;
    }
    blocks = next;
  }
  size_class.lock.Unlock();
  while (empty_pages != nullptr) {
    Page* next = empty_pages->next;
    ReleasePage(empty_pages);
    empty_pages = next;
  }
}

void* ISmallBlockAllocator::PopBlock(uint32_t class_index) {
  SmallBlockClass& size_class = classes_[class_index];
  Page* page = size_class.partial_pages;
  if (page == nullptr) [[unlikely]]
    page = AddPartialPage(class_index);

  void* block;
  // Reuses freed blocks before cutting new ones. A page on the partial list has used below
  // blocks_per_page, so when its free list is empty there is still an uncut block at bump_offset.
  if (page->free_list != nullptr) {
    block = page->free_list;
    page->free_list = page->free_list->next;
  } else {
    block = reinterpret_cast<char*>(page) + page->bump_offset;
    page->bump_offset = static_cast<uint16_t>(page->bump_offset + size_class.block_size);
  }
  // Moving the page as soon as its last block goes keeps the rule that pages on the partial list
  // can serve a request. For 640-byte blocks this happens at the 25th: (16384 - 48) / 640, rounded
  // down.
  if (++page->used == size_class.blocks_per_page) [[unlikely]] {
    Unlink(page);
    PushFront(size_class.full_pages, page);
  }
  return block;
}

// Called and left with the class lock held, which is let go while the pool
// gives a page.
ISmallBlockAllocator::Page* ISmallBlockAllocator::AddPartialPage(uint32_t class_index) {
  SmallBlockClass& size_class = classes_[class_index];
  // TakePage may call the engine heap, which should not happen under a spin lock. Other threads
  // may change the class lists meanwhile, so PopBlock uses the page returned here, not the list
  // head it saw before.
  size_class.lock.Unlock();
  Page* page = TakePage(class_index);
  size_class.lock.Lock();
  PushFront(size_class.partial_pages, page);
  Add(size_class.pages, 1);
  return page;
}

// Returns the page when it became empty and left the class: the caller hands
// it to its superblock once the class lock is released.
ISmallBlockAllocator::Page* ISmallBlockAllocator::PushBlock(SmallBlockClass& size_class,
                                                            void* block) {
  Page* page = PageOf(block);
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  freed->next = page->free_list;
  page->free_list = freed;
  // Must be tested before used is decremented: a page with every block live sits on the full list
  // and has to return to the partial list now that it has a free block.
  if (page->used == size_class.blocks_per_page) [[unlikely]] {
    Unlink(page);
    PushFront(size_class.partial_pages, page);
  }
  if (--page->used != 0) [[likely]]
    return nullptr;
  // True when this is the class's sole partial page; full pages do not count. Being empty, it can
  // be reset to the state of a fresh page, so its blocks are again cut in address order.
  if (size_class.partial_pages == page && page->next == nullptr) {
    // The class keeps one page so that alloc/free at the edge does not churn.
    page->free_list = nullptr;
    page->bump_offset = kPageHeaderSize;
    return nullptr;
  }
  Unlink(page);
  Subtract(size_class.pages, 1);
  return page;
}

ISmallBlockAllocator::Page* ISmallBlockAllocator::TakePage(uint32_t class_index) {
  pool_lock_.Lock();
  if (free_superblocks_ == nullptr) {
    pool_lock_.Unlock();
    Superblock* fresh = AllocSuperblock();
    pool_lock_.Lock();
    // Several threads may get here at once and each add a superblock; the extra ones simply stay
    // on the list. The list cannot be empty below, because the lock is held from this push on.
    PushFront(free_superblocks_, fresh);
    ++free_superblock_count_;
  }
  Superblock* superblock = free_superblocks_;
  Page* page = superblock->free_pages;
  superblock->free_pages = page->next;
  // The last free page is gone, so the superblock moves to the full list. This keeps the head of
  // free_superblocks_ able to give a page without a search.
  if (--superblock->free_page_count == 0) {
    Unlink(superblock);
    --free_superblock_count_;
    PushFront(full_superblocks_, superblock);
    ++full_superblock_count_;
  }
  pool_lock_.Unlock();

  // The page is off the superblock's list and in no class yet, so its header can be set without a
  // lock.
  page->free_list = nullptr;
  page->next = nullptr;
  page->back_link = nullptr;
  page->class_index = static_cast<uint16_t>(class_index);
  page->used = 0;
  page->bump_offset = kPageHeaderSize;
  return page;
}

ISmallBlockAllocator::Superblock* ISmallBlockAllocator::AllocSuperblock() {
  void* memory = MemAlloc(kSuperblockBytes);
  // Rounds up to a page boundary. In the worst case this skips 16383 bytes, and 16383 + 64 * 16384
  // is exactly kSuperblockBytes. The unrounded address is kept in the superblock because MemFree
  // needs it.
  uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + kPageSize - 1) & kPageMask;
  Superblock* superblock = new Superblock{memory, 0, nullptr, nullptr, nullptr};
  // Runs from the last page to the first, so that the pushes leave the lowest address at the head
  // of the free list.
  for (uint32_t i = kPagesPerSuperblock; i-- > 0;) {
    Page* page = reinterpret_cast<Page*>(first + uintptr_t{i} * kPageSize);
    *page = Page{nullptr, superblock, superblock->free_pages, nullptr, 0, 0, kPageHeaderSize};
    superblock->free_pages = page;
  }
  superblock->free_page_count = kPagesPerSuperblock;
  return superblock;
}

void ISmallBlockAllocator::ReleasePage(Page* page) {
  SpinLockGuard pool(pool_lock_);
  ReleasePageLocked(page);
}

void ISmallBlockAllocator::ReleasePageLocked(Page* page) {
  Superblock* superblock = page->superblock;
  uint32_t free_before = superblock->free_page_count;
  page->next = superblock->free_pages;
  superblock->free_pages = page;
  superblock->free_page_count = free_before + 1;
  // The count before the return decides the move: 0 means the superblock was on the full list, 63
  // means all its pages are now free and it can go if another superblock still has free pages.
  if (free_before == 0) {
    Unlink(superblock);
    --full_superblock_count_;
    PushFront(free_superblocks_, superblock);
    ++free_superblock_count_;
  } else if (free_before == kPagesPerSuperblock - 1 && free_superblock_count_ > 1) {
    // Keep the last superblock with free pages: the next page would need it.
    Unlink(superblock);
    --free_superblock_count_;
    FreeSuperblock(superblock);
  }
}

void ISmallBlockAllocator::FreeSuperblock(Superblock* superblock) {
  MemFree(superblock->memory);
  delete superblock;
}

void ISmallBlockAllocator::Trim() {
  // Comes first, because blocks on this thread's stacks count as used in their pages and would
  // keep those pages from being empty.
  if (UsesThreadCache()) ThreadCache::Current().Flush(*this);
  for (SmallBlockClass& size_class : classes_) {
    SpinLockGuard guard(size_class.lock);
    Page* page = size_class.partial_pages;
    while (page != nullptr) {
      // Saved first, since ReleasePage reuses the link for the superblock's free list and may even
      // free the memory holding the page.
      Page* next = page->next;
      if (page->used == 0) {
        Unlink(page);
        Subtract(size_class.pages, 1);
        ReleasePage(page);
      }
      page = next;
    }
  }
  SpinLockGuard pool(pool_lock_);
  Superblock* superblock = free_superblocks_;
  while (superblock != nullptr) {
    Superblock* next = superblock->next;
    // Unlike ReleasePageLocked, this spares no last superblock, so a fully idle allocator ends up
    // holding none.
    if (superblock->free_page_count == kPagesPerSuperblock) {
      Unlink(superblock);
      --free_superblock_count_;
      FreeSuperblock(superblock);
    }
    superblock = next;
  }
}

void ISmallBlockAllocator::ReleaseAll() {
  // Changes the cache generation, so each thread discards its stacks when it next finds them
  // outdated. Handing the blocks back would be pointless, as their pages are freed below.
  if (UsesThreadCache()) ThreadCache::Invalidate();
  // Class locks before the pool lock, the order Trim takes them in.
  for (SmallBlockClass& size_class : classes_) size_class.lock.Lock();
  pool_lock_.Lock();
  // Neither Unlink nor the page headers are needed: the lists are emptied from the front, and all
  // links into the freed memory are cleared below.
  for (Superblock** list : {&free_superblocks_, &full_superblocks_}) {
    while (*list != nullptr) {
      Superblock* superblock = *list;
      *list = superblock->next;
      FreeSuperblock(superblock);
    }
  }
  free_superblock_count_ = 0;
  full_superblock_count_ = 0;
  for (SmallBlockClass& size_class : classes_) {
    size_class.partial_pages = nullptr;
    size_class.full_pages = nullptr;
    size_class.blocks_in_use.store(0, std::memory_order_relaxed);
    size_class.bytes_in_use.store(0, std::memory_order_relaxed);
    size_class.pages.store(0, std::memory_order_relaxed);
  }
  pool_lock_.Unlock();
  for (SmallBlockClass& size_class : classes_) size_class.lock.Unlock();
}

void ISmallBlockAllocator::GetStats(SmallBlockStats* stats) {
  *stats = SmallBlockStats{};
  for (const SmallBlockClass& size_class : classes_) {
    stats->bytes_in_use += size_class.bytes_in_use.load(std::memory_order_relaxed);
    stats->blocks_in_use += size_class.blocks_in_use.load(std::memory_order_relaxed);
    stats->pages += size_class.pages.load(std::memory_order_relaxed);
  }
  // Counters read while others change them may briefly disagree.
  uint64_t page_bytes = stats->pages * kPageSize;
  // Pages count at their full 16384 bytes, so headers and unusable tails show up as free: one page
  // with a single 8-byte block reports 16376. The test keeps the unsigned difference from
  // wrapping.
  stats->free_bytes = page_bytes > stats->bytes_in_use ? page_bytes - stats->bytes_in_use : 0;
}

}  // namespace tsr
