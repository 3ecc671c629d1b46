/*
 * Serializes a tree's records into one flat payload, in the order header, counts, nodes, leaves,
 * quads, leaf indices, cells, cell elements. The variable-length lists are summed first because
 * their totals stand in the header, ahead of the data. Each leaf and cell record then carries only
 * the start of its list, while the lists themselves follow as shared arrays.
 */
#include "visual/model/bsp_writer.h"

#include "visual/model/iff_writer.h"

namespace tsr {

void WriteBspPayload(IffWriter& writer, const BspPayload& payload) {
  uint32_t total_indices = 0;
  for (const BspLeaf& leaf : payload.leaves)
    total_indices += static_cast<uint32_t>(leaf.indices.size());
  uint32_t total_elements = 0;
  for (const BspCell& cell : payload.cells) {
    total_elements += static_cast<uint32_t>(cell.elements.size());
  }
  writer.WriteBytes(payload.header, sizeof(payload.header));
  writer.WriteU16(static_cast<uint16_t>(payload.nodes.size()));
  writer.WriteU16(static_cast<uint16_t>(payload.leaves.size()));
  writer.WriteU16(static_cast<uint16_t>(payload.quads.size()));
  writer.WriteU16(static_cast<uint16_t>(total_indices));
  writer.WriteU16(static_cast<uint16_t>(payload.cells.size()));
  writer.WriteU16(static_cast<uint16_t>(total_elements));
  for (const BspNode& node : payload.nodes) {
    for (uint32_t v : node.values) writer.WriteU32(v);
    for (uint16_t w : node.words) writer.WriteU16(w);
    for (int16_t c : node.children) writer.WriteU16(static_cast<uint16_t>(c));
  }
  // Running start of each leaf's list, counted in indices, not bytes: leaves with 3, 0 and 5
  // indices store 0, 3 and 3.
  uint32_t first = 0;
  for (const BspLeaf& leaf : payload.leaves) {
    writer.WriteBytes(leaf.bytes, sizeof(leaf.bytes));
    writer.WriteU32(leaf.values[0]);
    writer.WriteU32(leaf.values[1]);
    writer.WriteU32(first);
    first += static_cast<uint32_t>(leaf.indices.size());
  }
  for (size_t q = 0; q < payload.quads.size(); ++q) {
    const BspQuad& quad = payload.quads[q];
    writer.WriteU16(quad.a);
    writer.WriteU16(quad.b);
    // The file index comes from quad_materials, not from the quad's own material_slot; quads past
    // the end of that list get kBspNoMaterial.
    writer.WriteU16(q < payload.quad_materials.size() ? payload.quad_materials[q] : kBspNoMaterial);
    writer.WriteU16(quad.c);
    for (float v : quad.values) writer.WriteF32(v);
    for (const Vector3& corner : quad.corners) {
      writer.WriteF32(corner.x);
      writer.WriteF32(corner.y);
      writer.WriteF32(corner.z);
    }
  }
  // Must follow the same leaf order as the records above, or their stored starts would point into
  // other leaves' lists.
  for (const BspLeaf& leaf : payload.leaves) {
    for (uint16_t index : leaf.indices) writer.WriteU16(index);
  }
  // Cell starts count in the element array, so the sum begins again.
  first = 0;
  for (const BspCell& cell : payload.cells) {
    for (uint32_t v : cell.values) writer.WriteU32(v);
    writer.WriteBytes(cell.bytes, sizeof(cell.bytes));
    writer.WriteU32(first);
    first += static_cast<uint32_t>(cell.elements.size());
  }
  for (const BspCell& cell : payload.cells) {
    for (const BspElement& element : cell.elements)
      writer.WriteBytes(element.bytes, sizeof(element.bytes));
  }
}

}  // namespace tsr
