/*
 * Splits a block of HTTP header lines in place: colons and value ends are overwritten with NULs,
 * and the name and value of each line are reported as offsets into the same text. The length
 * counts the closing NUL, and success needs an empty line directly before it. On failure the text
 * may already be partly cut.
 */
#include "system/http/internal/http_header_block.h"

namespace tsr {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

HeaderBlockResult ParseHttpHeaderBlock(char* text, uint64_t length, uint64_t* name_offsets,
                                       uint64_t* value_offsets, uint64_t* count) {
  *count = 0;
  uint64_t position = 0;
  while (position < length) {
    if (IsLineEnd(text[position])) {
      // The empty line must close the block exactly.
      const uint64_t end = position + 2 + (text[position] == '\r' ? 1 : 0);
      // For "A: b\r\n\r\n" the length is 9 and the empty line starts at 6, so end is 6 + 2 + 1 =
      // 9. Testing end first keeps both reads inside the text.
      const bool closed = end == length && text[end - 2] == '\n' && text[end - 1] == '\0';
      return closed ? HeaderBlockResult::kOk : HeaderBlockResult::kMalformed;
    }
    if (*count == kMaxResponseHeaders) return HeaderBlockResult::kTooManyHeaders;

    const uint64_t name = position;
    uint64_t colon = name;
    while (colon < length && text[colon] != ':' && !IsLineEnd(text[colon]) && text[colon] != 0) {
      ++colon;
    }
    if (colon >= length || text[colon] != ':') return HeaderBlockResult::kMalformed;
    text[colon] = '\0';

    uint64_t value = colon + 1;
    while (value < length && IsBlank(text[value])) ++value;
    if (value >= length) return HeaderBlockResult::kMalformed;
    uint64_t line_end = value;
    while (line_end < length && !IsLineEnd(text[line_end]) && text[line_end] != 0) ++line_end;
    // A NUL inside the value would end its text early: the caller would read another value.
    if (line_end >= length || text[line_end] == 0) return HeaderBlockResult::kMalformed;

    // Saved first because a value without trailing blanks ends right here, and the NUL below would
    // overwrite the character that tells CR LF from a bare LF.
    const char end_char = text[line_end];
    uint64_t value_end = line_end;
    while (value_end > value && IsBlank(text[value_end - 1])) --value_end;
    text[value_end] = '\0';

    uint64_t next = line_end + 1;
    if (end_char == '\r') {
      if (next >= length || text[next] != '\n') return HeaderBlockResult::kMalformed;
      ++next;
    }
    if (next >= length) return HeaderBlockResult::kMalformed;

    name_offsets[*count] = name;
    value_offsets[*count] = value;
    ++*count;
    position = next;
  }
  return HeaderBlockResult::kMalformed;
}

}  // namespace tsr
