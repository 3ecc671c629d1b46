#include "system/strings/name_pool.h"

#include <cstring>

#include "platform/process/address_range.h"
#include "system/log/log.h"

namespace tsr {

namespace {

uint32_t HashBytes(const char* text, uint32_t length) {
  uint32_t hash = 0;
  for (uint32_t i = 0; i < length; ++i) {
    hash = hash * 37 + static_cast<uint32_t>(static_cast<int8_t>(text[i]));
  }
  // Names that differ in their last characters (node1, node2, ...) give neighbouring sums; the
  // map takes its home slot and its tag from separate bits, so the bits are mixed first, or
  // such names crowd a few slots and every lookup compares against all of them.
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  hash ^= hash >> 16;
  return hash;
}

}  // namespace

uint32_t NamePool::PooledTextTraits::Hash(const char* key) {
  return HashBytes(key, static_cast<uint32_t>(std::strlen(key)));
}
uint32_t NamePool::PooledTextTraits::Hash(StringView key) {
  return HashBytes(key.text, key.length);
}
bool NamePool::PooledTextTraits::Equal(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}
bool NamePool::PooledTextTraits::Equal(const char* a, StringView b) {
  return std::strncmp(a, b.text, b.length) == 0 && a[b.length] == '\0';
}

NamePool::NamePool(uint32_t capacity) {
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  if (capacity < 1) capacity = 1;
  start_ = static_cast<char*>(platform::ReserveAddressRange(capacity));
  if (start_ == nullptr) {
    // Without a range every text is refused; the empty text still has a home.
    static char empty_text[1] = {0};
    start_ = empty_text;
    capacity = 1;
  } else {
    capacity_ = capacity;
  }
  end_ = start_ + capacity;
  start_[0] = '\0';
  next_ = start_ + 1;
  texts_.Insert(start_);
}

NamePool::~NamePool() {
  platform::ReleaseAddressRange(capacity_ ? start_ : nullptr, capacity_);
}

uint32_t NamePool::UsedBytes() const {
  return static_cast<uint32_t>(next_ - start_);
}

const char* NamePool::Find(const char* text) {
  if (text == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t slot = texts_.Find(text);
  return slot == texts_.Capacity() ? nullptr : texts_.EntryAt(slot).key;
}

const char* NamePool::Intern(const char* text) {
  if (text == nullptr) return nullptr;
  return InternN(text, static_cast<uint32_t>(std::strlen(text)));
}

const char* NamePool::InternN(const char* text, uint32_t length) {
  if (text == nullptr) return nullptr;
  length = static_cast<uint32_t>(strnlen(text, length));
  std::lock_guard<std::mutex> lock(mutex_);
  return InternLocked(StringView(text, length));
}

const char* NamePool::InternLocked(StringView text) {
  uint32_t slot = texts_.Find(text);
  if (slot != texts_.Capacity()) return texts_.EntryAt(slot).key;
  if (static_cast<uint64_t>(end_ - next_) < uint64_t{text.length} + 1) {
    if (!reported_full_) LogPrintf(ERROR, DEFAULT, "Name pool is full (%u bytes)", capacity_);
    reported_full_ = true;
    return nullptr;
  }
  char* copy = next_;
  std::memcpy(copy, text.text, text.length);
  copy[text.length] = '\0';
  next_ += text.length + 1;
  texts_.Insert(copy);
  return copy;
}

}  // namespace tsr
