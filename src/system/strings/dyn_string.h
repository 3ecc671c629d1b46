#pragma once
// The engine string: one pointer to reference-counted, copy-on-write text on the
// engine heap. Null is the empty string and allocates nothing; a copy shares the
// block (one atomic increment) and every writer first makes the block its own.

#include <cstdint>
#include <utility>

#include "system/strings/string_block.h"
#include "system/strings/string_view.h"

namespace tsr {

template <class CharT>
class BasicStringHolder : public StringOps<BasicStringHolder<CharT>, CharT> {
  using Ops = StringOps<BasicStringHolder<CharT>, CharT>;

 public:
  BasicStringHolder() = default;
  BasicStringHolder(const BasicStringHolder& other) : text_(other.text_) {
    if (text_) this->AddReference();
  }
  BasicStringHolder(BasicStringHolder&& other) noexcept
      : text_(std::exchange(other.text_, nullptr)) {}
  BasicStringHolder& operator=(const BasicStringHolder& other) {
    if (text_ != other.text_) {
      BasicStringHolder copy(other);
      std::swap(text_, copy.text_);
    }
    return *this;
  }
  BasicStringHolder& operator=(BasicStringHolder&& other) noexcept {
    if (this != &other) {
      this->Release();
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }
  ~BasicStringHolder() { this->Release(); }

  // The raw text pointer: null for the empty string.
  const CharT* data() const { return text_; }

 private:
  friend Ops;

  CharT* RawText() const { return text_; }
  void SetRawText(CharT* text) { text_ = text; }
  StringBlockHeader* AllocateBlock(uint32_t capacity) {
    return string_internal::AllocateHeapBlock(capacity, sizeof(CharT));
  }
  void FreeBlock(StringBlockHeader* header) { string_internal::FreeHeapBlock(header); }

  CharT* text_ = nullptr;
};

class DynStringBase : public BasicStringHolder<char> {
 public:
  DynStringBase() = default;
  DynStringBase(const char* text) { Assign(text); }  // NOLINT: implicit by design
  DynStringBase(StringView text) { Assign(text); }   // NOLINT: implicit by design
  DynStringBase(const DynStringBase&) = default;
  DynStringBase(DynStringBase&&) noexcept = default;
  DynStringBase& operator=(const DynStringBase&) = default;
  DynStringBase& operator=(DynStringBase&&) noexcept = default;
  DynStringBase& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  DynStringBase& operator=(StringView text) {
    Assign(text);
    return *this;
  }

  // The value of the text as a floating-point number, or `fallback` when the
  // text is empty, holds no number or is out of range. Trailing text is ignored.
  double ToFloat(double fallback) const;

  // Replaces the text with the UTF-8 form of a 0-terminated UTF-16 text, each
  // unit encoded alone (a surrogate pair becomes two 3-byte sequences). Returns
  // the new byte length. Null empties the string.
  uint32_t AssignUtf16(const char16_t* text);
  // The same text, encoded in one scratch buffer and assigned in one step.
  void FromUtf16(const char16_t* text);
};
static_assert(sizeof(DynStringBase) == sizeof(void*), "an engine string is one pointer");

// Assigns a NUL-terminated text; null empties the string.
DynStringBase& StringAssignCStr(DynStringBase& string, const char* text);

// A process-wide string that stays empty, for getters whose object is absent.
const DynStringBase& GetEmptyString();

// The pooled form of a text pointer. No name pool exists in this system, so
// the pointer comes back unchanged; declarations still route their texts here.
const char* InternName(const char* text);
void InternName(const char* text, const char** out);

}  // namespace tsr
