#pragma once
// Non-owning text handles: CStr (a NUL-terminated text passed by value) and
// StringView (a pointer and a 32-bit length; the text need not end in NUL).

#include <cstdint>
#include <string>
#include <string_view>

namespace tsr {

class CStr {
 public:
  constexpr CStr() = default;
  constexpr CStr(const char* text) : text_(text) {}  // NOLINT: implicit by design

  constexpr const char* get() const { return text_; }
  // Never null: an absent text reads as "".
  constexpr const char* c_str() const { return text_ ? text_ : ""; }
  constexpr operator const char*() const { return text_; }  // NOLINT

 private:
  const char* text_ = nullptr;
};

struct StringView {
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  const char* text = nullptr;
  uint32_t length = 0;

  constexpr StringView() = default;
  constexpr StringView(const char* text, uint32_t length) : text(text), length(length) {}
  // A NUL-terminated text (a literal included); null is the empty view.
  constexpr StringView(const char* text)  // NOLINT: implicit by design
      : text(text),
        length(text ? static_cast<uint32_t>(std::char_traits<char>::length(text)) : 0) {}
  constexpr StringView(CStr text) : StringView(text.get()) {}  // NOLINT
  constexpr StringView(std::string_view text)                  // NOLINT
      : text(text.data()), length(static_cast<uint32_t>(text.size())) {}

  constexpr bool empty() const { return length == 0; }
  constexpr std::string_view sv() const { return {text ? text : "", length}; }
  std::string str() const { return std::string(sv()); }

  // First index >= start that holds c, or kNotFound (also when start >= length).
  constexpr uint32_t FindChar(char c, uint32_t start = 0) const {
    for (uint32_t i = start; i < length; ++i) {
      if (text[i] == c) return i;
    }
    return kNotFound;
  }

  friend constexpr bool operator==(StringView a, StringView b) { return a.sv() == b.sv(); }
  friend constexpr bool operator==(StringView a, const char* b) { return a == StringView(b); }
};

}  // namespace tsr
