#pragma once
// The response header block of one transfer, parsed in place.

#include <cstdint>

namespace tsr {

enum class HeaderBlockResult { kOk, kTooManyHeaders, kMalformed };

// At most this many headers are taken from one response.
inline constexpr uint32_t kMaxResponseHeaders = 64;

// Parses a response header block in place: `length` is the text's length
// plus its NUL. Lines are "name: value" ending in "\r\n" (or "\n"); the block
// ends with an empty line. Names and values become NUL-terminated texts at the
// stored offsets, values without leading or trailing blanks. The offset arrays
// hold kMaxResponseHeaders entries.
HeaderBlockResult ParseHttpHeaderBlock(char* text, uint64_t length, uint64_t* name_offsets,
                                       uint64_t* value_offsets, uint64_t* count);

}  // namespace tsr
