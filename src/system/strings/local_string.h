#pragma once
// LocalString<N>: an engine string that carries an inline block of N+1
// characters and uses it while the text fits and the block is free, the engine
// heap otherwise. The inline block is never shared: copies take the characters.

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "system/strings/string_block.h"
#include "system/strings/string_view.h"

namespace tsr {

template <uint32_t N>
class LocalString : public StringOps<LocalString<N>, char> {
  using Ops = StringOps<LocalString<N>, char>;

 public:
  static constexpr uint32_t kInlineCapacity = N + 1;

  LocalString() = default;
  LocalString(const char* text) { this->Assign(text); }  // NOLINT: implicit by design
  LocalString(StringView text) { this->Assign(text); }   // NOLINT: implicit by design
  LocalString(const LocalString& other) { this->Assign(other.view()); }
  LocalString(LocalString&& other) noexcept { TakeFrom(other); }
  LocalString& operator=(const LocalString& other) {
    if (this != &other) this->Assign(other.view());
    return *this;
  }
  LocalString& operator=(LocalString&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return *this;
  }
  LocalString& operator=(const char* text) {
    this->Assign(text);
    return *this;
  }
  LocalString& operator=(StringView text) {
    this->Assign(text);
    return *this;
  }
  ~LocalString() { this->Release(); }

  void ReleaseBuffer() { this->Release(); }

  // True while the text lives in the inline block.
  bool IsInline() const { return text_ && text_ == inline_.text(); }

 private:
  friend Ops;

  char* RawText() const { return text_; }
  void SetRawText(char* text) { text_ = text; }
  StringBlockHeader* AllocateBlock(uint32_t capacity) {
    if (capacity <= kInlineCapacity && !inline_in_use_) {
      inline_in_use_ = true;
      return inline_.Take();
    }
    return string_internal::AllocateHeapBlock(capacity, sizeof(char));
  }
  void FreeBlock(StringBlockHeader* header) {
    if (header == inline_.header()) {
      inline_in_use_ = false;
    } else {
      string_internal::FreeHeapBlock(header);
    }
  }

  // A heap text moves over; an inline one is copied.
  void TakeFrom(LocalString& other) {
    if (other.text_ && !other.IsInline()) {
      this->Release();
      text_ = std::exchange(other.text_, nullptr);
    } else {
      this->Assign(other.view());
      other.Release();
    }
  }

  char* text_ = nullptr;
  string_internal::InlineBlock<char, kInlineCapacity> inline_;
  bool inline_in_use_ = false;
};

// printf into `text` with room for `capacity` characters and the NUL, as
// vsnprintf with that size: a longer result is cut. Answers vsnprintf's
// result; a negative one (a format error), or no room to be had, empties the
// string.
template <uint32_t N>
[[gnu::format(printf, 3, 4)]] int LocalStringFormat(LocalString<N>& text, uint32_t capacity,
                                                    const char* format, ...) {
  text.SetLength(0);
  char* buffer = nullptr;  // a capacity of 0 only measures
  if (capacity > 0) {
    if (!text.Reserve(capacity, 0, false)) return -1;
    buffer = text.MakeUnique();
    if (buffer == nullptr) return -1;
  }
  va_list args;
  va_start(args, format);
  // Measuring passes no buffer and no size, as vsnprintf allows.
  const int result = buffer != nullptr ? std::vsnprintf(buffer, capacity, format, args)
                                       : std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (capacity > 0) {
    text.SetLength(result < 0 ? 0 : std::min(static_cast<uint32_t>(result), capacity - 1));
  }
  return result;
}

using LocalString4 = LocalString<4>;
using LocalString16 = LocalString<16>;
using LocalString32 = LocalString<32>;
using LocalString64 = LocalString<64>;
using LocalString128 = LocalString<128>;
using LocalString256 = LocalString<256>;
using LocalString280 = LocalString<280>;
using LocalString512 = LocalString<512>;
using LocalString1023 = LocalString<1023>;
using LocalString1024 = LocalString<1024>;
using LocalString4096 = LocalString<4096>;

}  // namespace tsr
