#pragma once
// WriteBspPayload: the payload of a "BSP0" chunk from a tree's records, with the first
// positions and totals of the leaf index lists and cell elements worked out.

#include <cstdint>
#include <vector>

#include "visual/model/bsp_tree.h"

namespace tsr {

class IffWriter;

struct BspPayload {
  uint8_t header[24] = {};
  std::vector<BspNode> nodes;
  std::vector<BspLeaf> leaves;
  std::vector<BspQuad> quads;
  // Per quad: the index into the model's material list, kBspNoMaterial for none.
  std::vector<uint16_t> quad_materials;
  std::vector<BspCell> cells;
};

void WriteBspPayload(IffWriter& writer, const BspPayload& payload);

}  // namespace tsr
