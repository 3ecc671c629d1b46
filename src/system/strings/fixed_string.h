#pragma once
// FixedString<N>: a string that is only its inline block of N+1 characters. It
// never allocates: a text longer than N characters keeps its first N, and the
// operation that had to cut it answers false.

#include <cstdarg>
#include <cstdint>

#include "system/strings/string_block.h"
#include "system/strings/string_view.h"
#include "system/strings/text.h"

namespace tsr {

template <uint32_t N>
class FixedString : public StringOps<FixedString<N>, char> {
  using Ops = StringOps<FixedString<N>, char>;

 public:
  static constexpr uint32_t kCapacity = N + 1;

  FixedString() = default;
  FixedString(const char* text) { Assign(text); }  // NOLINT: implicit by design
  FixedString(StringView text) { Assign(text); }   // NOLINT: implicit by design
  FixedString(const FixedString& other) { Assign(other.view()); }
  FixedString& operator=(const FixedString& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  FixedString& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  FixedString& operator=(StringView text) {
    Assign(text);
    return *this;
  }
  ~FixedString() { this->Release(); }

  void ReleaseBuffer() { this->Release(); }

  bool Assign(const char* text, uint32_t length) {
    bool fits = length <= N;
    return Ops::Assign(text, fits ? length : N) && fits;
  }
  bool Assign(const char* text) { return Assign(text, string_internal::TextLength(text)); }
  bool Assign(StringView text) { return Assign(text.text, text.length); }

  bool Append(const char* text, int32_t count = -1) {
    uint64_t n = count < 0 ? string_internal::TextLength(text) : static_cast<uint64_t>(count);
    if (!text) return true;
    uint32_t room = N - this->Length();
    bool fits = n <= room;
    return Ops::Append(text, static_cast<int32_t>(fits ? n : room)) && fits;
  }
  bool Append(StringView text) {
    if (text.length > 0x7FFFFFFFu) return false;
    return Append(text.text, static_cast<int32_t>(text.length));
  }
  bool AppendChar(char c) { return this->Length() < N && Ops::AppendChar(c); }

  // The decimal value of the text, or `fallback` when it is empty, holds no
  // number or is out of the 32-bit range. Trailing text is ignored.
  int32_t ToInt(int32_t fallback) const { return TextToInt32(this->c_str(), fallback); }

  // Removes trailing white space in place.
  void TrimRight() {
    uint32_t length = this->Length();
    uint32_t end = length;
    const char* text = this->c_str();
    while (end > 0 && IsTextSpace(text[end - 1])) --end;
    if (end == length || !this->MakeUnique()) return;
    this->SetLengthUnchecked(end);
  }

  // Removes leading and trailing white space in place.
  void Trim() {
    uint32_t length = this->Length();
    uint32_t start = 0;
    const char* text = this->c_str();
    while (start < length && IsTextSpace(text[start])) ++start;
    if (start > 0) {
      char* out = this->MakeUnique();
      if (!out) return;
      std::memmove(out, out + start, length - start + 1);
      this->SetLengthUnchecked(length - start);
    }
    TrimRight();
  }

  // Replaces the extension of the last path component, or adds one when it has
  // none: the dot is looked for after the last '/', '\\' or ':' only, so a dot
  // in a folder name stays. `extension` comes without its dot; null is empty.
  bool SetExtension(const char* extension) {
    uint32_t dot = ExtensionDotIndex(this->view());
    bool ok = true;
    if (dot != StringView::kNotFound) {
      if (!this->MakeUnique()) return false;
      this->SetLengthUnchecked(dot + 1);
    } else {
      ok = AppendChar('.');
    }
    return Append(extension, -1) && ok;
  }

 private:
  friend Ops;

  char* RawText() const { return in_use_ ? const_cast<char*>(block_.text()) : nullptr; }
  void SetRawText(char* text) { in_use_ = text != nullptr; }
  StringBlockHeader* AllocateBlock(uint32_t capacity) {
    if (in_use_ || capacity > kCapacity) return nullptr;
    in_use_ = true;
    return block_.Take();
  }
  void FreeBlock(StringBlockHeader*) { in_use_ = false; }

  string_internal::InlineBlock<char, kCapacity> block_;
  bool in_use_ = false;
};

using FixedString32 = FixedString<32>;
using FixedString64 = FixedString<64>;
using FixedString128 = FixedString<128>;
using FixedString256 = FixedString<256>;
using FixedString280 = FixedString<280>;
using FixedString512 = FixedString<512>;
using FixedString1023 = FixedString<1023>;
using FixedString1024 = FixedString<1024>;

}  // namespace tsr
