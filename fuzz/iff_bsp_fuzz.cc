// Arbitrary bytes as a chunked model file: every chunk is entered and left (with or without the
// end check, after reading some of it), and every "BSP0" chunk is read as a BSP tree. The first
// byte chooses between a file with its form header and a reader over a bare chunk stream. A walk
// that ends cleanly with every tree read must not end cleanly once the file is cut short.
// Bounded: each entered chunk moves the position on by its header at least, and nesting stops
// at the reader's limit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/truncation_check.h"
#include "system/io/read_status.h"
#include "system/io/stream.h"
#include "visual/model/bsp_tree.h"
#include "visual/model/iff.h"
#include "visual/model/material_name_table.h"

namespace {

// Whether every chunk of the level was walked to a clean end and every tree in it was read.
bool Walk(tsr::IffInput& iff, tsr::MaterialNameTable& names,
          const std::vector<std::string>& materials) {
  bool whole = true;
  char id[4];
  uint32_t size = 0;
  tsr::ReadStatus status;
  while ((status = iff.EnterChunk(id, size)) == tsr::ReadStatus::kOk) {
    if (std::memcmp(id, "BSP0", 4) == 0) {
      whole = tsr::BspTree::Read(iff, names, materials) != nullptr && whole;
    } else if (size % 3 == 0) {
      whole = Walk(iff, names, materials) && whole;
    } else if (size % 3 == 1) {
      iff.ReadU16();
    }
    iff.LeaveChunk(size % 2 == 0);
  }
  return status == tsr::ReadStatus::kEnded && whole;
}

// Reads the first `size` bytes; a bare chunk stream claims `claimed` bytes, however many are
// there, so that a cut stream is seen as cut.
bool Load(const uint8_t* data, size_t size, size_t claimed) {
  if (size < 1) return false;
  const std::vector<std::string> materials = {"stone", "grass", "wood"};
  tsr::MaterialNameTable names;
  tsr::CBufferInputStream stream(data + 1, size - 1);
  if (data[0] & 1) {
    tsr::IffInput iff(&stream, static_cast<uint32_t>(claimed - 1));
    return Walk(iff, names, materials);
  }
  tsr::IffInput iff;
  char form[4];
  return iff.Open(&stream, form) && Walk(iff, names, materials);
}

// The size a form header at `data` gives the whole file, or 0 when there is none.
size_t FormFileSize(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  return 8 + ((size_t{data[4]} << 24) | (size_t{data[5]} << 16) | (size_t{data[6]} << 8) | data[7]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bytes after the form are not part of it: cutting them off cuts nothing.
  if ((data[0] & 1) == 0 && FormFileSize(data + 1, size - 1) != size - 1) {
    Load(data, size, size);
    return 0;
  }
  tsr::fuzz::CheckCutInputsFail(
      data, size, [size](const uint8_t* bytes, size_t n) { return Load(bytes, n, size); });
  return 0;
}
