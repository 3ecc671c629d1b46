#pragma once
// The text-keyed HashMap instances. Text keys hash as h = h * 37 + c over signed bytes from 0
// and are equal when they are the same pointer or both non-null with equal bytes.
//
// StringKeyHashMap keys are text pointers the map neither copies nor owns, and its Insert adds
// without looking for the key (a later lookup finds the entry it meets first). StringHashSet
// keys are engine strings: the set holds one reference per key.

#include <cstdint>

#include "system/containers/hash_map.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"

namespace tsr {

inline bool TextKeysEqual(const char* a, const char* b) {
  return a == b || (a != nullptr && b != nullptr && StrCmp(a, b) == 0);
}

struct TextKeyTraits {
  static uint32_t Hash(const char* key) { return HashTextKey(key); }
  static bool Equal(const char* a, const char* b) { return TextKeysEqual(a, b); }
};

struct AlwaysAddTextKeyTraits : TextKeyTraits {
  static constexpr bool kInsertAlwaysAdds = true;
};

// Engine-string keys; lookups may also pass a plain text. The empty engine string is null, so
// here null and "" are the same key (both hash to 0).
struct StringKeyTraits {
  static uint32_t Hash(const DynStringBase& key) { return HashTextKey(key.data()); }
  static uint32_t Hash(const char* key) { return HashTextKey(key); }
  static bool Equal(const DynStringBase& a, const DynStringBase& b) { return Equal(a, b.data()); }
  static bool Equal(const DynStringBase& a, const char* b) {
    return a.data() == b || StrCmp(a.data() ? a.data() : "", b ? b : "") == 0;
  }
};

template <typename V>
using StringKeyHashMap = HashMap<const char*, V, AlwaysAddTextKeyTraits>;

template <typename V = HashSetNoValue, typename Traits = StringKeyTraits>
using StringHashSet = HashMap<DynStringBase, V, Traits>;

}  // namespace tsr
