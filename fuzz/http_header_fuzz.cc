// A server's response header block, as the transfer collects it from libcurl's header lines
// (at most its 4 KiB buffer, then a NUL) and parses it in place. A block that parses has at most
// the header cap, every name and value inside the block, names without separators, and values
// trimmed; a block cut short never parses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/truncation_check.h"
#include "system/http/internal/http_header_block.h"

namespace {

// The transfer's header buffer less its terminator.
constexpr size_t kMaxInputBytes = 4095;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool Parse(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  uint64_t names[tsr::kMaxResponseHeaders];
  uint64_t values[tsr::kMaxResponseHeaders];
  uint64_t count = 0;
  const tsr::HeaderBlockResult result =
      tsr::ParseHttpHeaderBlock(text.data(), text.size(), names, values, &count);
  if (count > tsr::kMaxResponseHeaders) __builtin_trap();
  if (result != tsr::HeaderBlockResult::kOk) return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (names[i] >= text.size() || values[i] >= text.size()) __builtin_trap();
    // Both end in a NUL inside the block (the last byte is one).
    const char* name = text.data() + names[i];
    const char* value = text.data() + values[i];
    const size_t name_length = std::strlen(name);
    const size_t value_length = std::strlen(value);
    if (std::strpbrk(name, ":\r\n") != nullptr || std::strpbrk(value, "\r\n") != nullptr) {
      __builtin_trap();
    }
    if (value_length > 0 && (IsBlank(value[0]) || IsBlank(value[value_length - 1]))) {
      __builtin_trap();
    }
    // A name ends before its value starts.
    if (names[i] + name_length >= values[i]) __builtin_trap();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  tsr::fuzz::CheckCutInputsFail(data, size, Parse);
  return 0;
}
