// Arbitrary bytes as a chunked model file: every chunk is entered and left (with or without the
// end check, after reading some of it), and every "BSP0" chunk is read as a BSP tree. The first
// byte chooses between a file with its form header and a reader over a bare chunk stream.
// Bounded: each entered chunk moves the position on by its header at least, and nesting stops
// at the reader's limit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "system/io/stream.h"
#include "visual/model/bsp_tree.h"
#include "visual/model/iff.h"
#include "visual/model/material_name_table.h"

namespace {

void Walk(tsr::IffInput& iff, tsr::MaterialNameTable& names,
          const std::vector<std::string>& materials) {
  char id[4];
  for (int32_t size; (size = iff.EnterChunk(id)) >= 0;) {
    if (std::memcmp(id, "BSP0", 4) == 0) {
      tsr::BspTree::Read(iff, names, materials);
    } else if (size % 3 == 0) {
      Walk(iff, names, materials);
    } else if (size % 3 == 1) {
      iff.ReadU16();
    }
    iff.LeaveChunk(size % 2 == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<std::string> materials = {"stone", "grass", "wood"};
  tsr::MaterialNameTable names;
  tsr::CBufferInputStream stream(data + 1, size - 1);
  if (data[0] & 1) {
    tsr::IffInput iff(&stream, static_cast<uint32_t>(size - 1));
    Walk(iff, names, materials);
    return 0;
  }
  tsr::IffInput iff;
  char form[4];
  if (iff.Open(&stream, form)) Walk(iff, names, materials);
  return 0;
}
