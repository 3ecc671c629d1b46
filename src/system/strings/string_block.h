#pragma once
// The text block shared by every owning string kind (DynStringBase, UnicodeString,
// LocalString, FixedString): a 12-byte header {capacity, length, count} directly
// followed by the characters. StringOps holds the one copy of the block rules
// (reserve, assign, append, two-pass format); each kind only decides where a new
// block lives and how one is given back.

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "system/strings/string_view.h"

namespace tsr {

struct StringBlockHeader {
  explicit StringBlockHeader(uint32_t capacity) : capacity(capacity), length(0), count(0) {}

  uint32_t capacity;           // characters the block holds, the NUL included
  uint32_t length;             // characters in use, the NUL excluded
  std::atomic<int32_t> count;  // strings that refer to the block
};
static_assert(sizeof(StringBlockHeader) == 12, "the characters follow a 12-byte header");

namespace string_internal {

inline constexpr uint64_t kMaxCapacity = 0xFFFFFFFFu;

template <class CharT>
inline StringBlockHeader* HeaderOf(CharT* text) {
  auto* bytes = reinterpret_cast<unsigned char*>(text) - sizeof(StringBlockHeader);
  return std::launder(reinterpret_cast<StringBlockHeader*>(bytes));
}

template <class CharT>
inline CharT* TextOf(StringBlockHeader* header) {
  return reinterpret_cast<CharT*>(reinterpret_cast<unsigned char*>(header) +
                                  sizeof(StringBlockHeader));
}

// A block on the engine heap: the header and exactly `capacity` characters.
// Null when the heap has nothing to give.
StringBlockHeader* AllocateHeapBlock(uint32_t capacity, uint32_t char_size);
void FreeHeapBlock(StringBlockHeader* header);

// The block a local or fixed string carries inside itself. Left uninitialised
// until taken, so a large inline block costs nothing to construct.
template <class CharT, uint32_t kCapacity>
struct InlineBlock {
  StringBlockHeader* Take() { return new (bytes) StringBlockHeader(kCapacity); }
  StringBlockHeader* header() { return std::launder(reinterpret_cast<StringBlockHeader*>(bytes)); }
  CharT* text() { return reinterpret_cast<CharT*>(bytes + sizeof(StringBlockHeader)); }
  const CharT* text() const {
    return reinterpret_cast<const CharT*>(bytes + sizeof(StringBlockHeader));
  }

  alignas(
      StringBlockHeader) unsigned char bytes[sizeof(StringBlockHeader) + kCapacity * sizeof(CharT)];
};

template <class CharT>
inline uint32_t TextLength(const CharT* text) {
  return text ? static_cast<uint32_t>(std::char_traits<CharT>::length(text)) : 0;
}

}  // namespace string_internal

// Derived provides (reachable through friendship):
//   CharT* RawText() const;              null for the empty string
//   void SetRawText(CharT* text);
//   StringBlockHeader* AllocateBlock(uint32_t capacity);  header built, or null
//   void FreeBlock(StringBlockHeader* header);
template <class Derived, class CharT>
class StringOps {
 public:
  using Char = CharT;

  // Never null: the empty string reads as "".
  const CharT* c_str() const {
    const CharT* text = raw();
    return text ? text : kEmptyText;
  }
  uint32_t Length() const { return raw() ? header()->length : 0; }
  uint32_t Capacity() const { return raw() ? header()->capacity : 0; }
  bool IsEmpty() const { return Length() == 0; }
  // True when this string is the only holder of its block.
  bool IsUnique() const { return raw() && header()->count.load(std::memory_order_acquire) == 1; }

  std::basic_string_view<CharT> sv() const { return {c_str(), Length()}; }
  StringView view() const requires std::same_as<CharT, char> { return {c_str(), Length()}; }

  template <class Other>
  bool operator==(const StringOps<Other, CharT>& other) const {
    return sv() == other.sv();
  }
  bool operator==(StringView other) const requires std::same_as<CharT, char> {
    return sv() == other.sv();
  }

  // Drops this string's reference; the last holder gives the block back.
  void Release() {
    CharT* text = raw();
    if (!text) return;
    self().SetRawText(nullptr);
    ReleaseBlock(string_internal::HeaderOf(text));
  }

  // Afterwards the string is unique with capacity >= minimum (true), or unchanged
  // (false). A new block has capacity max(minimum, length + extra); with `keep`
  // the text is copied and never cut, without it the new block starts empty.
  bool Reserve(uint32_t minimum, uint32_t extra, bool keep) {
    return Reserve(minimum, extra, keep, nullptr);
  }

  // Replaces the text. Assigning nothing keeps the string's own block (emptied)
  // and never touches a block it shares.
  bool Assign(const CharT* text, uint32_t length) {
    if (text && length > 0) {
      if (uint64_t{length} + 1 > string_internal::kMaxCapacity) return false;
      Retired retired(this);  // `text` may lie in the block being replaced
      if (!Reserve(length + 1, 0, false, &retired)) return false;
      CharT* out = raw();
      std::memmove(out, text, size_t{length} * sizeof(CharT));
      SetLengthUnchecked(length);
      return true;
    }
    CharT* old = raw();
    if (!old) return true;
    if (!IsUnique() || header()->capacity == 0) {
      if (!Reserve(std::max(header()->length, 1u), 0, false)) return false;
    }
    SetLengthUnchecked(0);
    return true;
  }

  // A NUL-terminated text; null empties the string.
  bool Assign(const CharT* text) { return Assign(text, string_internal::TextLength(text)); }
  bool Assign(std::basic_string_view<CharT> text) {
    if (text.size() >= string_internal::kMaxCapacity) return false;
    return Assign(text.data(), static_cast<uint32_t>(text.size()));
  }
  bool Assign(StringView text) requires std::same_as<CharT, char> {
    return Assign(text.text, text.length);
  }

  // Appends `count` characters, or up to the NUL when count is negative.
  bool Append(const CharT* text, int32_t count = -1) {
    uint64_t n = count < 0 ? string_internal::TextLength(text) : static_cast<uint64_t>(count);
    if (!text || n == 0) return true;
    uint32_t length = Length();
    uint64_t needed = uint64_t{length} + n + 1;
    if (needed > string_internal::kMaxCapacity) return false;
    Retired retired(this);  // `text` may lie in the block being replaced
    if (!Reserve(static_cast<uint32_t>(needed), 8, true, &retired)) return false;
    std::memmove(raw() + length, text, n * sizeof(CharT));
    SetLengthUnchecked(static_cast<uint32_t>(length + n));
    return true;
  }
  bool Append(StringView text) requires std::same_as<CharT, char> {
    if (text.length > 0x7FFFFFFFu) return false;
    return Append(text.text, static_cast<int32_t>(text.length));
  }

  bool AppendChar(CharT c) {
    uint32_t length = Length();
    if (uint64_t{length} + 2 > string_internal::kMaxCapacity) return false;
    if (!Reserve(length + 2, 8, true)) return false;
    raw()[length] = c;
    SetLengthUnchecked(length + 1);
    return true;
  }

  // The writable text of a unique block (a new one holds length + 8), or null
  // when no block could be had.
  CharT* MakeUnique() {
    uint32_t length = Length();
    if (!Reserve(length + 1, 8, true)) return nullptr;
    return raw();
  }

  // Sets the length after the caller wrote characters into reserved room; the
  // NUL is written here. Lengths beyond the block are cut to capacity - 1.
  void SetLength(uint32_t length) {
    if (!raw()) return;
    SetLengthUnchecked(std::min(length, header()->capacity - 1));
  }

  // printf into the string after its text: one pass when `hint` characters
  // suffice, else a second pass into a block of exactly the needed size. A
  // format error leaves the old text. False when the text is not complete.
  [[gnu::format(printf, 3, 4)]] bool AppendFormat(int32_t hint, const char* format,
                                                  ...) requires std::same_as<CharT, char> {
    va_list args;
    va_start(args, format);
    bool ok = AppendFormatV(Length(), hint, format, args);
    va_end(args);
    return ok;
  }
  // As AppendFormat, from position 0: the old text is replaced.
  [[gnu::format(printf, 3, 4)]] bool Format(int32_t hint, const char* format,
                                            ...) requires std::same_as<CharT, char> {
    va_list args;
    va_start(args, format);
    bool ok = AppendFormatV(0, hint, format, args);
    va_end(args);
    return ok;
  }
  // Formats at `start` (cut to the current length), replacing what follows it.
  // Arguments may point into the text before `start`, not at or after it.
  bool AppendFormatV(uint32_t start, int32_t hint, const char* format,
                     va_list args) requires std::same_as<CharT, char> {
    const uint32_t pos = std::min(start, Length());
    const bool keep = pos != 0;
    const uint64_t wanted = uint64_t{pos} + static_cast<uint64_t>(std::max(hint, 0)) + 1;
    // Arguments may point into this string's own block: `retired` keeps a
    // replaced block alive until both passes are done.
    Retired retired(this);
    if (wanted > string_internal::kMaxCapacity ||
        !Reserve(static_cast<uint32_t>(wanted), 0, keep, &retired)) {
      // The hint does not fit (a fixed string's full block); format into the
      // room there is, or give up when the string cannot be written at all.
      if (!Reserve(pos + 1, 0, keep, &retired)) return false;
    }
    uint32_t capacity = header()->capacity;
    int result = FormatInto(pos, capacity, format, args);
    if (result < 0) return FormatFailed(pos);
    uint64_t total = uint64_t{pos} + static_cast<uint64_t>(result);
    if (total < capacity) {
      SetLengthUnchecked(static_cast<uint32_t>(total));
      return true;
    }
    if (total + 1 > string_internal::kMaxCapacity ||
        !Reserve(static_cast<uint32_t>(total + 1), 0, keep, &retired)) {
      // Keep the cut text of the first pass.
      SetLengthUnchecked(capacity - 1);
      return false;
    }
    capacity = header()->capacity;
    result = FormatInto(pos, capacity, format, args);
    if (result < 0) return FormatFailed(pos);
    SetLengthUnchecked(
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{pos} + result, capacity - 1)));
    return uint64_t{pos} + result < capacity;
  }

 protected:
  StringOps() = default;
  ~StringOps() = default;

  CharT* raw() const { return static_cast<const Derived*>(this)->RawText(); }
  StringBlockHeader* header() const { return string_internal::HeaderOf(raw()); }
  Derived& self() { return static_cast<Derived&>(*this); }

  bool HasRoom(uint64_t minimum) const {
    return raw() && header()->count.load(std::memory_order_acquire) == 1 &&
           header()->capacity >= minimum;
  }

  void SetLengthUnchecked(uint32_t length) {
    header()->length = length;
    raw()[length] = CharT(0);
  }

  void AddReference() const { header()->count.fetch_add(1, std::memory_order_relaxed); }

  void ReleaseBlock(StringBlockHeader* block) {
    if (block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) self().FreeBlock(block);
  }

 private:
  static constexpr CharT kEmptyText[1] = {CharT(0)};

  // Blocks replaced during one operation, given back when it ends: its source
  // text or format arguments may point into them.
  class Retired {
   public:
    explicit Retired(StringOps* owner) : owner_(owner) {}
    ~Retired() {
      for (StringBlockHeader* block : blocks_) {
        if (block) owner_->ReleaseBlock(block);
      }
    }
    Retired(const Retired&) = delete;
    Retired& operator=(const Retired&) = delete;

    void Add(StringBlockHeader* block) {
      // An operation replaces at most two blocks (the two reserves of a format).
      (blocks_[0] ? blocks_[1] : blocks_[0]) = block;
    }

   private:
    StringOps* owner_;
    StringBlockHeader* blocks_[2] = {nullptr, nullptr};
  };

  int FormatInto(uint32_t pos, uint32_t capacity, const char* format,
                 va_list args) requires std::same_as<CharT, char> {
    va_list copy;
    va_copy(copy, args);
    int result = std::vsnprintf(raw() + pos, capacity - pos, format, copy);
    va_end(copy);
    return result;
  }

  // Reserve; with `retired`, the replaced block is given back only when the
  // caller's operation ends, so sources inside it stay readable until then.
  bool Reserve(uint32_t minimum, uint32_t extra, bool keep, Retired* retired) {
    CharT* old = raw();
    if (HasRoom(minimum)) return true;
    uint32_t old_length = old ? header()->length : 0;
    uint64_t capacity = std::max<uint64_t>(minimum, uint64_t{old_length} + extra);
    if (keep) capacity = std::max<uint64_t>(capacity, uint64_t{old_length} + 1);
    capacity = std::max<uint64_t>(capacity, 1);
    if (capacity > string_internal::kMaxCapacity) return false;
    StringBlockHeader* block = self().AllocateBlock(static_cast<uint32_t>(capacity));
    if (!block) return false;
    CharT* fresh = string_internal::TextOf<CharT>(block);
    uint32_t length = 0;
    if (old && keep) {
      // memmove: the block is fresh, but the optimiser cannot see that and warns of overlap.
      std::memmove(fresh, old, (size_t{old_length} + 1) * sizeof(CharT));
      length = old_length;
    }
    fresh[length] = CharT(0);
    block->length = length;
    block->count.store(1, std::memory_order_relaxed);
    if (old) {
      if (retired) {
        retired->Add(string_internal::HeaderOf(old));
      } else {
        ReleaseBlock(string_internal::HeaderOf(old));
      }
    }
    self().SetRawText(fresh);
    return true;
  }

  bool FormatFailed(uint32_t pos) {
    SetLengthUnchecked(pos);
    return false;
  }
};

}  // namespace tsr
