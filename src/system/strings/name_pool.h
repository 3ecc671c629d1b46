#pragma once
// NamePool: one pooled copy of every text handed to it, in a single address range reserved at
// construction, so that a pooled text never moves and every pooled address lies within the
// range. Callers that measure names as offsets (animation name ids) rely on both.
//
//   NamePool pool;
//   const char* a = pool.Intern("walk");
//   const char* b = pool.InternN("walking", 4);  // a == b

#include <cstdint>
#include <mutex>

#include "system/containers/hash_map.h"
#include "system/core/disable_copy.h"
#include "system/strings/string_view.h"

namespace tsr {

class NamePool : CDisableCopyMove {
 public:
  // Generous for every name a game loads; only the pages written are committed.
  static constexpr uint32_t kDefaultCapacity = 64u << 20;
  // Offsets from the range's start must fit a signed 32-bit id.
  static constexpr uint32_t kMaxCapacity = 0x7FFFFFFFu;

  explicit NamePool(uint32_t capacity = kDefaultCapacity);
  virtual ~NamePool();

  // The pooled address of a text equal to `text`, or null when none is pooled (or text is null).
  virtual const char* Find(const char* text);
  // The pooled copy of `text`, added when absent; null for a null text or a full pool.
  virtual const char* Intern(const char* text);
  // The same for the first `length` characters (fewer when a NUL comes first).
  virtual const char* InternN(const char* text, uint32_t length);

  // Pooled texts lie at or above Start() and below End().
  const char* Start() const { return start_; }
  const char* End() const { return end_; }
  bool Contains(const char* text) const { return text >= start_ && text < end_; }
  // When set, texts inside the range are interned again like any other.
  bool copy_all = false;
  // The pooled empty text; the first text of the pool.
  const char* EmptyText() const { return start_; }
  // Bytes taken by pooled texts, their NULs included.
  uint32_t UsedBytes() const;

 private:
  struct PooledTextTraits {
    static uint32_t Hash(const char* key);
    static uint32_t Hash(StringView key);
    static bool Equal(const char* a, const char* b);
    static bool Equal(const char* a, StringView b);
  };

  const char* InternLocked(StringView text);

  char* start_ = nullptr;
  char* end_ = nullptr;
  char* next_ = nullptr;
  uint32_t capacity_ = 0;
  bool reported_full_ = false;
  std::mutex mutex_;
  HashMap<const char*, HashSetNoValue, PooledTextTraits> texts_;
};

}  // namespace tsr
