/*
 * Hands out zero-filled, 8-aligned room from a chain of blocks, of which only the newest is still
 * being filled. Interned texts take their room the same way. A text is looked up by address first
 * and by content second, so one already in the arena is neither hashed nor copied again. Room goes
 * back only from the end of the newest block, or all at once when the arena is destroyed.
 */
#include "formats/lexer/c_parser_arena.h"

#include <algorithm>
#include <cstring>

#include "system/memory/memory.h"

namespace tsr {

namespace {

constexpr uintptr_t kAlignment = 8;
constexpr uint64_t kMaxGrownBlock = 1u << 20;

char* AlignUp(char* pointer) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
  return reinterpret_cast<char*>((value + kAlignment - 1) & ~(kAlignment - 1));
}

}  // namespace

uint32_t IStaticBuffer::KeyTraits::Hash(const Key& key) {
  uint32_t hash = 0x6BA76141u;
  for (uint32_t i = 0; i < key.length; ++i) {
    // Sign-extending through int8_t gives the same hash whether char is signed or not: 0xE9 enters
    // as 0xFFFFFFE9.
    const uint32_t byte =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(key.text[i])));
    hash = (hash ^ byte) * 0x63CB3239u;
  }
  return hash;
}

bool IStaticBuffer::KeyTraits::Equal(const Key& a, const Key& b) {
  return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
}

IStaticBuffer* IStaticBuffer::Create(uint32_t size) {
  return new IStaticBuffer(size);
}

IStaticBuffer::IStaticBuffer(uint32_t size) : block_size_(std::max<uint32_t>(size, 8)) {
  AddBlock(block_size_);
}

IStaticBuffer::~IStaticBuffer() {
  for (Block& block : blocks_) MemFree(block.start);
}

void IStaticBuffer::AddBlock(uint32_t size) {
  char* start = static_cast<char*>(MemAlloc(size));
  std::memset(start, 0, size);
  blocks_.Push(Block{start, start, start + size});
}

bool IStaticBuffer::Contains(const void* pointer) const {
  const char* p = static_cast<const char*>(pointer);
  for (uint32_t i = 0; i < blocks_.Count(); ++i) {
    const Block& block = blocks_[i];
    if (block.start <= p && p < block.position) return true;
  }
  return false;
}

const char* IStaticBuffer::Find(const char* text) const {
  return Find(text, static_cast<uint32_t>(std::strlen(text)));
}

const char* IStaticBuffer::Find(const char* text, uint32_t length) const {
  if (Contains(text)) return text;
  const uint32_t slot = interned_.Find(Key{text, length});
  return slot == interned_.Capacity() ? nullptr : interned_.EntryAt(slot).key.text;
}

const char* IStaticBuffer::Intern(const char* text) {
  return Intern(text, static_cast<uint32_t>(std::strlen(text)));
}

const char* IStaticBuffer::Intern(const char* text, uint32_t length) {
  if (const char* found = Find(text, length)) return found;
  char* copy = static_cast<char*>(Alloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  // The key points at the copy, since the caller's text may be gone by the next lookup. Its length
  // leaves out the terminator.
  interned_.Insert(Key{copy, length});
  return copy;
}

void* IStaticBuffer::Alloc(uint32_t size) {
  if (size == 0) return nullptr;
  Block* block = &blocks_.Back();
  char* start = AlignUp(block->position);
  // Rounding up can pass the end, so that is tested before the subtraction, whose negative result
  // would become a huge unsigned number. In an aligned 20-byte block filled to offset 17, the
  // start lands on offset 24.
  if (start > block->end || static_cast<uint64_t>(block->end - start) < size) {
    // Full: a new block keeps every text handed out so far in place. Blocks double (to a
    // bound) so that a large arena stays a short list of blocks.
    const uint64_t last = static_cast<uint64_t>(block->end - block->start);
    const uint64_t grown = std::min<uint64_t>(last * 2, kMaxGrownBlock);
    // After an 8192-byte block, a request for 100 bytes adds 16384 and one for 40000 adds exactly
    // 40000.
    AddBlock(static_cast<uint32_t>(std::max<uint64_t>({block_size_, grown, size})));
    block = &blocks_.Back();
    // Not rounded up, so the alignment here rests on what MemAlloc returns.
    start = block->start;
  }
  block->position = start + size;
  return start;
}

void* IStaticBuffer::AllocCopy(uint32_t size, const void* source) {
  void* block = Alloc(size);
  if (block != nullptr) std::memcpy(block, source, size);
  return block;
}

// Stops at the start of the newest block; older blocks are not touched. The intern set is not
// updated, so the bytes given back must not belong to an interned text.
void IStaticBuffer::FreeTop(uint32_t size) {
  Block& block = blocks_.Back();
  size = std::min<uint32_t>(size, static_cast<uint32_t>(block.position - block.start));
  block.position -= size;
  std::memset(block.position, 0, size);
}

}  // namespace tsr
