// PNG and JPEG file contents as a texture resource hands them to the decoder. A texture that
// decodes has the size it claims and a pixel per cell (ASan checks the reads); a file that
// decodes must not decode again once cut short of its end (the IEND chunk, the EOI marker:
// bytes after them are ignored by design, so cuts among them prove nothing).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/truncation_check.h"
#include "platform/render/software_texture.h"

namespace {

// Larger inputs only repeat the same chunk and marker parsers.
constexpr size_t kMaxInputBytes = 256 * 1024;
// Pixels a decode may make per input: a 16384-square header would otherwise allocate 1 GiB per
// run and say nothing more than a small one.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

bool Decode(const uint8_t* data, size_t size) {
  std::unique_ptr<tsr::SoftwareTexture> texture = tsr::DecodeTextureImage(data, size);
  if (texture == nullptr) return false;
  const uint64_t cells = uint64_t{texture->GetWidth()} * texture->GetHeight();
  if (cells == 0) __builtin_trap();
  // Touch the first and the last pixel: the rows must all be there.
  volatile uint32_t sum = texture->GetPixels()[0] + texture->GetPixels()[cells - 1];
  (void)sum;
  return true;
}

// The declared picture size, read before decoding so that huge pictures are skipped.
uint64_t DeclaredPixels(const uint8_t* data, size_t size) {
  auto be16 = [&](size_t at) { return uint32_t{data[at]} << 8 | data[at + 1]; };
  auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
  if (size >= 24 && data[0] == 0x89) return uint64_t{be32(16)} * be32(20);
  // JPEG: the first start-of-frame segment holds the height and the width.
  // Stray bytes and fill bytes are skipped as the decoder skips them.
  for (size_t at = 2; at + 9 <= size;) {
    const uint8_t marker = data[at + 1];
    if (data[at] != 0xFF || marker == 0xFF) {
      ++at;
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      return uint64_t{be16(at + 5)} * be16(at + 7);
    } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      at += 2;
    } else {
      at += 2 + be16(at + 2);
    }
  }
  return 0;
}

uint32_t BigEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Where the file's last part ends: after the IEND chunk, or after the EOI marker found by
// walking the segments and the entropy-coded data between them; 0 when there is none.
size_t FileEnd(const uint8_t* data, size_t size) {
  if (size >= 8 && data[0] == 0x89) {
    for (size_t at = 8; size - at >= 12;) {
      const uint32_t length = BigEndian(data + at, 4);
      if (length > size - at - 12) return 0;
      if (std::memcmp(data + at + 4, "IEND", 4) == 0) return at + 12 + length;
      at += 12 + length;
    }
    return 0;
  }
  for (size_t at = 2; at + 2 <= size;) {
    if (data[at] != 0xFF) {
      ++at;  // entropy-coded data
      continue;
    }
    const uint8_t marker = data[at + 1];
    if (marker == 0xD9) return at + 2;
    if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
      at += marker == 0xFF ? 1 : 2;
    } else if (at + 4 <= size) {
      at += 2 + BigEndian(data + at + 2, 2);
    } else {
      return 0;
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes || DeclaredPixels(data, size) > kMaxPixels) return 0;
  if (!Decode(data, size)) return 0;
  const size_t end = FileEnd(data, size);
  if (end != 0) tsr::fuzz::CheckCutInputsFail(data, end, Decode);
  return 0;
}
