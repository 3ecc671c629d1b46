#pragma once
// The text configuration of IK nodes: signed axes ("+x" .. "-z") and comma-separated lists of
// bone names, kept as case-insensitive name hashes.

#include <cstdint>

namespace tsr {

class AnimCompileContext;

// The most bones a chain lists.
inline constexpr uint32_t kAnimMaxIkChainBones = 5;

// 0 to 5 for "+x", "+y", "+z", "-x", "-y", "-z" in any case; otherwise false, with an error when
// a context is given.
bool ParseIkAxis(const char* text, uint8_t& axis, AnimCompileContext* context);
// djb2 over the bytes with the ASCII case bit set; false for a null or empty text.
bool HashNameNoCase(const char* text, AnimCompileContext* context, uint32_t& hash);
// Splits a copy of `text` at commas and hashes each trimmed item into `hashes` (room for
// `max_count`); false for an empty item, or past `max_count` with an error when a context is
// given. The text itself is not changed: it is the definition's stored value.
bool ParseIkChainConfig(const char* text, AnimCompileContext* context, uint32_t* hashes,
                        uint8_t& count, uint32_t max_count);

}  // namespace tsr
